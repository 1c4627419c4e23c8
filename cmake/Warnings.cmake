# The warnings of the project's own targets: link against pelloray::warnings
# to opt in. They are errors only with PELLORAY_WARNINGS_AS_ERRORS, which the
# scripts and CI turn on; a user's build with another compiler version is
# not stopped by a warning that version adds.
option(PELLORAY_WARNINGS_AS_ERRORS "Treat compiler warnings as errors (on in scripts/ and CI)" OFF)

add_library(pelloray_warnings INTERFACE)
add_library(pelloray::warnings ALIAS pelloray_warnings)
target_compile_options(pelloray_warnings INTERFACE
  -Wall -Wextra -Wpedantic
  -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough
  $<$<BOOL:${PELLORAY_WARNINGS_AS_ERRORS}>:-Werror>)

# g++ 12 at -O3 takes a short literal put in front of, or inserted into, a
# std::string for an overlapping copy and warns with -Wrestrict (GCC bug
# 105329), and sees reads past the end in vectors built from a short list
# (-Warray-bounds, another known false positive of its value ranges). Both
# patterns are everywhere in ordinary code, so the two warnings are off for
# that compiler only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION MATCHES "^12\\.")
  target_compile_options(pelloray_warnings INTERFACE -Wno-restrict -Wno-array-bounds)
endif()
