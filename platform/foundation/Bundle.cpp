// Bundles on disk: the folder layout, the Info.plist read once, and the main
// bundle found from the running executable's path.
#include "platform/foundation/Bundle.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace ns {

namespace {

bool isFolder(const Ref<String>& path) {
    const auto representation = fileSystemRepresentation(path);
    struct stat status {};
    return representation && ::stat(representation->c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool exists(const Ref<String>& path) {
    const auto representation = fileSystemRepresentation(path);
    struct stat status {};
    return representation && ::stat(representation->c_str(), &status) == 0;
}

Ref<String> absolute(const Ref<String>& path) {
    if (path->isAbsolutePath()) return path->stringByStandardizingPath();
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return path->stringByStandardizingPath();
        buffer.resize(buffer.size() * 2);
    }
    return String::withFileSystemRepresentation(buffer.data())
        ->stringByAppendingPathComponent(path->view())
        ->stringByStandardizingPath();
}

Ref<String> runningExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return nullptr;
        if (static_cast<std::size_t>(length) < buffer.size())
            return String::withFileSystemRepresentation(
                std::string_view(buffer.data(), static_cast<std::size_t>(length)));
        buffer.resize(buffer.size() * 2);
    }
}

// X.app/Contents/MacOS/name belongs to X.app; any other executable to its
// folder.
Ref<String> bundlePathForExecutable(const Ref<String>& executable) {
    auto folder = executable->stringByDeletingLastPathComponent();
    if (folder->lastPathComponent()->view() == u"MacOS") {
        const auto contents = folder->stringByDeletingLastPathComponent();
        if (contents->lastPathComponent()->view() == u"Contents") return contents->stringByDeletingLastPathComponent();
    }
    return folder;
}

bool isUsableFileName(const Ref<String>& name) {
    return name && !name->isEmpty() && name->view() != u"." && name->view() != u".." &&
           name->view().find_first_of(u"/\0", 0, 2) == std::u16string_view::npos;
}

struct MainBundle {
    std::mutex mutex;
    Ref<Bundle> chosen;    // set by a host
    Ref<Bundle> detected;  // from the running executable
};

MainBundle& mainBundleState() {
    static MainBundle state;
    return state;
}

}  // namespace

Bundle::Bundle(Ref<String> path) : path_(std::move(path)) {
    NS_ASSERT(path_, "-[NSBundle initWithPath:]", "platform/foundation/Bundle");
    const auto contents = path_->stringByAppendingPathComponent(u"Contents");
    contents_ = isFolder(contents) ? contents : path_;
}

Ref<Bundle> Bundle::mainBundle() {
    auto& state = mainBundleState();
    const std::lock_guard lock(state.mutex);
    if (state.chosen) return state.chosen;
    if (!state.detected) {
        const auto executable = runningExecutablePath();
        state.detected = std::make_shared<Bundle>(executable ? bundlePathForExecutable(executable) : u"/"_s);
    }
    return state.detected;
}

void Bundle::setMainBundle(Ref<Bundle> bundle) {
    auto& state = mainBundleState();
    const std::lock_guard lock(state.mutex);
    state.chosen = std::move(bundle);
}

Ref<Bundle> Bundle::bundleWithPath(const Ref<String>& path) {
    if (!path || path->isEmpty()) return nullptr;
    auto full = absolute(path);
    if (!isFolder(full)) return nullptr;
    return std::make_shared<Bundle>(std::move(full));
}

Ref<URL> Bundle::bundleURL() const { return URL::fileURLWithPath(path_, true); }

Ref<Dictionary> Bundle::infoDictionary() const {
    std::call_once(infoLoaded_, [this] {
        const auto data = Data::dataWithContentsOfFile(contents_->stringByAppendingPathComponent(u"Info.plist"),
                                                       FileReading::RegularFileOnly);
        auto parsed =
            PropertyListSerialization::propertyListWithData(data, PropertyListMutability::Immutable, nullptr, nullptr);
        auto dictionary = cast<Dictionary>(parsed);
        info_ = dictionary ? std::move(dictionary) : Dictionary::dictionary();
    });
    return info_;
}

Ref<Object> Bundle::objectForInfoDictionaryKey(std::u16string_view key) const {
    return infoDictionary()->objectForKey(key);
}

Ref<String> Bundle::bundleIdentifier() const { return infoDictionary()->objectForKeyAs<String>(u"CFBundleIdentifier"); }

Ref<String> Bundle::executablePath() const {
    const auto name = infoDictionary()->objectForKeyAs<String>(u"CFBundleExecutable");
    if (!isUsableFileName(name)) return nullptr;
    const auto folder = contents_ == path_ ? path_ : contents_->stringByAppendingPathComponent(u"MacOS");
    return folder->stringByAppendingPathComponent(name->view());
}

Ref<String> Bundle::resourcePath() const {
    return contents_ == path_ ? path_ : contents_->stringByAppendingPathComponent(u"Resources");
}

Ref<String> Bundle::privateFrameworksPath() const { return contents_->stringByAppendingPathComponent(u"Frameworks"); }

Ref<String> Bundle::builtInPlugInsPath() const { return contents_->stringByAppendingPathComponent(u"PlugIns"); }

Ref<String> Bundle::pathForResource(const Ref<String>& name, const Ref<String>& type) const {
    if (!name || name->isEmpty()) return nullptr;
    const auto file = type && !type->isEmpty() ? name->stringByAppendingPathExtension(type->view()) : name;
    auto path = resourcePath()->stringByAppendingPathComponent(file->view());
    return exists(path) ? path : nullptr;
}

Ref<URL> Bundle::URLForResource(const Ref<String>& name, const Ref<String>& type) const {
    const auto path = pathForResource(name, type);
    return path ? URL::fileURLWithPath(path) : nullptr;
}

std::string_view Bundle::className() const { return "NSBundle"; }

Ref<String> Bundle::description() const {
    const bool loaded = mainBundle().get() == this;
    std::u16string text(u"NSBundle <");
    text.append(path_->view());
    text.append(loaded ? u"> (loaded)" : u"> (not yet loaded)");
    return String::withUnits(std::move(text));
}

}  // namespace ns
