# The code-signing program the extension runs, and helpers for building
# bundles signed by this project's stand-in.
#
# PELLORAY_CODESIGN_TOOL is the program for the build tree and
# PELLORAY_INSTALLED_CODESIGN_TOOL the one for an installed copy. Where the
# system has /usr/bin/codesign both default to it; elsewhere they default to
# the stand-in this project builds: build/bin/codesign in the build tree,
# and once installed the stand-in installed with the programs,
# <prefix>/bin/codesign for whatever prefix the build is installed to (an
# empty PELLORAY_INSTALLED_CODESIGN_TOOL says so).
include(GNUInstallDirs)

set(PELLORAY_CODESIGN_STANDIN "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/codesign")
if(EXISTS "/usr/bin/codesign")
  set(_pelloray_codesign_default "/usr/bin/codesign")
  set(_pelloray_installed_codesign_default "/usr/bin/codesign")
else()
  set(_pelloray_codesign_default "${PELLORAY_CODESIGN_STANDIN}")
  set(_pelloray_installed_codesign_default "")
endif()
set(PELLORAY_CODESIGN_TOOL "${_pelloray_codesign_default}" CACHE FILEPATH
    "Program the extension runs to verify signatures and read entitlements, in the build tree")
set(PELLORAY_INSTALLED_CODESIGN_TOOL "${_pelloray_installed_codesign_default}" CACHE STRING
    "Program an installed extension runs to verify signatures and read entitlements (empty: the one installed with it)")
# Build folders configured before the installed stand-in was found from the
# installed programs named it by the configured prefix.
if(PELLORAY_INSTALLED_CODESIGN_TOOL STREQUAL "${CMAKE_INSTALL_FULL_BINDIR}/codesign")
  set_property(CACHE PELLORAY_INSTALLED_CODESIGN_TOOL PROPERTY VALUE "")
endif()

# pelloray_use_codesign_tool(<target> INSTALLED_IN <folder>)
# Gives <target> the compile definitions PELLORAY_CODESIGN_TOOL,
# PELLORAY_INSTALLED_CODESIGN_TOOL and PELLORAY_BUILD_TREE (for
# ns::codesign::codesignToolFor in platform/codesign/ToolLocation.hpp), and
# makes it depend on the stand-in when that is the tool. INSTALLED_IN is the
# folder, relative to the prefix, of the installed program that runs the
# tool: for the installed stand-in, PELLORAY_INSTALLED_CODESIGN_TOOL is its
# path relative to that folder, which holds wherever the prefix is.
function(pelloray_use_codesign_tool target)
  cmake_parse_arguments(ARG "" "INSTALLED_IN" "" ${ARGN})
  if(NOT ARG_INSTALLED_IN)
    message(FATAL_ERROR "pelloray_use_codesign_tool needs INSTALLED_IN")
  endif()
  set(installed "${PELLORAY_INSTALLED_CODESIGN_TOOL}")
  if(installed STREQUAL "" AND IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(installed "${CMAKE_INSTALL_BINDIR}/codesign")
  elseif(installed STREQUAL "")
    file(RELATIVE_PATH installed "/${ARG_INSTALLED_IN}" "/${CMAKE_INSTALL_BINDIR}/codesign")
  endif()
  target_compile_definitions(${target} PRIVATE
    PELLORAY_CODESIGN_TOOL="${PELLORAY_CODESIGN_TOOL}"
    PELLORAY_INSTALLED_CODESIGN_TOOL="${installed}"
    PELLORAY_BUILD_TREE="${CMAKE_BINARY_DIR}")
  if(PELLORAY_CODESIGN_TOOL STREQUAL PELLORAY_CODESIGN_STANDIN)
    add_dependencies(${target} codesign)
  endif()
endfunction()

# pelloray_code_bundle(<stamp-variable> PATH <folder/Name.app>
#                      [IDENTIFIER <id>] [ENTITLEMENTS <plist>] [UNSIGNED] [TAMPERED])
# Adds a build step that makes an application bundle at PATH: an Info.plist,
# a universal (x86_64 + arm64) executable written by make-macho, and a
# Resources/Readme.txt; then signs it ad hoc with the stand-in (with the
# entitlements file when given) unless UNSIGNED; TAMPERED changes one byte of
# the sealed Readme.txt after signing. <stamp-variable> receives the step's
# output file, for a custom target to depend on.
function(pelloray_code_bundle stamp_variable)
  cmake_parse_arguments(BUNDLE "UNSIGNED;TAMPERED" "PATH;IDENTIFIER;ENTITLEMENTS" "" ${ARGN})
  if(NOT BUNDLE_PATH)
    message(FATAL_ERROR "pelloray_code_bundle needs PATH")
  endif()
  get_filename_component(name "${BUNDLE_PATH}" NAME_WE)
  if(NOT BUNDLE_IDENTIFIER)
    set(BUNDLE_IDENTIFIER "com.example.${name}")
  endif()
  set(script "${PROJECT_SOURCE_DIR}/platform/codesign/cmake/MakeCodeBundle.cmake")
  string(MAKE_C_IDENTIFIER "${BUNDLE_PATH}" stamp_name)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${stamp_name}.stamp")
  set(depends make-macho codesign "${script}")
  if(BUNDLE_ENTITLEMENTS)
    list(APPEND depends "${BUNDLE_ENTITLEMENTS}")
  endif()
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}"
      "-DBUNDLE=${BUNDLE_PATH}" "-DNAME=${name}" "-DIDENTIFIER=${BUNDLE_IDENTIFIER}"
      "-DENTITLEMENTS=${BUNDLE_ENTITLEMENTS}" "-DUNSIGNED=${BUNDLE_UNSIGNED}" "-DTAMPERED=${BUNDLE_TAMPERED}"
      "-DMAKE_MACHO=$<TARGET_FILE:make-macho>" "-DCODESIGN=$<TARGET_FILE:codesign>"
      -P "${script}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${depends}
    COMMENT "Making bundle ${BUNDLE_PATH}"
    VERBATIM)
  set(${stamp_variable} "${stamp}" PARENT_SCOPE)
