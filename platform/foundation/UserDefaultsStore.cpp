// The preference store's state: loading, appending every write, keeping up
// with other processes, folding the journal into the file, and the exit
// handler that folds every store when the process ends normally.
#include "platform/foundation/UserDefaultsStore.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <unordered_set>

#include "platform/foundation/BinaryPropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/UserDefaultsRecord.hpp"

namespace ns {

namespace {

using defaultsfile::Access;
using defaultsfile::Loaded;

// Reads look for the writes of other processes at most this often.
constexpr auto kCheckInterval = std::chrono::seconds(1);
// The journal is folded into the file once it is larger than the file and
// than this, so folding costs little more than the writes themselves.
constexpr std::uint64_t kSmallestFoldSize = std::uint64_t{1} << 20;

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t nextCheckFrom(std::int64_t now) {
    return now + std::chrono::duration_cast<std::chrono::nanoseconds>(kCheckInterval).count();
}

std::string cannotBeRead(const std::string& problem) { return "cannot be read right now (" + problem + ")"; }

void apply(MutableDictionary& values, std::u16string_view key, Ref<Object> value) {
    if (value) {
        values.setObject(std::move(value), key);
    } else {
        values.removeObjectForKey(key);
    }
}

// Every live store, so that normal exit can fold them all.
struct LiveStores {
    std::mutex mutex;
    std::unordered_set<DefaultsStore*> stores;
};

// Never destroyed: stores may be finished after static destruction began.
LiveStores& liveStores() {
    static auto* stores = new LiveStores;
    return *stores;
}

void finishEveryStore() {
    auto& live = liveStores();
    const std::lock_guard lock(live.mutex);
    for (auto* store : live.stores) store->finish();
}

void enrol(DefaultsStore* store) {
    static std::once_flag exitHandler;
    auto& live = liveStores();
    std::call_once(exitHandler, [] { std::atexit(finishEveryStore); });
    const std::lock_guard lock(live.mutex);
    live.stores.insert(store);
}

void withdraw(DefaultsStore* store) {
    auto& live = liveStores();
    const std::lock_guard lock(live.mutex);
    live.stores.erase(store);
}

}  // namespace

DefaultsStore::DefaultsStore(std::string path)
    : path_(std::move(path)),
      owner_(::getpid()),
      writer_(defaultsfile::randomNumber()),
      values_(MutableDictionary::dictionary()) {
    load();
    nextCheck_ = nextCheckFrom(steadyNow());
    enrol(this);
}

DefaultsStore::~DefaultsStore() {
    withdraw(this);
    finish();
}

bool DefaultsStore::inOwner() const { return ::getpid() == owner_; }

void DefaultsStore::load() {
    defaultsfile::makeFolders(path_);
    auto lockFile = defaultsfile::openDomainFile(path_ + ".lock", true);
    if (lockFile.access == Access::Unavailable) return startInMemory(cannotBeRead(lockFile.problem));
    if (lockFile.access == Access::ReadOnly) cannotSave(lockFile.problem);
    lock_ = DefaultsLock(std::move(lockFile.file), mode_ == Mode::Shared);
    if (mode_ == Mode::Shared && !lock_.writable()) cannotSave("the lock file cannot be mapped");
    // Tidying up needs the domain to itself.
    const auto held = lock_.hold(mode_ == Mode::Shared ? DefaultsLock::Mode::Exclusive : DefaultsLock::Mode::Shared);

    auto journalFile = defaultsfile::openDomainFile(journalPath(), mode_ == Mode::Shared);
    if (journalFile.access == Access::Unavailable) return startInMemory(cannotBeRead(journalFile.problem));
    if (journalFile.access == Access::ReadOnly && mode_ == Mode::Shared) cannotSave(journalFile.problem);
    journal_ = DefaultsJournal(std::move(journalFile.file));
    if (mode_ == Mode::Shared) defaultsfile::removeStaleTemporaryFiles(path_);
    if (auto loaded = reload(mode_ == Mode::Shared); !loaded) return startInMemory(loaded.reason());
    journalEnd_ = journalRead_;
}

void DefaultsStore::cannotSave(const std::string& problem) {
    mode_ = Mode::ReadOnly;
    readOnlyProblem_ = problem;
}

// A journal that is new, cut short in its header or not a journal at all
// (kept as a copy) starts again empty. Under the exclusive lock.
void DefaultsStore::prepareJournal() {
    const auto size = journal_.size();
    if (size && *size >= DefaultsJournal::kHeaderSize && journal_.identity()) return;
    if (size && *size >= DefaultsJournal::kHeaderSize) {
        const auto bytes = journal_.contents();
        const auto copy = bytes ? defaultsfile::keepCopy(journalPath(), *bytes) : Result<std::string>(bytes.failure());
        defaultsfile::report("Preferences journal " + journalPath() + " is damaged (it has a foreign header); " +
                             (copy ? "a copy is kept as " + *copy : "no copy could be kept (" + copy.reason() + ")") +
                             ", starting it again");
    }
    if (const auto reset = journal_.reset()) {
        lock_.setJournal(*reset, DefaultsJournal::kHeaderSize);
    } else {
        cannotSave(reset.reason());
    }
}

void DefaultsStore::startInMemory(const std::string& problem) {
    defaultsfile::report("Preferences file " + path_ + " " + problem +
                         "; working in memory, changes will not be saved and the file is left as it is");
    mode_ = Mode::MemoryOnly;
    journal_ = DefaultsJournal();
    lock_ = DefaultsLock();
    values_ = MutableDictionary::dictionary();
}

Ref<Object> DefaultsStore::value(std::u16string_view key) {
    refreshNowAndThen();
    const std::shared_lock reading(valuesMutex_);
    return values_->objectForKey(key);
}

Dictionary::Storage DefaultsStore::entries() {
    refreshNowAndThen();
    const std::shared_lock reading(valuesMutex_);
    return values_->entries();
}

void DefaultsStore::setValue(std::u16string_view key, Ref<Object> value) {
    const std::lock_guard writing(writing_);
    const bool saved = mode_ == Mode::Shared && inOwner() && append(key, value.get());
    if (mode_ == Mode::ReadOnly) reportSaveFailure(readOnlyProblem_);
    if (saved && !unsaved_.empty()) unsaved_.erase(std::u16string(key));
    if (!saved) unsaved_.insert_or_assign(std::u16string(key), value);
    {
        const std::unique_lock changing(valuesMutex_);
        apply(*values_, key, std::move(value));
    }
    if (saved && foldIsDue()) (void)fold();
}

bool DefaultsStore::append(std::u16string_view key, const Object* value) {
    const auto payload = defaultsrecord::encode(writer_, key, value);
    if (payload.size() > DefaultsJournal::kLargestPayload) {
        reportSaveFailure("the value is too large to be saved");
        return false;
    }
    const auto size = DefaultsJournal::recordSize(payload);
    const auto end = [&]() -> Result<std::uint64_t> {
        const auto held = lock_.hold(DefaultsLock::Mode::Shared);
        const auto offset = lock_.reserve(size);
        if (auto written = journal_.write(payload, offset); !written) return written.failure();
        return offset + size;
    }();
    if (!end) {
        reportSaveFailure(end.reason());
        return false;
    }
    journalEnd_ = *end;
    wroteSinceFold_ = true;
    return true;
}

void DefaultsStore::retryUnsaved() {
    for (auto next = unsaved_.begin(); next != unsaved_.end(); next = unsaved_.erase(next))
        if (!append(next->first, next->second.get())) return;
}

void DefaultsStore::reportSaveFailure(const std::string& reason) {
    if (saveFailureReported_) return;
    saveFailureReported_ = true;
    defaultsfile::report("Preferences file " + path_ + " could not be saved (" + reason +
                         "); the changes are kept in memory until they can be saved");
}

bool DefaultsStore::foldIsDue() const {
    return journalEnd_ > std::max({static_cast<std::uint64_t>(fileSeen_.size), kSmallestFoldSize, foldAfter_});
}

std::vector<defaultsrecord::Record> DefaultsStore::readRecords(std::uint64_t from, std::uint64_t to,
                                                               bool ownAlreadyApplied, bool exclusive) {
    std::vector<defaultsrecord::Record> records;
    const auto scan = journal_.scan(from, to, exclusive);
    if (!scan) return records;
    // This store's own records are in the values already, up to the first
    // record of another writer; from there on every record is applied in
    // journal order, so the last write of a key wins in every process.
    bool applyAll = !ownAlreadyApplied;
    for (std::size_t i = 0; i < scan->found.size(); ++i) {
        const auto payload = scan->payload(i);
        if (!applyAll && defaultsrecord::writerOf(payload) == writer_) continue;
        applyAll = true;
        if (auto record = defaultsrecord::decode(payload)) records.push_back(std::move(record).value());
    }
    journalRead_ = scan->end;
    return records;
}

DefaultsStore::JournalState DefaultsStore::journalState() const {
    if (lock_.sharesJournal()) return {lock_.journalIdentity(), lock_.journalEnd()};
    if (!journal_.isOpen()) return {0, DefaultsJournal::kHeaderSize};
    const auto identity = journal_.identity();
    const auto size = journal_.size();
    if (!identity || !size) return {0, 0};
    return {*identity, *size};
}

Result<void> DefaultsStore::refresh(bool exclusive) {
    if (mode_ == Mode::MemoryOnly || !inOwner()) return {};
    const auto journal = journalState();
    if (journal.identity != journalIdentity_ || journal.end < journalRead_ ||
        defaultsfile::identityOf(path_) != fileSeen_)
        return reload(exclusive);
    if (journal.end == journalRead_) return {};
    const auto records = readRecords(journalRead_, journal.end, true, exclusive);
    // Alone, room after the last whole record can only be room a writer
    // reserved and never wrote: it is given back.
    if (exclusive && lock_.writable() && journalRead_ < journal.end) lock_.setJournal(journalIdentity_, journalRead_);
    if (records.empty()) return {};
    const std::unique_lock changing(valuesMutex_);
    for (const auto& record : records) apply(*values_, record.key->view(), record.value);
    for (const auto& [key, value] : unsaved_) apply(*values_, key, value);
    return {};
}

bool DefaultsStore::behindTheJournal() const {
    const auto journal = journalState();
    return journal.identity == journalIdentity_ && journalRead_ < journal.end;
}

void DefaultsStore::refreshFully() {
    {
        const auto held = lock_.hold(DefaultsLock::Mode::Shared);
        (void)refresh(false);
        // A gap in front of records: room reserved by a writer that is
        // writing still, or that ended before it wrote.
        if (!behindTheJournal() || !lock_.writable()) return;
    }
    const auto held = lock_.hold(DefaultsLock::Mode::Exclusive);
    (void)refresh(true);
}

Result<void> DefaultsStore::reload(bool exclusive) {
    auto loaded = defaultsfile::read(path_);
    auto values = MutableDictionary::dictionary();
    switch (loaded.state) {
        case Loaded::State::Unreadable: return fail(cannotBeRead(loaded.problem));
        case Loaded::State::Damaged: {
            // Only a store that may write sets a damaged file aside; the
            // others keep what they have until one has.
            if (!exclusive) return fail("is damaged (" + loaded.problem + ")");
            const auto aside = defaultsfile::setAside(path_);
            if (!aside)
                return fail("is damaged (" + loaded.problem + ") and could not be set aside (" + aside.reason() + ")");
            defaultsfile::report("Preferences file " + path_ + " is damaged (" + loaded.problem + "); set aside as " +
                                 *aside);
            loaded.identity = {};
            break;
        }
        case Loaded::State::Read: values = MutableDictionary::withStorage(std::move(loaded.values)); break;
        case Loaded::State::Missing: break;
    }
    journalRead_ = DefaultsJournal::kHeaderSize;
    journalIdentity_ = 0;
    if (journal_.isOpen()) {
        journal_.forgetSize();  // another process may have emptied it
        if (exclusive) prepareJournal();
        journalIdentity_ = journal_.identity().valueOr(0);
        // Alone, the whole file is read: what the page says may be behind
        // it after a crash of the machine.
        const auto shared = journalState();
        const auto end = exclusive || shared.identity != journalIdentity_ ? journal_.size().valueOr(0) : shared.end;
        for (const auto& record : readRecords(DefaultsJournal::kHeaderSize, end, false, exclusive))
            apply(*values, record.key->view(), record.value);
        // What follows the last whole record is what a process or the
        // machine left when it stopped, or room never used.
        if (exclusive && lock_.writable()) {
            if (end > journalRead_) (void)journal_.cut(journalRead_);
            lock_.setJournal(journalIdentity_, journalRead_);
        }
    }
    for (const auto& [key, value] : unsaved_) apply(*values, key, value);
    fileSeen_ = loaded.identity;
    const std::unique_lock changing(valuesMutex_);
    values_ = std::move(values);
    return {};
}

Result<void> DefaultsStore::fold() {
    const auto held = lock_.hold(DefaultsLock::Mode::Exclusive);
    if (auto refreshed = refresh(true); !refreshed) {
        foldAfter_ = 2 * journalEnd_;
        reportSaveFailure("the preferences file " + refreshed.reason());
        return refreshed;
    }
    const auto replaced = [&]() -> Result<defaultsfile::Identity> {
        const std::shared_lock reading(valuesMutex_);
        auto bytes = binaryplist::write(values_);
        if (!bytes) return bytes.failure();
        return defaultsfile::replace(path_, *bytes);
    }();
    if (!replaced) {
        foldAfter_ = 2 * journalEnd_;  // not again at every write
        reportSaveFailure(replaced.reason());
        return replaced.failure();
    }
    fileSeen_ = *replaced;
    // Should emptying fail, the next reader replays the journal over a file
    // that holds it already, which changes nothing.
    if (const auto reset = journal_.reset()) {
        journalIdentity_ = *reset;
        journalRead_ = journalEnd_ = DefaultsJournal::kHeaderSize;
        lock_.setJournal(journalIdentity_, journalRead_);
    }
    foldAfter_ = 0;
    unsaved_.clear();
    wroteSinceFold_ = false;
    saveFailureReported_ = false;
    return {};
}

void DefaultsStore::refreshNowAndThen() {
    const auto now = steadyNow();
    if (now < nextCheck_.load(std::memory_order_relaxed)) return;
    // A writer or a fold of this store is at work; the next read looks.
    const std::unique_lock writing(writing_, std::try_to_lock);
    if (!writing.owns_lock() || mode_ == Mode::MemoryOnly) return;
    nextCheck_.store(nextCheckFrom(now), std::memory_order_relaxed);
    refreshFully();
}

bool DefaultsStore::synchronize() {
    const std::lock_guard writing(writing_);
    if (mode_ == Mode::MemoryOnly || !inOwner()) return unsaved_.empty();
    bool durable = true;
    if (mode_ == Mode::Shared) {
        retryUnsaved();
        if (auto synced = journal_.sync(); !synced) {
            reportSaveFailure(synced.reason());
            durable = false;
        }
    }
    refreshFully();
    nextCheck_.store(nextCheckFrom(steadyNow()), std::memory_order_relaxed);
    const bool saved = durable && unsaved_.empty();
    if (saved) saveFailureReported_ = false;  // a later failure is news again
    return saved;
}

std::vector<Ref<String>> DefaultsStore::unsavedKeys() {
    const std::lock_guard writing(writing_);
    std::vector<Ref<String>> keys;
    keys.reserve(unsaved_.size());
    for (const auto& [key, value] : unsaved_) keys.push_back(String::withUnits(key));
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a->view() < b->view(); });
    return keys;
}

void DefaultsStore::finish() {
    const std::lock_guard writing(writing_);
    if (mode_ != Mode::Shared || !inOwner()) return;
    if (!wroteSinceFold_ && unsaved_.empty()) return;
    retryUnsaved();
    if (!fold()) (void)journal_.sync();
}

}  // namespace ns
