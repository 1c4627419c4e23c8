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

# pelloray_tolerate_gcc12_restrict(<source>...)
# g++ 12 at -O3 takes a one-character literal put in front of, or assigned to,
# a std::string for an overlapping copy and warns with -Wrestrict (GCC bug
# 105329). The cure is a character literal at the line the warning names
# ('<' + text rather than "<" + text); until a source has it, name the source
# here to silence -Wrestrict for it, with g++ 12 only.
function(pelloray_tolerate_gcc12_restrict)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION MATCHES "^12\\.")
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Wno-restrict)
  endif()
endfunction()
