// 100,000 badge requests answered from the store, sent through the channel
// to the extension's own process with kInFlight of them in flight, against
// the same requests made of the extension object in this process, one after
// the other. The program ends with the ratio of the two, timed in turn.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "bench/RatioReporter.hpp"
#include "extension/FinderSync.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/findersync/ExtensionHost.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/TemporaryFolder.hpp"

namespace {

constexpr std::size_t kRequests = 100'000;
// Enough that the round trips of the channel overlap.
constexpr std::size_t kInFlight = 256;

// One bundle whose verdict (green) is in the extension's store, which both
// sides read: this process makes the extension's bundle its main one.
class CachedBundle {
public:
    CachedBundle() {
        setenv("HOME", home_.path().c_str(), 1);
        ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8(EXTENSION_BUNDLE)));
        ns::UserDefaults::resetStandardUserDefaults();
        const auto bundle = apps_ / "Calculator.app";
        testing_support::writeFile(bundle / "Contents/Info.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                   "<key>CFBundleExecutable</key><string>Calculator</string></dict></plist>\n");
        testing_support::writeFile(bundle / "Contents/MacOS/Calculator", std::string(100000, 'x'));
        url_ = ns::URL::fileURLWithPath(ns::String::withUTF8(bundle.string()), true);
        basalt::setDefaultInt(pelloray::bundleVersionOf(url_).key, 3);
        ns::UserDefaults::standardUserDefaults()->synchronize();
    }

    // Saved while its home is still there.
    ~CachedBundle() { ns::UserDefaults::resetStandardUserDefaults(); }

    const ns::Ref<ns::URL>& url() const { return url_; }

private:
    testing_support::TemporaryFolder home_, apps_;
    ns::Ref<ns::URL> url_;
};

CachedBundle& cachedBundle() {
    static CachedBundle bundle;
    return bundle;
}

void requestInProcess(pelloray::FinderSync& extension, const ns::Ref<ns::URL>& url) {
    for (std::size_t i = 0; i < kRequests; ++i) extension.requestBadgeIdentifierForURL(url);
}

void requestThroughChannel(fi::ExtensionHost& host, const ns::Ref<ns::URL>& url) {
    std::size_t sent = 0;
    while (sent < kRequests || host.requestsInHand() > 0) {
        while (sent < kRequests && host.requestsInHand() < kInFlight) {
            host.requestBadge(url);
            ++sent;
        }
        if (!host.serve()) std::abort();
    }
}

class Sides {
public:
    Sides()
        : url_(cachedBundle().url()),
          extension_(std::make_shared<pelloray::FinderSync>(ns::String::withUTF8("/nonexistent/codesign"))) {
        fi::ExtensionHost::Events events;
        events.answered = [this](std::uint64_t, const ns::Ref<ns::URL>&, const ns::Ref<ns::String>& badge) {
            greens_ += badge && badge->view() == u"green";
        };
        auto host = fi::ExtensionHost::start(EXTENSION_BUNDLE, std::move(events));
        if (!host) {
            std::fprintf(stderr, "the extension does not start: %s\n", host.reason().c_str());
            std::exit(1);
        }
        host_ = std::move(*host);
    }

    void inProcess() { requestInProcess(*extension_, url_); }
    void throughChannel() {
        greens_ = 0;
        requestThroughChannel(*host_, url_);
        if (greens_ != kRequests) {
            std::fprintf(stderr, "%zu of %zu requests were answered green\n", greens_, kRequests);
            std::exit(1);
        }
    }

private:
    ns::Ref<ns::URL> url_;
    ns::Ref<pelloray::FinderSync> extension_;
    std::unique_ptr<fi::ExtensionHost> host_;
    std::size_t greens_ = 0;
};

Sides& sides() {
    static Sides instance;
    return instance;
}

void requestsInProcess(benchmark::State& state) {
    for (auto _ : state) sides().inProcess();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRequests));
}
BENCHMARK(requestsInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

void requestsThroughChannel(benchmark::State& state) {
    for (auto _ : state) sides().throughChannel();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRequests));
}
BENCHMARK(requestsThroughChannel)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both in turn, so that a machine whose load changes weighs on both alike.
void channelOverInProcess(benchmark::State& state) {
    std::chrono::steady_clock::duration inProcess{}, channel{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sides().inProcess();
        const auto middle = std::chrono::steady_clock::now();
        sides().throughChannel();
        channel += std::chrono::steady_clock::now() - middle;
        inProcess += middle - start;
    }
    state.counters["ratio"] = static_cast<double>(channel.count()) / static_cast<double>(inProcess.count());
}
BENCHMARK(channelOverInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::runReportingRatio(argc, argv,
                                            "100,000 cached requests through the channel / in one process, in turn");
}
