// A folder of 1,000 bundles whose verdicts are stored, asked of the
// module's provider as the browser asks: one after the other, each item
// waiting for its answer on the context unless it is in hand, asked ahead
// with the rest of its folder. Against the same questions each waiting for
// its answer, and against all of them asked at once; and the cost of
// telling whether an answer in hand still holds.
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "extension/VerdictKey.hpp"
#include "integrations/nautilus/BadgeProvider.hpp"
#include "integrations/nautilus/BundleFingerprint.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/TemporaryFolder.hpp"

namespace {

constexpr std::size_t kBundles = 1000;

using pelloray::nautilus::BadgeProvider;

// The folder, each bundle's verdict (green) stored in the extension's
// store under a home of its own.
class CachedFolder {
public:
    CachedFolder() {
        setenv("HOME", home_.path().c_str(), 1);
        ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8(EXTENSION_BUNDLE)));
        ns::UserDefaults::resetStandardUserDefaults();
        for (std::size_t i = 0; i < kBundles; ++i) {
            const auto bundle = folder_ / ("Bundle" + std::to_string(i) + ".app");
            testing_support::writeFile(bundle / "Contents/Info.plist",
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                       "<key>CFBundleExecutable</key><string>Sample</string></dict></plist>\n");
            testing_support::writeFile(bundle / "Contents/MacOS/Sample", std::string(1000, 'x'));
            const auto url = ns::URL::fileURLWithPath(ns::String::withUTF8(bundle.string()), true);
            basalt::setDefaultInt(pelloray::bundleVersionOf(url).key, 3);
            paths_.push_back(bundle.string());
        }
        ns::UserDefaults::standardUserDefaults()->synchronize();
    }

    ~CachedFolder() { ns::UserDefaults::resetStandardUserDefaults(); }
    CachedFolder(const CachedFolder&) = delete;
    CachedFolder& operator=(const CachedFolder&) = delete;

    const std::vector<std::string>& paths() const { return paths_; }

private:
    testing_support::TemporaryFolder home_, folder_;
    std::vector<std::string> paths_;
};

const CachedFolder& cachedFolder() {
    static const CachedFolder folder;
    return folder;
}

// A visit of the folder ends this long after its last question.
constexpr std::chrono::milliseconds kVisit{500};

// A provider whose extension runs already, and its context.
class Asker {
public:
    explicit Asker(std::size_t answersAhead = BadgeProvider::Limits{}.answersAhead)
        : context_(g_main_context_new()),
          provider_(EXTENSION_BUNDLE, context_, BadgeProvider::Limits{answersAhead, kVisit}) {
        ask(cachedFolder().paths().front());
        runUntilAnswered();
        endVisit();
    }
    ~Asker() { g_main_context_unref(context_); }
    Asker(const Asker&) = delete;
    Asker& operator=(const Asker&) = delete;

    void ask(const std::string& path) {
        provider_.ask(path, [](const std::string& emblem) {
            if (emblem != "emblem-pelloray-green") {
                std::fprintf(stderr, "answered \"%s\", not green\n", emblem.c_str());
                std::exit(1);
            }
        });
    }
    void runUntilAnswered() {
        while (provider_.waiting() > 0) g_main_context_iteration(context_, TRUE);
    }
    // The next question in the folder starts a new visit.
    static void endVisit() { std::this_thread::sleep_for(kVisit * 2); }
    BadgeProvider& provider() { return provider_; }

private:
    GMainContext* context_;
    BadgeProvider provider_;
};

void theBrowsersWay(benchmark::State& state) {
    Asker asker;
    std::size_t inHand = 0;
    for (auto _ : state) {
        for (const auto& path : cachedFolder().paths()) {
            if (const auto emblem = asker.provider().answerInHand(path)) {
                if (*emblem != "emblem-pelloray-green") std::abort();
                ++inHand;
                continue;
            }
            asker.ask(path);
            asker.runUntilAnswered();
        }
        state.PauseTiming();
        Asker::endVisit();
        state.ResumeTiming();
    }
    state.counters["inHand"] = benchmark::Counter(static_cast<double>(inHand), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBundles));
}
BENCHMARK(theBrowsersWay)->Unit(benchmark::kMillisecond)->Iterations(3);

// Nothing asked ahead: each question waits for its answer, as every one
// did before the provider asked ahead.
void eachWaitingForItsAnswer(benchmark::State& state) {
    Asker asker(0);
    for (auto _ : state) {
        for (const auto& path : cachedFolder().paths()) {
            asker.ask(path);
            asker.runUntilAnswered();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBundles));
}
BENCHMARK(eachWaitingForItsAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

void allAtOnce(benchmark::State& state) {
    Asker asker;
    for (auto _ : state) {
        for (const auto& path : cachedFolder().paths()) asker.ask(path);
        asker.runUntilAnswered();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBundles));
}
BENCHMARK(allAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the browser's main thread pays for each answer in hand: reading the
// status its bundle is fingerprinted by.
void fingerprintOfABundle(benchmark::State& state) {
    const auto& path = cachedFolder().paths().front();
    for (auto _ : state) benchmark::DoNotOptimize(pelloray::nautilus::fingerprintOf(path));
}
BENCHMARK(fingerprintOfABundle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
