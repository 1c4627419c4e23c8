# Install step (included by the code pelloray_install_bundle_signatures adds):
# signs one installed bundle ad hoc with the installed code-signing stand-in.
# Inputs: PELLORAY_INSTALLED_BUNDLE and PELLORAY_INSTALLED_BINDIR (relative
# to the prefix, or absolute), PELLORAY_SIGNING_ENTITLEMENTS (a property
# list, or empty for none).
function(_pelloray_installed_path result path)
  if(IS_ABSOLUTE "${path}")
    set(${result} "$ENV{DESTDIR}${path}" PARENT_SCOPE)
  else()
    set(${result} "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${path}" PARENT_SCOPE)
  endif()
endfunction()

_pelloray_installed_path(_pelloray_bundle "${PELLORAY_INSTALLED_BUNDLE}")
_pelloray_installed_path(_pelloray_bindir "${PELLORAY_INSTALLED_BINDIR}")
set(_pelloray_arguments --force --sign - --timestamp=none)
if(PELLORAY_SIGNING_ENTITLEMENTS)
  list(APPEND _pelloray_arguments --entitlements "${PELLORAY_SIGNING_ENTITLEMENTS}")
endif()

if(NOT CMAKE_INSTALL_MESSAGE STREQUAL "NEVER")
  message(STATUS "Signing: ${_pelloray_bundle}")
endif()
execute_process(COMMAND "${_pelloray_bindir}/codesign" ${_pelloray_arguments} "${_pelloray_bundle}"
                RESULT_VARIABLE _pelloray_status)
if(NOT _pelloray_status EQUAL 0)
  message(FATAL_ERROR "The installed bundle ${_pelloray_bundle} could not be signed (codesign: ${_pelloray_status})")
endif()
