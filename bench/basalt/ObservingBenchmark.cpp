// The delay from a change below an observed folder to the call of its block
// while a writer keeps making 10,000 changes a second to files in ten
// sub-folders.
// The yardstick is the latency itself, 2.0 seconds: each batch must come
// that long after its first change and no later, however many changes keep
// coming after it (a watch that waited for a quiet moment would never call).
//
// Each iteration is one batch; its time is the delay of that batch, from the
// first change after the previous call to this call.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "support/TemporaryFolder.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChangesPerSecond = 10000;
constexpr int kChangesPerMillisecond = kChangesPerSecond / 1000;
constexpr int kFolders = 10;
constexpr int kFiles = 100;
constexpr double kLatencySeconds = 2.0;

// Writes a byte to each of kFiles open files in ten folders under root in
// turn, kChangesPerMillisecond every millisecond, noting the time of the
// first change after each mark().
class SteadyWriter {
public:
    explicit SteadyWriter(const std::filesystem::path& root) {
        for (int i = 0; i < kFiles; ++i) {
            const auto folder = root / std::to_string(i % kFolders);
            std::filesystem::create_directories(folder);
            files_.push_back(::open((folder / std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        }
        thread_ = std::thread([this] { write(); });
    }
    ~SteadyWriter() {
        writing_ = false;
        thread_.join();
        for (const int file : files_) ::close(file);
    }
    SteadyWriter(const SteadyWriter&) = delete;
    SteadyWriter& operator=(const SteadyWriter&) = delete;

    void mark() { awaitingFirst_ = true; }
    Clock::time_point firstChangeSinceMark() const { return Clock::time_point(Clock::duration(firstChange_.load())); }
    double changesPerSecond() const {
        const std::chrono::duration<double> elapsed = Clock::now() - started_;
        return static_cast<double>(changes_.load()) / elapsed.count();
    }

private:
    void write() {
        auto tick = Clock::now();
        while (writing_) {
            for (int i = 0; i < kChangesPerMillisecond; ++i) change();
            tick += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(tick);
        }
    }

    void change() {
        const long n = changes_++;
        [[maybe_unused]] const auto written = ::pwrite(files_[static_cast<std::size_t>(n % kFiles)], "x", 1, 0);
        if (awaitingFirst_.exchange(false)) firstChange_ = Clock::now().time_since_epoch().count();
    }

    std::vector<int> files_;
    Clock::time_point started_ = Clock::now();
    std::atomic<bool> writing_{true};
    std::atomic<bool> awaitingFirst_{false};
    std::atomic<Clock::rep> firstChange_{0};
    std::atomic<long> changes_{0};
    std::thread thread_;
};

void observingDelayUnderSteadyChanges(benchmark::State& state) {
    const testing_support::TemporaryFolder root;
    const auto path = ns::String::withUTF8(root.path().string());
    Clock::time_point called;
    int calls = 0;
    basalt::startObserving(path, [&] {
        called = Clock::now();
        ++calls;
    });
    SteadyWriter writer(root.path());
    writer.mark();
    double longest = 0;
    for (auto _ : state) {
        const int before = calls;
        ns::RunLoop::currentRunLoop()->runUntil([&] { return calls > before; }, std::chrono::seconds(10));
        if (calls == before) {
            state.SkipWithError("no call within 10 seconds");
            break;
        }
        const std::chrono::duration<double> delay = called - writer.firstChangeSinceMark();
        writer.mark();
        state.SetIterationTime(delay.count());
        longest = std::max(longest, delay.count());
    }
    basalt::stopObserving(path);
    state.counters["changes_per_second"] = writer.changesPerSecond();
    state.counters["longest_delay_s"] = longest;
    state.counters["delay_per_latency"] = longest / kLatencySeconds;
}

BENCHMARK(observingDelayUnderSteadyChanges)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
