// Process facts read from /proc and the kernel.
#include "platform/foundation/ProcessInfo.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/MachineFacts.hpp"
#include "platform/foundation/String.hpp"

extern char** environ;

namespace ns {

namespace {

// The whole file; empty when it cannot be read.
std::string readFileText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

Ref<ProcessInfo> ProcessInfo::processInfo() {
    static const auto instance = std::make_shared<ProcessInfo>();
    return instance;
}

pid_t ProcessInfo::processIdentifier() const { return getpid(); }

Ref<String> ProcessInfo::processName() const {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return String::empty();
    return String::withFileSystemRepresentation(std::string_view(path, static_cast<std::size_t>(length)))
        ->lastPathComponent();
}

Ref<Array> ProcessInfo::arguments() const {
    const std::string raw = readFileText("/proc/self/cmdline");
    auto result = MutableArray::array();
    std::size_t start = 0;
    while (start < raw.size()) {
        auto end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        result->addObject(String::withUTF8Lossy(std::string_view(raw).substr(start, end - start)));
        start = end + 1;
    }
    return std::static_pointer_cast<Array>(result->copy());
}

Ref<Dictionary> ProcessInfo::environment() const {
    auto result = MutableDictionary::dictionary();
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        result->setObject(String::withUTF8Lossy(text.substr(equals + 1)),
                          String::withUTF8Lossy(text.substr(0, equals)));
    }
    return std::static_pointer_cast<Dictionary>(result->copy());
}

Ref<String> ProcessInfo::hostName() const {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return String::empty();
    return String::withUTF8Lossy(name);
}

Ref<String> ProcessInfo::operatingSystemVersionString() const {
    std::string osRelease = readFileText("/etc/os-release");
    if (osRelease.empty()) osRelease = readFileText("/usr/lib/os-release");
    utsname system{};
    const std::string kernel = uname(&system) == 0 ? system.release : "unknown";
    return String::withUTF8Lossy(operatingSystemVersion(osRelease, kernel));
}

Ref<String> ProcessInfo::globallyUniqueString() const {
    static std::atomic<unsigned long long> counter{0};
    static const unsigned long long seed = std::random_device{}();
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    char text[128];
    std::snprintf(text, sizeof text, "%016llX-%d-%016llX-%llu", seed, static_cast<int>(getpid()),
                  static_cast<unsigned long long>(now), counter.fetch_add(1));
    return String::withUTF8Lossy(text);
}

std::string_view ProcessInfo::className() const { return "NSProcessInfo"; }

}  // namespace ns
