# Every target built with run-time checks: PELLORAY_SANITIZE lists the
# sanitizers as -fsanitize takes them, "address,undefined" or "thread" (they
# do not mix), or is empty for none. Undefined behaviour stops the program
# rather than printing and going on, so a test that meets it fails.
set(PELLORAY_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined or thread; empty for none")
# The fuzzers check the library code with these unless told otherwise.
if(PELLORAY_BUILD_FUZZERS AND NOT PELLORAY_SANITIZE)
  set(PELLORAY_SANITIZE "address,undefined")
endif()

if(PELLORAY_SANITIZE)
  if(PELLORAY_SANITIZE MATCHES "thread" AND PELLORAY_SANITIZE MATCHES "address")
    message(FATAL_ERROR "PELLORAY_SANITIZE: thread and address cannot be used together")
  endif()
  add_compile_options(-fsanitize=${PELLORAY_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${PELLORAY_SANITIZE})
endif()
