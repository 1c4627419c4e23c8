// The cost of split() and replaced() on large texts, the two string
// extensions that callers run over whole files and bodies. Yardsticks in the
// same run: the platform stand-in's own componentsSeparatedByString and
// replaceOccurrencesOfString, and the standard library's search finding the
// same occurrences without building anything, which shows what the pieces
// themselves cost.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/String.hpp"

namespace {

using namespace ns;

constexpr std::size_t kLength = std::size_t{8} << 20;  // UTF-16 units, 16 MiB

// Comma-separated records of lower-case words, one record a line, from a
// fixed seed so that every run measures the same text.
Ref<String> records() {
    static const Ref<String> text = [] {
        std::u16string units;
        units.reserve(kLength + 64);
        std::uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
        while (units.size() < kLength) {
            for (int field = 0; field < 8; ++field) {
                const std::size_t letters = 2 + (next() >> 28);
                for (std::size_t i = 0; i < letters; ++i)
                    units.push_back(static_cast<char16_t>(u'a' + (next() >> 27) % 26));
                units.push_back(field == 7 ? u'\n' : u',');
            }
        }
        return String::withUnits(std::move(units));
    }();
    return text;
}

void setProcessed(benchmark::State& state, const Ref<String>& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text->length() * sizeof(char16_t)));
}

// Separators: every field, every line, a rare two-unit one and one that
// never occurs (a pure scan).
const char16_t* const kSeparators[] = {u",", u"\n", u"qz", u"#"};

void separatorLabel(benchmark::State& state) {
    static const char* const kLabels[] = {"comma", "line feed", "rare 'qz'", "absent '#'"};
    state.SetLabel(kLabels[state.range(0)]);
}

void basaltSplit(benchmark::State& state) {
    const auto text = records();
    const auto separator = String::withUnits(kSeparators[state.range(0)]);
    std::size_t pieces = 0;
    for (auto _ : state) pieces = basalt::split(text, separator)->count();
    state.counters["pieces"] = static_cast<double>(pieces);
    separatorLabel(state);
    setProcessed(state, text);
}
BENCHMARK(basaltSplit)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void platformComponentsSeparatedByString(benchmark::State& state) {
    const auto text = records();
    const std::u16string_view separator = kSeparators[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(text->componentsSeparatedByString(separator));
    separatorLabel(state);
    setProcessed(state, text);
}
BENCHMARK(platformComponentsSeparatedByString)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// std::u16string_view::find over the same occurrences, building nothing.
void bareScan(benchmark::State& state) {
    const auto text = records();
    const std::u16string_view units = text->view(), separator = kSeparators[state.range(0)];
    for (auto _ : state) {
        std::size_t pieces = 1, start = 0;
        for (auto at = units.find(separator); at != std::u16string_view::npos; at = units.find(separator, start)) {
            start = at + separator.size();
            ++pieces;
        }
        benchmark::DoNotOptimize(pieces);
    }
    separatorLabel(state);
    setProcessed(state, text);
}
BENCHMARK(bareScan)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

struct Replacement {
    const char* label;
    const char16_t* search;
    const char16_t* replacement;
};

// Same length, shrinking, growing, rare and absent.
const Replacement kReplacements[] = {
    {"',' by ';'", u",", u";"},          {"',' removed", u",", u""},   {"'\\n' by \"\\r\\n\"", u"\n", u"\r\n"},
    {"rare 'qz' by 'QZ'", u"qz", u"QZ"}, {"absent '#'", u"#", u"%23"},
};

void basaltReplaced(benchmark::State& state) {
    const auto text = records();
    const auto& r = kReplacements[state.range(0)];
    const auto search = String::withUnits(r.search), replacement = String::withUnits(r.replacement);
    for (auto _ : state) benchmark::DoNotOptimize(basalt::replaced(text, search, replacement));
    state.SetLabel(r.label);
    setProcessed(state, text);
}
BENCHMARK(basaltReplaced)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The changeable string's in-place replacement, which needs a copy first to
// leave the input as it was; the copy is timed too, as a caller would pay it.
void platformReplaceOccurrences(benchmark::State& state) {
    const auto text = records();
    const auto& r = kReplacements[state.range(0)];
    for (auto _ : state) {
        auto copy = MutableString::withString(text->view());
        benchmark::DoNotOptimize(copy->replaceOccurrencesOfString(r.search, r.replacement, {0, copy->length()}));
    }
    state.SetLabel(r.label);
    setProcessed(state, text);
}
BENCHMARK(platformReplaceOccurrences)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
