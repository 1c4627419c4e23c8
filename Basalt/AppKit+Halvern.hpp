// The library's window and view helpers.
#pragma once

#include "Basalt/AppKit+Halvern/BlockAction.hpp"
#include "Basalt/AppKit+Halvern/BorderlessClose.hpp"
#include "Basalt/AppKit+Halvern/FontFitting.hpp"
#include "Basalt/AppKit+Halvern/ProgressSheet.hpp"
#include "Basalt/AppKit+Halvern/TabViewSelection.hpp"
#include "Basalt/AppKit+Halvern/ViewSearch.hpp"
