// The preference store against SQLite doing the same work in the same run.
// SQLite runs in WAL mode with synchronous=NORMAL on one table of key and
// value; every write is its own transaction, as every write of the store is
// its own journal record. "Synchronize" makes what was written durable: for
// the store, synchronize (fdatasync of its journal); for SQLite, fdatasync
// of its write-ahead log, where a NORMAL commit leaves its pages.
//
//   oneMoreWrite        one write and a synchronize, 80,000 entries present
//                       (medians of each as counters)
//   writeSyncReload*    n writes to an empty domain, a synchronize, then a
//                       second open beside the first and a first read
//                       (phases as counters); closing (the store's fold at
//                       the end, SQLite's checkpoint) is not timed
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/foundation/String.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace {

constexpr int kPresent = 80000;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string keyText(int i) { return "basalt_key_" + std::to_string(i); }
std::string valueText(int i) { return "date: 2024-05-01 13:45:10 +0000 message: entry " + std::to_string(i); }

// A fresh folder for one benchmark, removed afterwards.
class Folder {
public:
    Folder() {
        std::string pattern = std::filesystem::temp_directory_path() / "defaults-bench-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    bool valid() const { return !path_.empty(); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    void empty() const {
        for (const auto& entry : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(entry);
    }

private:
    std::string path_;
};

// The same keys and values for both.
struct Entries {
    explicit Entries(int count) {
        for (int i = 0; i < count; ++i) {
            keys.push_back(ns::String::withUTF8(keyText(i))->units());
            values.push_back(ns::String::withUTF8(valueText(i)));
            keyBytes.push_back(keyText(i));
            valueBytes.push_back(valueText(i));
        }
    }
    std::vector<std::u16string> keys;
    std::vector<ns::Ref<ns::String>> values;
    std::vector<std::string> keyBytes;
    std::vector<std::string> valueBytes;
};

ns::Ref<ns::UserDefaults> openStore(const Folder& folder) {
    return std::make_shared<ns::UserDefaults>(ns::String::withUTF8("com.example.bench"),
                                              ns::String::withUTF8(folder / "com.example.bench.plist"));
}

// One SQLite database of key and value in WAL mode, with its write-ahead
// log open for syncing.
class Database {
public:
    explicit Database(const std::string& path) : path_(path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return;
        sqlite3_exec(db_,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO preferences (key, value) VALUES (?1, ?2)", -1, &insert_,
                           nullptr);
        sqlite3_prepare_v2(db_, "SELECT value FROM preferences WHERE key = ?1", -1, &select_, nullptr);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() {
        if (wal_ >= 0) ::close(wal_);
        sqlite3_finalize(insert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }

    bool valid() const { return insert_ && select_; }

    bool write(const std::string& key, const std::string& value) {
        sqlite3_bind_text(insert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        const bool done = sqlite3_step(insert_) == SQLITE_DONE;
        sqlite3_reset(insert_);
        return done;
    }

    std::string read(const std::string& key) {
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        std::string value;
        if (sqlite3_step(select_) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
        sqlite3_reset(select_);
        return value;
    }

    bool synchronize() {
        if (wal_ < 0) wal_ = ::open((path_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
        return wal_ >= 0 && ::fdatasync(wal_) == 0;
    }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    int wal_ = -1;
};

double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

// Both in one loop, one after the other and in turns which goes first, so
// that both meet the same disk: its latency changes from minute to minute
// on a shared machine.
void oneMoreWrite(benchmark::State& state) {
    const Folder folder;
    if (!folder.valid()) return state.SkipWithError("no temporary folder");
    const Entries entries(kPresent);
    {
        const auto filling = openStore(folder);
        for (int i = 0; i < kPresent; ++i) filling->setObject(entries.values[i], entries.keys[i]);
    }  // folded into the file
    const auto defaults = openStore(folder);
    Database database(folder / "preferences.db");
    if (!database.valid()) return state.SkipWithError("no database");
    for (int i = 0; i < kPresent; ++i) database.write(entries.keyBytes[i], entries.valueBytes[i]);

    std::vector<double> store, sqlite;
    int next = 0;
    bool storeFirst = true;
    for (auto _ : state) {
        const auto value = (next + 1) % kPresent;
        const auto timeStore = [&] {
            const auto start = Clock::now();
            defaults->setObject(entries.values[value], entries.keys[next]);
            if (!defaults->synchronize()) state.SkipWithError("synchronize failed");
            store.push_back(millisecondsSince(start) * 1000);
        };
        const auto timeSQLite = [&] {
            const auto start = Clock::now();
            if (!database.write(entries.keyBytes[next], entries.valueBytes[value]) || !database.synchronize())
                state.SkipWithError("SQLite failed");
            sqlite.push_back(millisecondsSince(start) * 1000);
        };
        if (storeFirst) {
            timeStore();
            timeSQLite();
        } else {
            timeSQLite();
            timeStore();
        }
        storeFirst = !storeFirst;
        next = (next + 1) % kPresent;
    }
    state.counters["store_us"] = median(store);
    state.counters["sqlite_us"] = median(sqlite);
    state.counters["store_to_sqlite"] = median(store) / median(sqlite);
}

// Runs round for every iteration, timing its three phases.
template <class Round>
void timePhases(benchmark::State& state, const Folder& folder, Round round) {
    double writing = 0, synchronizing = 0, reloading = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.empty();
        state.ResumeTiming();
        round(writing, synchronizing, reloading);
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["write_ms"] = writing / rounds;
    state.counters["sync_ms"] = synchronizing / rounds;
    state.counters["reload_ms"] = reloading / rounds;
}

void writeSyncReloadTheStore(benchmark::State& state) {
    const Folder folder;
    if (!folder.valid()) return state.SkipWithError("no temporary folder");
    const auto count = static_cast<int>(state.range(0));
    const Entries entries(count);
    timePhases(state, folder, [&](double& writing, double& synchronizing, double& reloading) {
        auto defaults = openStore(folder);
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) defaults->setObject(entries.values[i], entries.keys[i]);
        writing += millisecondsSince(start);

        start = Clock::now();
        if (!defaults->synchronize()) state.SkipWithError("synchronize failed");
        synchronizing += millisecondsSince(start);

        start = Clock::now();
        const auto reloaded = openStore(folder);
        benchmark::DoNotOptimize(reloaded->stringForKey(entries.keys.back()));
        reloading += millisecondsSince(start);

        state.PauseTiming();
        defaults.reset();  // its fold at the end is not part of the work timed
        state.ResumeTiming();
    });
    state.counters["file_kB"] =
        static_cast<double>(std::filesystem::file_size(folder / "com.example.bench.plist")) / 1024;
}

void writeSyncReloadSQLite(benchmark::State& state) {
    const Folder folder;
    if (!folder.valid()) return state.SkipWithError("no temporary folder");
    const auto count = static_cast<int>(state.range(0));
    const Entries entries(count);
    timePhases(state, folder, [&](double& writing, double& synchronizing, double& reloading) {
        auto database = std::make_unique<Database>(folder / "preferences.db");
        if (!database->valid()) return state.SkipWithError("no database");
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) database->write(entries.keyBytes[i], entries.valueBytes[i]);
        writing += millisecondsSince(start);

        start = Clock::now();
        if (!database->synchronize()) state.SkipWithError("synchronize failed");
        synchronizing += millisecondsSince(start);

        start = Clock::now();
        auto reopened = std::make_unique<Database>(folder / "preferences.db");
        benchmark::DoNotOptimize(reopened->read(entries.keyBytes.back()));
        reloading += millisecondsSince(start);

        state.PauseTiming();
        reopened.reset();
        database.reset();  // closing checkpoints the log: not part of the work timed
        state.ResumeTiming();
    });
}

}  // namespace

BENCHMARK(oneMoreWrite)->Unit(benchmark::kMicrosecond)->MinTime(5.0);
BENCHMARK(writeSyncReloadTheStore)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(writeSyncReloadSQLite)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
