# The system libraries the platform layer is built on, all from Debian.
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
# CRC-32 of the preference store's journal records.
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# pelloray_library_package(<prefix> <pkg-config module>...)
# Finds a pkg-config package that the installed libraries link, as the target
# PkgConfig::<prefix>, and records it so that the installed PellorayConfig.cmake
# finds the same package for a project that uses them.
macro(pelloray_library_package prefix)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
  string(REPLACE ";" " " _pelloray_modules "${ARGN}")
  set_property(GLOBAL APPEND PROPERTY PELLORAY_LIBRARY_PACKAGES "${prefix} ${_pelloray_modules}")
endmacro()

pelloray_library_package(ICU icu-uc icu-i18n)
pelloray_library_package(PLIST libplist-2.0)
pelloray_library_package(CURL libcurl)
# The code-signing tool's resource rules: RE2 matches in linear time and bounded memory.
pelloray_library_package(RE2 re2)
# Text layout and font measurement: Pango over cairo's font engine, with the
# installed faces found through fontconfig.
pelloray_library_package(PANGO pangocairo fontconfig)

if(PELLORAY_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PELLORAY_BUILD_TESTS OR PELLORAY_BUILD_BENCHMARKS)
  # The loopback HTTP server of the URL-loading tests and benchmarks.
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(PELLORAY_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  # The preference store's benchmarks time SQLite beside it.
  pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
endif()
