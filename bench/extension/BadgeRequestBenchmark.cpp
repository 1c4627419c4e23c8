// The cost of a badge request answered from the store: forming the verdict
// key (read and parse the Info.plist, SHA-1 it, size the executable) and
// reading the record.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "extension/FinderSync.hpp"
#include "extension/VerdictKey.hpp"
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

void BM_CachedBadgeRequest(benchmark::State& state) {
    testing_support::TemporaryFolder home, apps;
    setenv("HOME", home.path().c_str(), 1);
    ns::UserDefaults::resetStandardUserDefaults();
    const auto bundle = apps / "Calculator.app";
    testing_support::writeFile(bundle / "Contents/Info.plist", realisticInfoPlist());
    testing_support::writeFile(bundle / "Contents/MacOS/Calculator", std::string(100000, 'x'));
    const auto url = ns::URL::fileURLWithPath(ns::String::withUTF8Lossy(bundle.string()));
    basalt::setDefaultInt(verdictKeyForApp(url), 3);
    const auto extension = std::make_shared<FinderSync>(ns::String::withUTF8Lossy("/nonexistent/codesign"));

    for (auto _ : state) extension->requestBadgeIdentifierForURL(url);
    ns::UserDefaults::resetStandardUserDefaults();
}
BENCHMARK(BM_CachedBadgeRequest);

}  // namespace

BENCHMARK_MAIN();
