# Warnings as errors for the project's own targets: link against
# pelloray::warnings to opt in.
add_library(pelloray_warnings INTERFACE)
add_library(pelloray::warnings ALIAS pelloray_warnings)
target_compile_options(pelloray_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror
  -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough)
