// One file operation of the library on one path, for timing the library
// against a command-line peer side by side:
//
//   basalt_file_operation md5|sha1|sha256 FILE  the digest of the file (fileMD5 ...)
//   basalt_file_operation contents FILE         the length of the file read whole
//   basalt_file_operation directorySize DIR     the size of everything below DIR
#include <cstdio>
#include <cstring>

#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Foundation+Halvern/Digests.hpp"
#include "Basalt/Foundation+Halvern/FileContents.hpp"
#include "Basalt/Foundation+Halvern/FileTreeSizes.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

namespace {

int usage() {
    std::fputs("usage: basalt_file_operation md5|sha1|sha256|contents|directorySize PATH\n", stderr);
    return 2;
}

int cannotRead(const ns::Ref<ns::String>& path) {
    std::fprintf(stderr, "cannot read %s\n", ns::utf8(path).c_str());
    return 1;
}

int printDigest(ns::Ref<ns::String> (*digest)(const ns::Ref<ns::String>&), const ns::Ref<ns::String>& path) {
    const auto hex = digest(path);
    if (!hex) return cannotRead(path);
    std::printf("%s\n", ns::utf8(hex).c_str());
    return 0;
}

int printLength(const ns::Ref<ns::String>& path) {
    const auto data = basalt::contents(path);
    if (!data) return cannotRead(path);
    std::printf("%zu\n", data->length());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    basalt::Basalt::init();
    const auto path = ns::String::withFileSystemRepresentation(argv[2]);
    if (std::strcmp(argv[1], "md5") == 0) return printDigest(basalt::fileMD5, path);
    if (std::strcmp(argv[1], "sha1") == 0) return printDigest(basalt::fileSHA1, path);
    if (std::strcmp(argv[1], "sha256") == 0) return printDigest(basalt::fileSHA256, path);
    if (std::strcmp(argv[1], "contents") == 0) return printLength(path);
    if (std::strcmp(argv[1], "directorySize") == 0) {
        std::printf("%llu\n", static_cast<unsigned long long>(basalt::directorySize(path)));
        return 0;
    }
    return usage();
}
