// Translations of the application's texts from the main bundle's strings
// tables.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

// The main bundle's translation of the text from its default table
// (Localizable.strings, in the folder of the user's language, Base.lproj or
// the development region's folder); the text itself when there is none.
// Absent for absent.
ns::Ref<ns::String> localized(const ns::Ref<ns::String>& text);

}  // namespace basalt
