// The shared workspace and its URL opener: xdg-open, found on the PATH and
// started as a child process with an argument vector, never through a shell.
#include "platform/appkit/Workspace.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace ns {

namespace {

constexpr std::string_view kDesktopOpener = "xdg-open";
constexpr std::string_view kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

bool isExecutableFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The first executable xdg-open in the PATH's folders. Empty and relative
// entries are passed over: they would run whatever lies in the current
// folder.
Ref<String> desktopOpenerPath() {
    const char* configured = std::getenv("PATH");
    std::string_view folders = configured ? configured : kDefaultSearchPath;
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const auto folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (!folder.starts_with('/')) continue;
        std::string candidate(folder);
        candidate.append("/").append(kDesktopOpener);
        if (isExecutableFile(candidate)) return String::withFileSystemRepresentation(candidate);
    }
    return nullptr;
}

// The URL text always starts with its scheme, a letter, so the opener can
// never take it for an option.
bool openWithDesktop(const Ref<URL>& url) {
    if (!url->scheme()) return false;
    const auto program = desktopOpenerPath();
    if (!program) return false;
    const auto task = Task::task();
    task->setLaunchPath(program);
    task->setArguments(Array::withObjects({url->absoluteString()}));
    // The process's own standard streams may carry a protocol (the extension
    // talks to its host over them); the opener must not read or write them.
    task->setStandardInput(FileHandle::fileHandleForReadingAtPath(u"/dev/null"_s));
    task->setStandardOutput(FileHandle::fileHandleForWritingAtPath(u"/dev/null"_s));
    try {
        task->launch();
    } catch (const Exception&) {
        return false;
    }
    // Releasing the task collects the child in the background once it ends.
    return true;
}

}  // namespace

Ref<Workspace> Workspace::sharedWorkspace() {
    static const auto instance = std::make_shared<Workspace>();
    return instance;
}

bool Workspace::openURL(const Ref<URL>& url) {
    if (!url) return false;
    URLOpener opener;
    {
        const std::lock_guard lock(mutex_);
        opener = opener_;
    }
    return opener ? opener(url) : openWithDesktop(url);
}

void Workspace::setURLOpener(URLOpener opener) {
    const std::lock_guard lock(mutex_);
    opener_ = std::move(opener);
}

std::string_view Workspace::className() const { return "NSWorkspace"; }

}  // namespace ns
