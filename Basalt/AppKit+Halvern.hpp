// The library's window and view helpers.
#pragma once
