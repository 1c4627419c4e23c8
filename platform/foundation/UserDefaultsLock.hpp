// The lock file beside a preferences file, <file>.lock, which orders the
// processes that share the domain: appending to the journal and reading it
// hold the lock shared, folding the journal into the file holds it
// exclusively, so no record is appended while a fold reads the journal and
// then empties it.
//
// flock(2) locks belong to an open file, not to a thread: each store opens
// the lock file itself, so two stores of one process exclude each other as
// two processes do, and the threads of one store are ordered by the store.
#pragma once

#include <sys/file.h>

#include <cerrno>
#include <utility>

#include "platform/foundation/FileDescriptor.hpp"

namespace ns {

class DefaultsLock {
public:
    enum class Mode { Shared, Exclusive };

    // The lock held until this goes.
    class [[nodiscard]] Held {
    public:
        explicit Held(int fd) : fd_(fd) {}
        Held(Held&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        Held& operator=(Held&&) = delete;
        ~Held() {
            if (fd_ >= 0) ::flock(fd_, LOCK_UN);
        }

    private:
        int fd_;
    };

    DefaultsLock() = default;  // no lock file: holding it holds nothing
    explicit DefaultsLock(FileDescriptor file) : file_(std::move(file)) {}

    // Waits for the lock. Where the file system cannot lock, goes on
    // without: the store still works, only not safely beside other
    // processes.
    Held hold(Mode mode) const {
        if (!file_.valid()) return Held(-1);
        int locked = 0;
        do {
            locked = ::flock(file_.get(), mode == Mode::Shared ? LOCK_SH : LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        return Held(locked == 0 ? file_.get() : -1);
    }

private:
    FileDescriptor file_;
};

}  // namespace ns
