// The library's window and view helpers.
#pragma once

#include "Basalt/AppKit+Halvern/ProgressSheet.hpp"
