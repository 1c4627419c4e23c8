# The installed package: the libraries with their headers and exported
# targets, so that another project's find_package(Pelloray) gives
# Pelloray::basalt and the platform libraries (Pelloray::foundation, ...).
# Headers keep their paths under <prefix>/include/pelloray, so a user of the
# package writes the same #include "Basalt/Basalt.hpp" and
# #include "platform/foundation/String.hpp" as the sources of this tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PELLORAY_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/pelloray)
set(PELLORAY_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Pelloray)

# pelloray_install_library(<target> <name>)
# Installs <target> as Pelloray::<name> (the file libpelloray_<name>.a) with
# every header of the calling folder and its sub-folders. The headers are
# found from the source root in the build tree and from the installed include
# folder once installed; users get C++20 with them.
function(pelloray_install_library target name)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  target_sources(${target} ${scope} FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${headers})
  target_compile_features(${target} ${scope} cxx_std_20)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name} OUTPUT_NAME pelloray_${name})
  install(TARGETS ${target} EXPORT PellorayTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    FILE_SET HEADERS DESTINATION ${PELLORAY_INSTALL_INCLUDEDIR})
endfunction()

# pelloray_install_package()
# Installs the exported targets with PellorayConfig.cmake, which finds the
# libraries' own dependencies again, and its version file; called once, after
# every library is declared.
function(pelloray_install_package)
  install(EXPORT PellorayTargets NAMESPACE Pelloray:: DESTINATION ${PELLORAY_INSTALL_CMAKEDIR})
  get_property(PELLORAY_LIBRARY_PACKAGES GLOBAL PROPERTY PELLORAY_LIBRARY_PACKAGES)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PellorayConfig.cmake.in
    ${PROJECT_BINARY_DIR}/PellorayConfig.cmake
    INSTALL_DESTINATION ${PELLORAY_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/PellorayConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/PellorayConfig.cmake ${PROJECT_BINARY_DIR}/PellorayConfigVersion.cmake
    DESTINATION ${PELLORAY_INSTALL_CMAKEDIR})
endfunction()