endfunction()

# pelloray_sign_bundle(<target> BUNDLE <path> [ENTITLEMENTS <plist>]
#                      [INPUTS <file or target>...] [NESTED <signing target>...])
# Adds <target>, built by default, that signs the bundle at BUNDLE ad hoc
# with the stand-in (with the entitlements when given), as the platform's
# tool signs a product: again whenever an INPUT (what the bundle is made of)
# or the signature of a NESTED bundle changes. Sign nested bundles with their
# own targets and name those targets in NESTED: bundles are signed from the
# inside out, since the seal of each names the code inside it. A bundle
# under the build tree's bin folder is signed again once installed, the same
# way (pelloray_install_bundle_signatures).
function(pelloray_sign_bundle target)
  cmake_parse_arguments(SIGN "" "BUNDLE;ENTITLEMENTS" "INPUTS;NESTED" ${ARGN})
  if(NOT SIGN_BUNDLE)
    message(FATAL_ERROR "pelloray_sign_bundle needs BUNDLE")
  endif()
  set(arguments --force --sign - --timestamp=none)
  set(depends codesign ${SIGN_INPUTS})
  if(SIGN_ENTITLEMENTS)
    list(APPEND arguments --entitlements "${SIGN_ENTITLEMENTS}")
    list(APPEND depends "${SIGN_ENTITLEMENTS}")
  endif()
  foreach(nested IN LISTS SIGN_NESTED)
    list(APPEND depends ${nested} "$<TARGET_PROPERTY:${nested},PELLORAY_SIGNATURE_STAMP>")
  endforeach()
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND $<TARGET_FILE:codesign> ${arguments} "${SIGN_BUNDLE}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${depends}
    COMMENT "Signing ${SIGN_BUNDLE}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${stamp}")
  set_target_properties(${target} PROPERTIES
    PELLORAY_SIGNATURE_STAMP "${stamp}"
    PELLORAY_SIGNED_BUNDLE "${SIGN_BUNDLE}"
    PELLORAY_SIGNING_ENTITLEMENTS "${SIGN_ENTITLEMENTS}"
    PELLORAY_NESTED_SIGNATURES "${SIGN_NESTED}")
  set_property(GLOBAL APPEND PROPERTY PELLORAY_SIGNATURE_TARGETS ${target})
endfunction()

# pelloray_install_bundle_signatures()
# Installing copies a bundle's files without their extended attributes, and
# may rewrite its executables (--strip, a changed run path), so that the
# build tree's signatures no longer hold for the installed copy. This adds
# install steps that sign each installed bundle of pelloray_sign_bundle
# again, with the installed stand-in and the same entitlements, nested
# bundles first. Call it after the install rules that put the bundles'
# files in place, as install steps run in the order they are added.
function(pelloray_install_bundle_signatures)
  get_property(targets GLOBAL PROPERTY PELLORAY_SIGNATURE_TARGETS)
  set(signed "")
  foreach(target IN LISTS targets)
    _pelloray_install_signature(${target})
  endforeach()
endfunction()

# Adds the install step of one signature target after those of the bundles
# nested in it; `signed` (in the caller's scope) lists the targets done.
function(_pelloray_install_signature target)
  if(target IN_LIST signed)
    return()
  endif()
  get_target_property(nested ${target} PELLORAY_NESTED_SIGNATURES)
  foreach(inner IN LISTS nested)
    _pelloray_install_signature(${inner})
  endforeach()
  list(APPEND signed ${target})
  set(signed "${signed}" PARENT_SCOPE)

  get_target_property(bundle ${target} PELLORAY_SIGNED_BUNDLE)
  get_target_property(entitlements ${target} PELLORAY_SIGNING_ENTITLEMENTS)
  file(RELATIVE_PATH inside "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" "${bundle}")
  if(inside MATCHES "^\\.\\./")
    return()  # not installed
  endif()
  install(CODE "set(PELLORAY_INSTALLED_BUNDLE \"${CMAKE_INSTALL_BINDIR}/${inside}\")
set(PELLORAY_SIGNING_ENTITLEMENTS \"${entitlements}\")
set(PELLORAY_INSTALLED_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/SignInstalledBundle.cmake\")")
endfunction()
