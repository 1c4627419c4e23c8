// One file operation of the library on one path, for timing the library
// against a command-line peer side by side:
//
//   basalt_file_operation sha1|sha256 FILE   the digest of the file's contents
//   basalt_file_operation contents FILE      the length of the file's contents
//   basalt_file_operation directorySize DIR  the size of everything below DIR
//
// contents alone tells how much of a digest's time goes to reading the file.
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
    std::fputs("usage: basalt_file_operation sha1|sha256|contents|directorySize PATH\n", stderr);
    return 2;
}

ns::Ref<ns::Data> readOrComplain(const ns::Ref<ns::String>& path) {
    auto data = basalt::contents(path);
    if (!data) std::fprintf(stderr, "cannot read %s\n", ns::utf8(path).c_str());
    return data;
}

int printDigest(ns::Ref<ns::String> (*digest)(const ns::Ref<ns::Data>&), const ns::Ref<ns::String>& path) {
    const auto data = readOrComplain(path);
    if (!data) return 1;
    std::printf("%s\n", ns::utf8(digest(data)).c_str());
    return 0;
}

int printLength(const ns::Ref<ns::String>& path) {
    const auto data = readOrComplain(path);
    if (!data) return 1;
    std::printf("%zu\n", data->length());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    basalt::Basalt::init();
    const auto path = ns::String::withUTF8(argv[2]);
    if (!path) return usage();
    if (std::strcmp(argv[1], "sha1") == 0) return printDigest(basalt::SHA1, path);
    if (std::strcmp(argv[1], "sha256") == 0) return printDigest(basalt::SHA256, path);
    if (std::strcmp(argv[1], "contents") == 0) return printLength(path);
    if (std::strcmp(argv[1], "directorySize") == 0) {
        std::printf("%llu\n", static_cast<unsigned long long>(basalt::directorySize(path)));
        return 0;
    }
    return usage();
}
