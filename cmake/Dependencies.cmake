# The system libraries the platform layer is built on, all from Debian.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)

if(PELLORAY_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PELLORAY_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
