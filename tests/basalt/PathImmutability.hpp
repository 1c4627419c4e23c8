// Items the system refuses to change, for the tests of the restricted flag
// and of the write probe: the file system's immutable attribute, which even
// the administrator cannot write through, and a read-only folder for runs
// where the attribute cannot be set.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace basalt::testing {

// Sets or clears the immutable attribute; false where this process (without
// CAP_LINUX_IMMUTABLE) or the file system cannot.
inline bool setImmutable(const std::filesystem::path& path, bool immutable) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
}

// The immutable attribute on an item for as long as this object lives.
class ImmutableItem {
public:
    explicit ImmutableItem(std::filesystem::path path) : path_(std::move(path)), set_(setImmutable(path_, true)) {}
    ~ImmutableItem() {
        if (set_) setImmutable(path_, false);
    }
    ImmutableItem(const ImmutableItem&) = delete;
    ImmutableItem& operator=(const ImmutableItem&) = delete;

    bool isSet() const noexcept { return set_; }

private:
    std::filesystem::path path_;
    bool set_;
};

// A folder in which no new file can be made, for as long as this object
// lives: immutable where that can be set, otherwise without write
// permission, which refuses only a process without the administrator's
// override. refuses() tells whether it really does.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)), immutable_(folder_) {
        if (!immutable_.isSet())
            std::filesystem::permissions(folder_,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const auto trial = folder_ / ".trial";
        const int descriptor = ::open(trial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        refuses_ = descriptor < 0;
        if (!refuses_) {
            ::close(descriptor);
            ::unlink(trial.c_str());
        }
    }
    ~UnwritableFolder() {
        if (!immutable_.isSet()) std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool refuses() const noexcept { return refuses_; }

private:
    std::filesystem::path folder_;
    ImmutableItem immutable_;
    bool refuses_ = false;
};

inline const char* kCannotRefuseWrites =
    "this run can neither set the immutable attribute (it needs CAP_LINUX_IMMUTABLE and a file system that keeps "
    "the attribute) nor make a folder that refuses it (it writes past permissions as the administrator)";

}  // namespace basalt::testing
