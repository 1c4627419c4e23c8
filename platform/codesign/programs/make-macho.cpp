// make-macho: writes a small, valid Mach-O executable (thin, or universal
// with several --arch), for building signed fixtures and demo bundles
// without shipping binaries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/TinyMachO.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: make-macho [--arch x86_64|arm64]... [--code-size BYTES] [--info-plist FILE] OUTPUT\n";
constexpr const char* kHelp =
    "Writes a minimal Mach-O executable whose code returns 0 to OUTPUT (mode 0755).\n"
    "\n"
    "  --arch NAME         x86_64 (the default) or arm64; give it more than once for a universal file\n"
    "  --code-size BYTES   make the __text section this large (padding after the code)\n"
    "  --info-plist FILE   embed FILE as the __TEXT,__info_plist section\n"
    "  -h, --help          show this help\n";

int usageError(const std::string& message) {
    std::cerr << "make-macho: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ns::codesign;
    std::vector<std::uint32_t> architectures;
    TinyMachOOptions options;
    std::string output;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool hasValue = index + 1 < argc;
        if (argument == "-h" || argument == "--help") {
            std::cout << kUsage << "\n" << kHelp;
            return 0;
        } else if (argument == "--arch" && hasValue) {
            const auto type = cpuTypeNamed(argv[++index]);
            if (!type) {
                return usageError(std::string("unknown architecture ") + argv[index]);
            }
            architectures.push_back(*type);
        } else if (argument == "--code-size" && hasValue) {
            options.codeSize = std::strtoull(argv[++index], nullptr, 10);
        } else if (argument == "--info-plist" && hasValue) {
            const auto plist = readWholeFile(argv[++index], 1u << 20);
            if (!plist) {
                return usageError(std::string("cannot read ") + argv[index]);
            }
            options.infoPlist = std::string(textOf(*plist));
        } else if (!argument.empty() && argument[0] != '-' && output.empty()) {
            output = argument;
        } else {
            return usageError("unexpected argument " + argument);
        }
    }
    if (output.empty()) {
        return usageError("no output file given");
    }
    if (architectures.empty()) {
        architectures.push_back(options.cpuType);
    }
    std::vector<Bytes> slices;
    for (const auto type : architectures) {
        options.cpuType = type;
        slices.push_back(buildTinyMachO(options));
    }
    const Bytes image = slices.size() == 1 ? slices.front() : buildUniversalBinary(slices);
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    file.close();
    if (!file || ::chmod(output.c_str(), 0755) != 0) {
        std::cerr << "make-macho: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
