// The lock file beside a preferences file, <file>.lock, which orders the
// processes that share the domain. Appending to the journal and reading it
// hold the lock shared; folding the journal into the file, and tidying up
// when a store is made, hold it exclusively, so no record is being written
// while a fold reads the journal and then empties it.
//
// Its first page, mapped by every process, says which journal is current
// and where it ends: appenders reserve the room for a record there with one
// atomic addition, then write the record into it, so records of several
// processes go to the journal at once without overlapping and without the
// file growing at every write. Layout: "defslck1", the journal's identity,
// its end, each 8 bytes in the machine's order (the page never leaves it).
//
// flock(2) locks belong to an open file, not to a thread: each store opens
// the lock file itself, so two stores of one process exclude each other as
// two processes do, and the threads of one store are ordered by the store.
#pragma once

#include <cstdint>

#include "platform/foundation/FileDescriptor.hpp"

namespace ns {

class DefaultsLock {
public:
    enum class Mode { Shared, Exclusive };

    // The lock held until this goes.
    class [[nodiscard]] Held {
    public:
        explicit Held(int fd) : fd_(fd) {}
        Held(Held&& other) noexcept;
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        Held& operator=(Held&&) = delete;
        ~Held();

    private:
        int fd_;
    };

    DefaultsLock() = default;  // no lock file: holding it holds nothing, nothing is shared
    // Maps the first page of file, writable when the file is open for
    // writing.
    DefaultsLock(FileDescriptor file, bool writable);
    DefaultsLock(DefaultsLock&& other) noexcept;
    DefaultsLock& operator=(DefaultsLock&& other) noexcept;
    DefaultsLock(const DefaultsLock&) = delete;
    DefaultsLock& operator=(const DefaultsLock&) = delete;
    ~DefaultsLock();

    // Waits for the lock. Where the file system cannot lock, goes on
    // without: the store still works, only not safely beside other
    // processes.
    Held hold(Mode mode) const;

    // True once some store has said where the journal is; until then, and
    // without a page, the journal's own header and size say it.
    bool sharesJournal() const;
    std::uint64_t journalIdentity() const;
    std::uint64_t journalEnd() const;
    // The offset of bytes of room at the journal's end. With the lock held
    // shared, in a writable page that shares the journal.
    std::uint64_t reserve(std::uint64_t bytes);
    // With the lock held exclusively, in a writable page.
    void setJournal(std::uint64_t identity, std::uint64_t end);
    bool writable() const noexcept { return page_ && writable_; }

private:
    void unmap();

    FileDescriptor file_;
    std::uint64_t* page_ = nullptr;  // magic, identity, end
    bool writable_ = false;
};

}  // namespace ns
