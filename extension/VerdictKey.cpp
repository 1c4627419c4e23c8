// Forming the verdict key of a bundle. A badge request answered from the
// store does little else, so this reads the Info.plist into a buffer its
// thread keeps, digests it in place and finds the executable's name in one
// pass over the bytes.
#include "extension/VerdictKey.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/PropertyListScreen.hpp"
#include "platform/base/Result.hpp"
#include "platform/foundation/CommonDigest.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace pelloray {

namespace {

// A thread keeps its buffer between requests up to this size.
constexpr std::size_t kKeptBufferBytes = std::size_t{1} << 20;

// A name that would reach outside Contents/MacOS names no executable of
// this bundle (the screen has refused U+0000 already).
bool isUsableExecutableName(std::string_view name) {
    return name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The bytes of the regular file at path, read into a buffer its thread
// keeps until its next read; refused when the file cannot be read, is no
// regular file, or is larger than the limit. A file that grows meanwhile is
// read to the size it had when opened.
ns::Result<std::span<const std::uint8_t>> readInfoPlist(const std::string& path) {
    thread_local std::vector<std::uint8_t> buffer;
    // A buffer grown for an unusual Info.plist is let go at the next read.
    if (buffer.size() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(buffer);
    // Opening without blocking, so that a FIFO there cannot hold the request.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return ns::fail("cannot be opened");
    struct stat status {};
    const bool readable = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                          static_cast<std::uint64_t>(status.st_size) <= kMaximumInfoPlistBytes;
    std::size_t filled = 0;
    if (readable) {
        const auto size = static_cast<std::size_t>(status.st_size);
        if (buffer.size() < size) buffer.resize(size);
        while (filled < size) {
            const ssize_t count = ::read(descriptor, buffer.data() + filled, size - filled);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            filled += static_cast<std::size_t>(count);
        }
    }
    ::close(descriptor);
    if (!readable) return ns::fail("no regular file within the size limit");
    return std::span<const std::uint8_t>(buffer.data(), filled);
}

void appendHex(std::u16string& out, const unsigned char* bytes, std::size_t length) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
}

void appendDecimal(std::u16string& out, std::uint64_t value) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Sets path to folder followed by "/" and the components, without doubling
// a final slash.
const std::string& joined(std::string& path, std::string_view folder,
                          std::initializer_list<std::string_view> components) {
    path.assign(folder);
    for (const auto component : components) {
        if (path.empty() || path.back() != '/') path.push_back('/');
        path.append(component);
    }
    return path;
}

bool isDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) { return isDecimalDigit(c) || (c >= u'a' && c <= u'f'); }

}  // namespace

BundleVersion bundleVersionOf(const ns::Ref<ns::URL>& app) { return bundleVersionAt(app ? app->path() : nullptr); }

BundleVersion bundleVersionAt(const ns::Ref<ns::String>& path) {
    const auto bundle = path ? ns::fileSystemRepresentation(path) : std::nullopt;
    if (!bundle) return {};

    // The paths are put together in a string the thread keeps.
    thread_local std::string scratchPath;
    const auto info = readInfoPlist(joined(scratchPath, *bundle, {"Contents/Info.plist"}));
    if (!info) return {};
    auto executable = ns::plistscreen::topLevelText(*info, "CFBundleExecutable");
    if (!executable || !isUsableExecutableName(*executable)) return {};

    unsigned char digest[CC_SHA1_DIGEST_LENGTH];
    CC_SHA1(info->data(), info->size(), digest);
    struct stat status {};
    const auto& executablePath = joined(scratchPath, *bundle, {"Contents/MacOS", *executable});
    const std::uint64_t size =
        ::lstat(executablePath.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;

    std::u16string key(path->view());
    key.reserve(key.size() + 2 * CC_SHA1_DIGEST_LENGTH + 20);
    appendHex(key, digest, CC_SHA1_DIGEST_LENGTH);
    appendDecimal(key, size);
    return BundleVersion{ns::String::withUnits(std::move(key)), std::move(*executable)};
}

std::optional<std::u16string_view> bundlePathOfVerdictKey(std::u16string_view key) {
    constexpr std::size_t kDigestDigits = 2 * CC_SHA1_DIGEST_LENGTH;
    std::size_t trailingDigits = 0;
    while (trailingDigits < key.size() && isDecimalDigit(key[key.size() - 1 - trailingDigits])) ++trailingDigits;
    // The size has at most 20 digits; the digest's last digits may be
    // decimal ones too, so every split of the trailing digits is tried.
    for (std::size_t sizeDigits = 1; sizeDigits <= std::min<std::size_t>(20, trailingDigits); ++sizeDigits) {
        if (key.size() < sizeDigits + kDigestDigits) break;
        const std::size_t pathLength = key.size() - sizeDigits - kDigestDigits;
        const auto digest = key.substr(pathLength, kDigestDigits);
        if (std::all_of(digest.begin(), digest.end(), isHexDigit) && key.substr(0, pathLength).ends_with(u".app"))
            return key.substr(0, pathLength);
    }
    return std::nullopt;
}

}  // namespace pelloray
