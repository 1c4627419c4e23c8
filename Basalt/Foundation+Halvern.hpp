// The library's extensions of the platform's value types: strings, data,
// lists, dictionaries, sets, dates, URLs and preferences keyed by name.
#pragma once

#include "Basalt/Foundation+Halvern/PreferenceAccessors.hpp"
