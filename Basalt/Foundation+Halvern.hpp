// The library's extensions of the platform's value types: strings, data,
// lists, dictionaries, sets, dates, URLs and preferences keyed by name.
#pragma once

#include "Basalt/Foundation+Halvern/PreferenceAccessors.hpp"
#include "Basalt/Foundation+Halvern/Digests.hpp"
#include "Basalt/Foundation+Halvern/Download.hpp"
#include "Basalt/Foundation+Halvern/FileAttributes.hpp"
#include "Basalt/Foundation+Halvern/FileContents.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "Basalt/Foundation+Halvern/FileTreeSizes.hpp"
#include "Basalt/Foundation+Halvern/StringConversions.hpp"
#include "Basalt/Foundation+Halvern/StringEscaping.hpp"
#include "Basalt/Foundation+Halvern/StringPieces.hpp"
#include "Basalt/Foundation+Halvern/StringReplacing.hpp"
#include "Basalt/Foundation+Halvern/StringTests.hpp"
#include "Basalt/Foundation+Halvern/StringTrimming.hpp"
