// The cost of a badge request answered from the store, against the bare
// work such a request cannot avoid, measured in the same run: stat the
// bundle, read and SHA-1 its Info.plist, find CFBundleExecutable in it,
// lstat the executable, and one store lookup. The program ends with the
// ratio of the two, timed in turn (the goal is at most 1.5). Baseline
// before the one-pass reading of the Info.plist: 166 us a request, 11.8
// times its bare work of 14 us.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "bench/RatioReporter.hpp"
#include "extension/FinderSync.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/foundation/CommonDigest.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/TemporaryFolder.hpp"

namespace {

// An Info.plist of the size real applications have (a few KiB).
std::string realisticInfoPlist() {
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleExecutable</key><string>Calculator</string>";
    for (int i = 0; i < 80; ++i)
        plist += "<key>Entry" + std::to_string(i) + "</key><string>value of entry " + std::to_string(i) + "</string>";
    return plist + "</dict></plist>\n";
}

// One bundle with its verdict stored, shared by both benchmarks.
class CachedBundle {
public:
    CachedBundle() {
        setenv("HOME", home_.path().c_str(), 1);
        ns::UserDefaults::resetStandardUserDefaults();
        bundle_ = apps_ / "Calculator.app";
        testing_support::writeFile(bundle_ / "Contents/Info.plist", realisticInfoPlist());
        testing_support::writeFile(bundle_ / "Contents/MacOS/Calculator", std::string(100000, 'x'));
        url_ = ns::URL::fileURLWithPath(ns::String::withUTF8Lossy(bundle_.string()));
        key_ = pelloray::bundleVersionOf(url_).key;
        basalt::setDefaultInt(key_, 3);
    }
    ~CachedBundle() { ns::UserDefaults::resetStandardUserDefaults(); }

    const std::filesystem::path& bundle() const { return bundle_; }
    const ns::Ref<ns::URL>& url() const { return url_; }
    const ns::Ref<ns::String>& key() const { return key_; }

private:
    testing_support::TemporaryFolder home_, apps_;
    std::filesystem::path bundle_;
    ns::Ref<ns::URL> url_;
    ns::Ref<ns::String> key_;
};

CachedBundle& cachedBundle() {
    static CachedBundle bundle;
    return bundle;
}

// The same steps with nothing around them: plain system calls, one digest,
// a substring search for the executable's name, the store's own lookup.
class BareWork {
public:
    explicit BareWork(const CachedBundle& bundle)
        : folder_(bundle.bundle().string()),
          info_(folder_ + "/Contents/Info.plist"),
          executableFolder_(folder_ + "/Contents/MacOS/"),
          defaults_(ns::UserDefaults::standardUserDefaults()),
          key_(bundle.key()->view()) {}

    void operator()() {
        struct stat status {};
        benchmark::DoNotOptimize(::stat(folder_.c_str(), &status));
        const int descriptor = ::open(info_.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t length = ::read(descriptor, buffer_, sizeof buffer_);
        ::close(descriptor);
        unsigned char digest[CC_SHA1_DIGEST_LENGTH];
        CC_SHA1(buffer_, static_cast<std::size_t>(length), digest);
        benchmark::DoNotOptimize(digest);
        const std::string_view text(buffer_, static_cast<std::size_t>(length));
        const auto entry = text.find("<key>CFBundleExecutable</key>");
        const auto start = text.find("<string>", entry) + 8;
        const auto name = text.substr(start, text.find("</string>", start) - start);
        benchmark::DoNotOptimize(::lstat((executableFolder_ + std::string(name)).c_str(), &status));
        benchmark::DoNotOptimize(defaults_->integerForKey(key_));
    }

private:
    std::string folder_, info_, executableFolder_;
    ns::Ref<ns::UserDefaults> defaults_;
    std::u16string key_;
    char buffer_[1 << 16];
};

ns::Ref<pelloray::FinderSync> makeExtension() {
    return std::make_shared<pelloray::FinderSync>(ns::String::withUTF8Lossy("/nonexistent/codesign"));
}

void BM_CachedBadgeRequest(benchmark::State& state) {
    const auto& bundle = cachedBundle();
    const auto extension = makeExtension();
    for (auto _ : state) extension->requestBadgeIdentifierForURL(bundle.url());
}
BENCHMARK(BM_CachedBadgeRequest);

void BM_BareWork(benchmark::State& state) {
    auto bare = std::make_unique<BareWork>(cachedBundle());
    for (auto _ : state) (*bare)();
}
BENCHMARK(BM_BareWork);

// Both in turn, timed one by one, so that a machine whose load changes
// during the run weighs on both alike: the ratio of their totals.
void BM_RequestOverBareWork(benchmark::State& state) {
    const auto& bundle = cachedBundle();
    const auto extension = makeExtension();
    auto bare = std::make_unique<BareWork>(bundle);
    std::chrono::steady_clock::duration requests{}, bareWork{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        extension->requestBadgeIdentifierForURL(bundle.url());
        const auto middle = std::chrono::steady_clock::now();
        (*bare)();
        const auto end = std::chrono::steady_clock::now();
        requests += middle - start;
        bareWork += end - middle;
    }
    state.counters["ratio"] = static_cast<double>(requests.count()) / static_cast<double>(bareWork.count());
}
BENCHMARK(BM_RequestOverBareWork);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::runReportingRatio(argc, argv, "cached badge request / bare work, in turn",
                                            " (goal: at most 1.5)");
}
