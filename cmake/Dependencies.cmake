# The system libraries the platform layer is built on, all from Debian.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
find_package(OpenSSL REQUIRED)
# CRC-32 of the preference store's journal records.
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

if(PELLORAY_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # The loopback HTTP server of the URL-loading tests.
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(PELLORAY_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  # The preference store's benchmarks time SQLite beside it.
  pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
endif()
