// Forming the verdict key of a bundle. A badge request answered from the
// store does little else, so this reads the Info.plist into a buffer its
// thread keeps, digests it in place and finds the executable's name in one
// pass over the bytes.
#include "extension/VerdictKey.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/PropertyListScreen.hpp"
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

// Reads the regular file at path into buffer; the number of bytes read, or
// nothing when the file cannot be read, is no regular file, or is larger
// than the limit. A file that grows meanwhile is read to its size when
// opened.
std::optional<std::size_t> readBounded(const std::string& path, std::vector<std::uint8_t>& buffer) {
    // Opening without blocking, so that a FIFO there cannot hold the request.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::size_t> length;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) <= kMaximumInfoPlistBytes) {
        const auto size = static_cast<std::size_t>(status.st_size);
        if (buffer.size() < size) buffer.resize(size);
        std::size_t filled = 0;
        while (filled < size) {
            const ssize_t count = ::read(descriptor, buffer.data() + filled, size - filled);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            filled += static_cast<std::size_t>(count);
        }
        length = filled;
    }
    ::close(descriptor);
    return length;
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

}  // namespace

BundleVersion bundleVersionOf(const ns::Ref<ns::URL>& app) { return bundleVersionAt(app ? app->path() : nullptr); }

BundleVersion bundleVersionAt(const ns::Ref<ns::String>& path) {
    const auto bundle = path ? ns::fileSystemRepresentation(path) : std::nullopt;
    if (!bundle) return {};

    // A thread's buffers, kept from one request to the next.
    thread_local std::vector<std::uint8_t> buffer;
    thread_local std::string scratchPath;
    const auto length = readBounded(joined(scratchPath, *bundle, {"Contents/Info.plist"}), buffer);
    BundleVersion version;
    if (length) {
        const std::span<const std::uint8_t> info(buffer.data(), *length);
        auto executable = ns::plistscreen::topLevelText(info, "CFBundleExecutable");
        if (executable && isUsableExecutableName(*executable)) {
            unsigned char digest[CC_SHA1_DIGEST_LENGTH];
            CC_SHA1(info.data(), info.size(), digest);
            struct stat status {};
            const auto& executablePath = joined(scratchPath, *bundle, {"Contents/MacOS", *executable});
            const std::uint64_t size =
                ::lstat(executablePath.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;

            std::u16string key(path->view());
            key.reserve(key.size() + 2 * CC_SHA1_DIGEST_LENGTH + 20);
            appendHex(key, digest, CC_SHA1_DIGEST_LENGTH);
            appendDecimal(key, size);
            version = BundleVersion{ns::String::withUnits(std::move(key)), std::move(*executable)};
        }
    }
    if (buffer.size() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(buffer);
    return version;
}

}  // namespace pelloray
