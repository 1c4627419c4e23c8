// The state behind a preference store: its values, guarded for many readers
// and writers, and a background saver that gathers the writes of a moment
// into one atomic save of the file.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/foundation/Dictionary.hpp"

namespace ns {

class DefaultsStore {
public:
    // Loads the file at path.
    explicit DefaultsStore(std::string path);
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;
    ~DefaultsStore();

    Ref<Object> value(std::u16string_view key) const;
    // Absent removes the key. value must be an unchangeable property list.
    void setValue(std::u16string_view key, Ref<Object> value);
    Dictionary::Storage entries() const;

    // Saves now when anything changed since the last save.
    bool save();
    // Stops the saver and saves what is left; later writes stay in memory
    // until the next save. For normal exit and destruction.
    void finish();

private:
    void requestSave();
    void runSaver();

    const std::string path_;
    const pid_t owner_;  // a forked child must neither join nor save for its parent

    mutable std::shared_mutex valuesMutex_;
    Dictionary::Storage values_;
    std::uint64_t version_ = 0;  // counts writes; guarded by valuesMutex_

    std::mutex saveMutex_;  // one save of the file at a time
    std::uint64_t savedVersion_ = 0;
    bool writable_ = true;

    std::atomic<bool> saveRequested_{false};  // set from a write until the saver takes it
    std::mutex saverMutex_;
    std::condition_variable saverWake_;
    bool savePending_ = false;
    bool stopping_ = false;
    std::unique_ptr<std::thread> saver_;
    std::mutex finishMutex_;
};

}  // namespace ns
