// The preference store's file: loading, setting a damaged file aside with
// one report, and saving by atomic replace.
#include "platform/foundation/UserDefaultsFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/SystemLog.hpp"

namespace ns::defaultsfile {

namespace {

// Most names one second of set-asides may try before giving up.
constexpr int kSetAsideAttempts = 1000;

void report(const std::string& message) {
    os_log_with_type(OS_LOG_TYPE_DEFAULT, message.c_str());
    std::fprintf(stderr, "%s\n", message.c_str());
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

// Renames path to a name no file has yet; the new name, or empty with errno
// set.
std::string setAside(const std::string& path) {
    const auto base = path + ".damaged-" + utcStamp();
    for (int attempt = 1; attempt <= kSetAsideAttempts; ++attempt) {
        auto candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) return candidate;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return {};
        // The file system cannot refuse to replace; look before renaming.
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) == 0) continue;
        if (::rename(path.c_str(), candidate.c_str()) == 0) return candidate;
        return {};
    }
    errno = EEXIST;
    return {};
}

// Why the file at path gives no preferences, or empty when there is no file.
std::string problemWith(const std::string& path, Ref<Dictionary>& values) {
    const auto data = Data::dataWithContentsOfFile(String::withUTF8Lossy(path), FileReading::RegularFileOnly);
    if (!data) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) return {};
        return S_ISREG(status.st_mode) ? "it cannot be read" : "it is not a regular file";
    }
    Ref<Error> error;
    const auto parsed =
        PropertyListSerialization::propertyListWithData(data, PropertyListMutability::Immutable, nullptr, &error);
    values = cast<Dictionary>(parsed);
    if (values) return {};
    if (parsed) return "it holds no dictionary";
    const auto debug = error ? error->userInfo()->objectForKeyAs<String>(NSDebugDescriptionErrorKey) : nullptr;
    return debug ? utf8(debug) : "it is not a property list";
}

bool makeFolders(const std::string& path) {
    for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const auto folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

Loaded load(const std::string& path) {
    Loaded loaded;
    Ref<Dictionary> values;
    const auto problem = problemWith(path, values);
    if (values) {
        loaded.values = values->entries();
        return loaded;
    }
    if (problem.empty()) return loaded;
    const auto aside = setAside(path);
    if (!aside.empty()) {
        report("Preferences file " + path + " is damaged (" + problem + "); set aside as " + aside +
               ", starting empty");
    } else {
        report("Preferences file " + path + " is damaged (" + problem + ") and could not be set aside (" +
               std::strerror(errno) + "); starting empty, changes will not be saved");
        loaded.writable = false;
    }
    return loaded;
}

bool save(const std::string& path, Dictionary::Storage values) {
    const auto data = PropertyListSerialization::dataWithPropertyList(Dictionary::withStorage(std::move(values)),
                                                                      PropertyListFormat::Binary, nullptr);
    return data && makeFolders(path) && data->writeToFile(String::withUTF8Lossy(path), true);
}

}  // namespace ns::defaultsfile
