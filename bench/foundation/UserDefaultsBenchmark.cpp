// The preference store under a burst of writes: 10,000 distinct keys
// written, one synchronize, then a new store on the same file and its first
// read. The counters split each round into its three phases.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/foundation/String.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace {

constexpr int kWrites = 10000;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeFlushReload(benchmark::State& state) {
    std::string folder = std::filesystem::temp_directory_path() / "defaults-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) return state.SkipWithError("no temporary folder");
    const auto file = ns::String::withUTF8(folder + "/com.example.bench.plist");
    const auto domain = ns::String::withUTF8("com.example.bench");
    std::vector<std::u16string> keys;
    std::vector<ns::Ref<ns::String>> values;
    for (int i = 0; i < kWrites; ++i) {
        keys.push_back(ns::String::withUTF8("basalt_key_" + std::to_string(i))->units());
        values.push_back(ns::String::withUTF8("date: 2024-05-01 13:45:10 +0000 message: entry " + std::to_string(i)));
    }
    double writing = 0, flushing = 0, reloading = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(utf8(file));
        auto defaults = std::make_shared<ns::UserDefaults>(domain, file);
        state.ResumeTiming();

        auto start = Clock::now();
        for (int i = 0; i < kWrites; ++i)
            defaults->setObject(values[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(i)]);
        writing += millisecondsSince(start);

        start = Clock::now();
        if (!defaults->synchronize()) return state.SkipWithError("synchronize failed");
        flushing += millisecondsSince(start);

        start = Clock::now();
        const auto reloaded = std::make_shared<ns::UserDefaults>(domain, file);
        benchmark::DoNotOptimize(reloaded->stringForKey(keys.back()));
        reloading += millisecondsSince(start);

        state.PauseTiming();
        defaults.reset();
        state.ResumeTiming();
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["write_ms"] = writing / rounds;
    state.counters["flush_ms"] = flushing / rounds;
    state.counters["reload_ms"] = reloading / rounds;
    state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(utf8(file))) / 1024;
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(writeFlushReload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
