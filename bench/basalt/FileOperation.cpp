// One file operation of the library on one path, for timing the library
// against a command-line peer side by side:
//
//   basalt_file_operation sha1|sha256 FILE   the digest of the file's contents
//   basalt_file_operation directorySize DIR  the size of everything below DIR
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
    std::fputs("usage: basalt_file_operation sha1|sha256|directorySize PATH\n", stderr);
    return 2;
}

int printDigest(ns::Ref<ns::String> (*digest)(const ns::Ref<ns::Data>&), const ns::Ref<ns::String>& path) {
    const auto data = basalt::contents(path);
    if (!data) {
        std::fprintf(stderr, "cannot read %s\n", ns::utf8(path).c_str());
        return 1;
    }
    std::printf("%s\n", ns::utf8(digest(data)).c_str());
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
    if (std::strcmp(argv[1], "directorySize") == 0) {
        std::printf("%llu\n", static_cast<unsigned long long>(basalt::directorySize(path)));
        return 0;
    }
    return usage();
}
