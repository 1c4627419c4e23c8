// The preference store's values and its background saver, and the exit
// handler that saves every store when the process ends normally.
#include "platform/foundation/UserDefaultsStore.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <unordered_set>

#include "platform/foundation/String.hpp"
#include "platform/foundation/UserDefaultsFile.hpp"

namespace ns {

namespace {

// Writes that follow one another within this time share one save.
constexpr auto kCoalescing = std::chrono::milliseconds(100);

// Every live store, so that normal exit can save them all.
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

DefaultsStore::DefaultsStore(std::string path) : path_(std::move(path)), owner_(::getpid()) {
    auto loaded = defaultsfile::load(path_);
    values_ = std::move(loaded.values);
    writable_ = loaded.writable;
    enrol(this);
}

DefaultsStore::~DefaultsStore() {
    withdraw(this);
    finish();
}

Ref<Object> DefaultsStore::value(std::u16string_view key) const {
    const std::shared_lock lock(valuesMutex_);
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : found->second;
}

void DefaultsStore::setValue(std::u16string_view key, Ref<Object> value) {
    {
        const std::unique_lock lock(valuesMutex_);
        const auto found = values_.find(key);
        if (value && found != values_.end()) {
            found->second = std::move(value);
        } else if (value) {
            values_.emplace(String::withUnits(key), std::move(value));
        } else if (found != values_.end()) {
            values_.erase(found);
        }
        ++version_;
    }
    requestSave();
}

Dictionary::Storage DefaultsStore::entries() const {
    const std::shared_lock lock(valuesMutex_);
    return values_;
}

void DefaultsStore::requestSave() {
    if (saveRequested_.exchange(true)) return;  // the saver has not taken the last request yet
    const std::lock_guard lock(saverMutex_);
    if (stopping_) return;
    if (!saver_) saver_ = std::make_unique<std::thread>(&DefaultsStore::runSaver, this);
    savePending_ = true;
    saverWake_.notify_one();
}

void DefaultsStore::runSaver() {
    std::unique_lock lock(saverMutex_);
    for (;;) {
        saverWake_.wait(lock, [this] { return savePending_ || stopping_; });
        // Let the writes that follow closely join this save; finish() saves
        // what is left when the store stops.
        if (stopping_ || saverWake_.wait_for(lock, kCoalescing, [this] { return stopping_; })) return;
        savePending_ = false;
        saveRequested_ = false;  // writes from now on ask again
        lock.unlock();
        save();
        lock.lock();
    }
}

bool DefaultsStore::save() {
    const std::lock_guard saving(saveMutex_);
    if (!writable_) return false;
    Dictionary::Storage snapshot;
    std::uint64_t version = 0;
    {
        const std::shared_lock lock(valuesMutex_);
        if (version_ == savedVersion_) return true;
        snapshot = values_;
        version = version_;
    }
    if (!defaultsfile::save(path_, std::move(snapshot))) return false;
    savedVersion_ = version;
    return true;
}

void DefaultsStore::finish() {
    const std::lock_guard finishing(finishMutex_);
    {
        const std::lock_guard lock(saverMutex_);
        stopping_ = true;
    }
    saverWake_.notify_all();
    const bool inOwner = ::getpid() == owner_;
    if (saver_ && inOwner) saver_->join();
    if (saver_ && !inOwner) (void)saver_.release();  // the thread is not in this process
    saver_.reset();
    if (inOwner) save();
}

}  // namespace ns
