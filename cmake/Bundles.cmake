# The product's bundles as they ship, laid out the same in the build tree
# (under build/bin) and once installed (under <prefix>/bin):
#
#   Pelloray.app/Contents/Info.plist
#   Pelloray.app/Contents/MacOS/Pelloray               the host application
#   Pelloray.app/Contents/Resources/                   its interface resource
#   Pelloray.app/Contents/PlugIns/PellorayExt.appex/Contents/Info.plist
#   Pelloray.app/Contents/PlugIns/PellorayExt.appex/Contents/MacOS/PellorayExt
#   Pelloray.app/Contents/PlugIns/PellorayExt.appex/Contents/Resources/{green,yellow,red}.svg
include(GNUInstallDirs)

set(PELLORAY_APP_BUNDLE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Pelloray.app)
set(PELLORAY_EXTENSION_BUNDLE ${PELLORAY_APP_BUNDLE}/Contents/PlugIns/PellorayExt.appex)
set(PELLORAY_INSTALL_APP_BUNDLE ${CMAKE_INSTALL_BINDIR}/Pelloray.app)
set(PELLORAY_INSTALL_EXTENSION_BUNDLE ${PELLORAY_INSTALL_APP_BUNDLE}/Contents/PlugIns/PellorayExt.appex)

# pelloray_bundle_executable(<target> BUNDLE <folder> INSTALL_BUNDLE <folder>
#                            ENTITLEMENTS <plist>)
# Builds <target> as the main executable of the bundle at BUNDLE (in the
# build tree), BUNDLE/Contents/MacOS/<name>, and installs it to the same
# place in INSTALL_BUNDLE (relative to the prefix). ENTITLEMENTS is the
# property list the executable is signed with (an empty dictionary for
# none); it is kept as the target's PELLORAY_ENTITLEMENTS property.
#
# The bundle is signed by a pelloray_sign_bundle target of its own, which
# also signs the installed copy.
function(pelloray_bundle_executable target)
  cmake_parse_arguments(ARG "" "BUNDLE;INSTALL_BUNDLE;ENTITLEMENTS" "" ${ARGN})
  if(NOT ARG_BUNDLE OR NOT ARG_INSTALL_BUNDLE OR NOT ARG_ENTITLEMENTS)
    message(FATAL_ERROR "pelloray_bundle_executable needs BUNDLE, INSTALL_BUNDLE and ENTITLEMENTS")
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${ARG_BUNDLE}/Contents/MacOS
    PELLORAY_ENTITLEMENTS ${ARG_ENTITLEMENTS})
  install(TARGETS ${target} RUNTIME DESTINATION ${ARG_INSTALL_BUNDLE}/Contents/MacOS)
endfunction()

# pelloray_install_bundles()
# Installs the bundles' information and resources (their executables are
# installed by pelloray_bundle_executable), then signs the installed
# bundles. Called once, after the folders that fill and sign the bundles.
function(pelloray_install_bundles)
  install(DIRECTORY ${PELLORAY_APP_BUNDLE} DESTINATION ${CMAKE_INSTALL_BINDIR} USE_SOURCE_PERMISSIONS
    PATTERN MacOS EXCLUDE PATTERN _CodeSignature EXCLUDE)
  pelloray_install_bundle_signatures()
endfunction()
