# PELLORAY_CODESIGN_TOOL is the code-signing program the extension runs.
# Where the system has one at /usr/bin/codesign it is the default; elsewhere
# the default is the stand-in this project builds.
set(PELLORAY_CODESIGN_STANDIN "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/codesign")
if(EXISTS "/usr/bin/codesign")
  set(_pelloray_codesign_default "/usr/bin/codesign")
else()
  set(_pelloray_codesign_default "${PELLORAY_CODESIGN_STANDIN}")
endif()
set(PELLORAY_CODESIGN_TOOL "${_pelloray_codesign_default}" CACHE FILEPATH
    "Program the extension runs to verify signatures and read entitlements")
