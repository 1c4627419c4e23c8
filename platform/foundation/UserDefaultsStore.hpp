// The state behind a preference store: its values in memory, the journal
// every write is appended to before the setter returns, the folding of the
// journal into the preferences file, and keeping up with the writes of
// other processes that share the domain (see UserDefaults.hpp for what a
// caller sees, UserDefaultsJournal.hpp and UserDefaultsLock.hpp for the
// files).
//
// Three mutexes, always taken in this order: writing_ orders the store's
// own appends, refreshes and folds; the lock file orders processes;
// valuesMutex_ guards the values, which readers share.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/UserDefaultsFile.hpp"
#include "platform/foundation/UserDefaultsJournal.hpp"
#include "platform/foundation/UserDefaultsLock.hpp"
#include "platform/foundation/UserDefaultsRecord.hpp"

namespace ns {

class DefaultsStore {
public:
    // Loads the preferences file at path and replays its journal.
    explicit DefaultsStore(std::string path);
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;
    ~DefaultsStore();

    Ref<Object> value(std::u16string_view key);
    // Absent removes the key. value must be an unchangeable property list.
    void setValue(std::u16string_view key, Ref<Object> value);
    Dictionary::Storage entries();

    // Appends what could not be saved before, makes the journal durable and
    // reads the writes of other processes; false while anything is unsaved.
    bool synchronize();
    // The keys whose latest write is not on disk, in code-unit order.
    std::vector<Ref<String>> unsavedKeys();
    // Folds what this store wrote into the file; for normal exit and
    // destruction. The store goes on working afterwards.
    void finish();

private:
    enum class Mode {
        Shared,      // reads and writes the files beside other processes
        ReadOnly,    // reads the files; writes stay in memory
        MemoryOnly,  // the file could not be read: the files are never touched
    };

    void load();
    // problem completes "Preferences file <path> ...".
    void startInMemory(const std::string& problem);
    bool inOwner() const;
    void refreshNowAndThen();

    // Each of these runs with writing_ held; exclusive says the lock file is
    // held exclusively, shared otherwise.
    bool append(std::u16string_view key, const Object* value);
    void retryUnsaved();
    void cannotSave(const std::string& problem);
    void prepareJournal();
    // Which journal is current and where it ends, as the lock file's page
    // or, without one, the journal itself says.
    struct JournalState {
        std::uint64_t identity;
        std::uint64_t end;
    };
    JournalState journalState() const;
    std::vector<defaultsrecord::Record> readRecords(std::uint64_t from, std::uint64_t to, bool ownAlreadyApplied,
                                                    bool exclusive);
    Result<void> refresh(bool exclusive);
    // Refreshes with the lock shared, and again with it exclusive when a
    // gap keeps records from being read.
    void refreshFully();
    bool behindTheJournal() const;
    Result<void> reload(bool exclusive);
    bool foldIsDue() const;
    Result<void> fold();
    void reportSaveFailure(const std::string& reason);

    std::string journalPath() const { return path_ + ".journal"; }

    const std::string path_;
    const pid_t owner_;           // a forked child leaves the files to its parent
    const std::uint64_t writer_;  // names this store's records in the journal
    Mode mode_ = Mode::Shared;    // set while loading

    std::mutex writing_;
    DefaultsLock lock_;
    DefaultsJournal journal_;
    defaultsfile::Identity fileSeen_;  // the preferences file the values came from
    std::uint64_t journalIdentity_ = 0;
    std::uint64_t journalRead_ = 0;                            // records before this offset are in the values
    std::uint64_t journalEnd_ = 0;                             // the journal's size after the last append
    std::uint64_t foldAfter_ = 0;                              // after a failed fold, the size to try again at
    std::unordered_map<std::u16string, Ref<Object>> unsaved_;  // absent value: an unsaved removal
    bool wroteSinceFold_ = false;
    bool saveFailureReported_ = false;
    std::string readOnlyProblem_;  // why a ReadOnly store cannot save

    std::atomic<std::int64_t> nextCheck_{0};  // steady-clock nanoseconds

    std::shared_mutex valuesMutex_;
    Ref<MutableDictionary> values_;
};

}  // namespace ns
