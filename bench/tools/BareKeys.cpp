// finder_bare_keys: the least work that forming the verdict keys of bundles
// takes, as the side-by-side comparison's peer of finder answering from its
// store: for each bundle path on standard input (one a line), read and
// SHA-1 its Info.plist, find CFBundleExecutable in it by a substring
// search, lstat the executable and put the key's text together. Prints the
// number of keys formed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/foundation/CommonDigest.hpp"

namespace {

// The key's text, or "" when the bundle has no readable Info.plist naming
// an executable.
std::string bareKey(const std::string& bundle) {
    static char buffer[1 << 16];
    const int descriptor = ::open((bundle + "/Contents/Info.plist").c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return "";
    const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
    ::close(descriptor);
    if (length <= 0) return "";
    unsigned char digest[CC_SHA1_DIGEST_LENGTH];
    CC_SHA1(buffer, static_cast<std::size_t>(length), digest);
    const std::string_view text(buffer, static_cast<std::size_t>(length));
    const auto entry = text.find("<key>CFBundleExecutable</key>");
    if (entry == std::string_view::npos) return "";
    const auto start = text.find("<string>", entry) + 8;
    const auto name = text.substr(start, text.find("</string>", start) - start);
    struct stat status {};
    const bool sized = ::lstat((bundle + "/Contents/MacOS/" + std::string(name)).c_str(), &status) == 0;
    std::string key = bundle;
    constexpr char kDigits[] = "0123456789abcdef";
    for (const unsigned char byte : digest) {
        key += kDigits[byte >> 4];
        key += kDigits[byte & 0xF];
    }
    return key + std::to_string(sized ? status.st_size : 0);
}

}  // namespace

int main() {
    std::size_t formed = 0;
    for (std::string bundle; std::getline(std::cin, bundle);) formed += !bareKey(bundle).empty();
    std::printf("%zu\n", formed);
    return 0;
}
