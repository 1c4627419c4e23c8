// The lock file: flock(2) for order, and its mapped first page for where
// the journal ends.
#include "platform/foundation/UserDefaultsLock.hpp"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace ns {

namespace {

constexpr std::size_t kPageSize = 4096;
constexpr char kMagicText[8] = {'d', 'e', 'f', 's', 'l', 'c', 'k', '1'};
// Where in the page each value lives.
constexpr std::size_t kMagicSlot = 0;
constexpr std::size_t kIdentitySlot = 1;
constexpr std::size_t kEndSlot = 2;

std::uint64_t magic() {
    std::uint64_t value = 0;
    std::memcpy(&value, kMagicText, sizeof value);
    return value;
}

std::atomic_ref<std::uint64_t> slot(std::uint64_t* page, std::size_t which) {
    return std::atomic_ref<std::uint64_t>(page[which]);
}

}  // namespace

DefaultsLock::Held::Held(Held&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DefaultsLock::Held::~Held() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

DefaultsLock::DefaultsLock(FileDescriptor file, bool writable) : file_(std::move(file)), writable_(writable) {
    if (!file_.valid()) return;
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0) return;
    // Growing the file to a page is harmless when several do it at once.
    if (static_cast<std::size_t>(status.st_size) < kPageSize &&
        (!writable_ || ::ftruncate(file_.get(), kPageSize) != 0))
        return;
    void* mapped = ::mmap(nullptr, kPageSize, PROT_READ | (writable_ ? PROT_WRITE : 0), MAP_SHARED, file_.get(), 0);
    if (mapped != MAP_FAILED) page_ = static_cast<std::uint64_t*>(mapped);
}

DefaultsLock::DefaultsLock(DefaultsLock&& other) noexcept
    : file_(std::move(other.file_)), page_(std::exchange(other.page_, nullptr)), writable_(other.writable_) {}

DefaultsLock& DefaultsLock::operator=(DefaultsLock&& other) noexcept {
    if (this != &other) {
        unmap();
        file_ = std::move(other.file_);
        page_ = std::exchange(other.page_, nullptr);
        writable_ = other.writable_;
    }
    return *this;
}

DefaultsLock::~DefaultsLock() { unmap(); }

void DefaultsLock::unmap() {
    if (page_) ::munmap(page_, kPageSize);
    page_ = nullptr;
}

DefaultsLock::Held DefaultsLock::hold(Mode mode) const {
    if (!file_.valid()) return Held(-1);
    int locked = 0;
    do {
        locked = ::flock(file_.get(), mode == Mode::Shared ? LOCK_SH : LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return Held(locked == 0 ? file_.get() : -1);
}

bool DefaultsLock::sharesJournal() const { return page_ && slot(page_, kMagicSlot).load() == magic(); }

std::uint64_t DefaultsLock::journalIdentity() const { return slot(page_, kIdentitySlot).load(); }

std::uint64_t DefaultsLock::journalEnd() const { return slot(page_, kEndSlot).load(); }

std::uint64_t DefaultsLock::reserve(std::uint64_t bytes) { return slot(page_, kEndSlot).fetch_add(bytes); }

void DefaultsLock::setJournal(std::uint64_t identity, std::uint64_t end) {
    slot(page_, kIdentitySlot).store(identity);
    slot(page_, kEndSlot).store(end);
    slot(page_, kMagicSlot).store(magic());
}

}  // namespace ns
