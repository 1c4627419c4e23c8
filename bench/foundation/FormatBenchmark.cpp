// The cost of formatted text in the shapes the library builds most: paths,
// keys and log lines from "%@" and integers, plus hexadecimal and floating
// conversions, with snprintf of a similar line as a yardstick.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "platform/foundation/Format.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

namespace {

using namespace ns;

void literalOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(stringWithFormat("Error: JSON read fails! no input at all"));
}
BENCHMARK(literalOnly);

void bundlePath(benchmark::State& state) {
    const auto folder = u"/Applications/Utilities"_s;
    const auto entry = u"Activity Monitor.app"_s;
    const auto name = u"Activity Monitor"_s;
    for (auto _ : state) benchmark::DoNotOptimize(stringWithFormat("%@/%@/%@", folder, entry, name));
}
BENCHMARK(bundlePath);

// The same path with a UTF-16 format, which needs no decoding.
void bundlePathUTF16Format(benchmark::State& state) {
    const auto folder = u"/Applications/Utilities"_s;
    const auto entry = u"Activity Monitor.app"_s;
    const auto name = u"Activity Monitor"_s;
    for (auto _ : state) benchmark::DoNotOptimize(stringWithFormat(u"%@/%@/%@", folder, entry, name));
}
BENCHMARK(bundlePathUTF16Format);

void logLine(benchmark::State& state) {
    const auto date = u"2024-05-01 13:45:10.123"_s;
    const auto host = u"workstation"_s;
    const auto process = u"PellorayExt"_s;
    const auto level = u"Error"_s;
    const auto message = u"Error: JSON read fails! input (null) dict (null) err (null)"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            stringWithFormat("%@ %@  %@[%i] <%@>: %@\n", date, host, process, 4242, level, message));
}
BENCHMARK(logLine);

void numberDescriptions(benchmark::State& state) {
    const auto count = Number::numberWithInteger(1234567);
    const auto ratio = Number::numberWithDouble(0.75);
    for (auto _ : state) benchmark::DoNotOptimize(stringWithFormat("@(%@) of @(%@)", count, ratio));
}
BENCHMARK(numberDescriptions);

void hexBytes(benchmark::State& state) {
    const unsigned char digest[] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04};
    for (auto _ : state)
        benchmark::DoNotOptimize(stringWithFormat("%02x%02x%02x%02x%02x%02x%02x%02x", digest[0], digest[1], digest[2],
                                                  digest[3], digest[4], digest[5], digest[6], digest[7]));
}
BENCHMARK(hexBytes);

void floating(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(stringWithFormat("%.2f s, %g%%", 12.3456, 99.5));
}
BENCHMARK(floating);

void positional(benchmark::State& state) {
    const auto name = u"Pelloray"_s;
    for (auto _ : state) benchmark::DoNotOptimize(stringWithFormat("%2$@ needs %1$d more", 3, name));
}
BENCHMARK(positional);

// C's own formatting of the log line into UTF-8, for scale.
void snprintfLogLine(benchmark::State& state) {
    char buffer[256];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%s %s  %s[%i] <%s>: %s\n", "2024-05-01 13:45:10.123", "workstation",
                      "PellorayExt", 4242, "Error", "Error: JSON read fails! input (null) dict (null) err (null)");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(snprintfLogLine);

}  // namespace

BENCHMARK_MAIN();
