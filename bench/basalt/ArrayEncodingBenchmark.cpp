// The literal text and the JSON data of a list of 100,000 mixed values
// (texts, integers, reals, truth values, small lists and dictionaries),
// against the JSON library's own dump of the same data as a document.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Basalt/Foundation+Halvern/ArrayConversions.hpp"
#include "Basalt/Foundation+Halvern/ValueLiterals.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

namespace {

constexpr int kValues = 100'000;

// The same data as our values and as the JSON library's document.
struct MixedValues {
    ns::Ref<ns::Array> list;
    nlohmann::json document = nlohmann::json::array();
};

const MixedValues& mixedValues() {
    static const MixedValues values = [] {
        MixedValues made;
        ns::Array::Storage members;
        for (int i = 0; i < kValues; ++i) {
            const std::string text = "item/" + std::to_string(i);
            switch (i % 6) {
                case 0:
                    members.push_back(ns::String::withUTF8(text));
                    made.document.push_back(text);
                    break;
                case 1:
                    members.push_back(ns::Number::numberWithInteger(i * 7919));
                    made.document.push_back(i * 7919);
                    break;
                case 2:
                    members.push_back(ns::Number::numberWithDouble(i / 8.0));
                    made.document.push_back(i / 8.0);
                    break;
                case 3:
                    members.push_back(ns::Number::numberWithBool(i % 4 == 3));
                    made.document.push_back(i % 4 == 3);
                    break;
                case 4:
                    members.push_back(
                        ns::Array::withObjects({ns::Number::numberWithInteger(i), ns::String::withUTF8(text)}));
                    made.document.push_back(nlohmann::json::array({i, text}));
                    break;
                default:
                    members.push_back(
                        ns::Dictionary::withEntries({{ns::String::withUTF8("name"), ns::String::withUTF8(text)}}));
                    made.document.push_back({{"name", text}});
                    break;
            }
        }
        made.list = ns::Array::withObjects(std::move(members));
        return made;
    }();
    return values;
}

void literalStringOfMixedValues(benchmark::State& state) {
    const auto& list = mixedValues().list;
    for (auto _ : state) benchmark::DoNotOptimize(basalt::literalString(list));
}
BENCHMARK(literalStringOfMixedValues)->Unit(benchmark::kMillisecond);

void jsonDataOfMixedValues(benchmark::State& state) {
    const auto& list = mixedValues().list;
    for (auto _ : state) benchmark::DoNotOptimize(basalt::JSONData(list));
}
BENCHMARK(jsonDataOfMixedValues)->Unit(benchmark::kMillisecond);

void jsonLibraryDumpOfMixedValues(benchmark::State& state) {
    const auto& document = mixedValues().document;
    for (auto _ : state) benchmark::DoNotOptimize(document.dump());
}
BENCHMARK(jsonLibraryDumpOfMixedValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
