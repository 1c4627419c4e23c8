// stringByReplacingMultipleStrings with 100 keys over 16 MiB of text,
// against the yardstick of the same 100 replacements made one after the
// other with replaced() (which lets one replacement's output be taken up by
// the next, so it does less work: one pass per key instead of the mark, the
// resolve and the confirming pass).
#include <malloc.h>

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace {

using namespace ns;

constexpr std::size_t kLength = std::size_t{8} << 20;  // UTF-16 units, 16 MiB
constexpr int kKeys = 100;
constexpr int kVocabulary = 1000;

// Word number i of the vocabulary, "w" and three letters for its digits:
// all words are of one length and start with the only "w", so no word
// occurs inside another and the replacements never interact, whatever
// their order.
std::u16string word(int i) {
    return {u'w', static_cast<char16_t>(u'a' + i / 100), static_cast<char16_t>(u'a' + i / 10 % 10),
            static_cast<char16_t>(u'a' + i % 10)};
}

// Words of the vocabulary separated by blanks, from a fixed seed; one word
// in ten is one of the keys.
const Ref<String>& text() {
    static const Ref<String> words = [] {
        std::u16string units;
        units.reserve(kLength + 16);
        std::uint32_t seed = 2024;
        auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
        while (units.size() < kLength) {
            units += word(static_cast<int>((next() >> 8) % kVocabulary));
            units.push_back(u' ');
        }
        return String::withUnits(std::move(units));
    }();
    return words;
}

struct Pair {
    Ref<String> key, value;
};

// The first 100 words, each replaced by a longer form.
const std::vector<Pair>& pairs() {
    static const std::vector<Pair> all = [] {
        std::vector<Pair> list;
        for (int i = 0; i < kKeys; ++i) {
            const auto key = word(i);
            list.push_back({String::withUnits(key), String::withUnits(u"KEY-" + key)});
        }
        return list;
    }();
    return all;
}

void setProcessed(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text()->length() * sizeof(char16_t)));
}

void multipleStrings(benchmark::State& state) {
    const auto table = MutableDictionary::dictionary();
    for (const auto& pair : pairs()) table->setObject(pair.value, pair.key);
    for (auto _ : state) benchmark::DoNotOptimize(basalt::stringByReplacingMultipleStrings(text(), table));
    setProcessed(state);
}
BENCHMARK(multipleStrings)->Unit(benchmark::kMillisecond);

void sequentialReplaced(benchmark::State& state) {
    for (auto _ : state) {
        auto result = text();
        for (const auto& pair : pairs()) result = basalt::replaced(result, pair.key, pair.value);
        benchmark::DoNotOptimize(result);
    }
    setProcessed(state);
}
BENCHMARK(sequentialReplaced)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Texts of 16 MiB are above the C library's threshold for taking memory
    // from the system afresh, and each fresh block costs its page faults.
    // Whether freed blocks are reused instead depends on the library's
    // adaptive thresholds, and so on which benchmark ran first; fixed
    // thresholds give both sides the reuse a long-running process settles
    // into.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
