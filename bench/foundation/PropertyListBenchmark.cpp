// Writing and reading a binary property list of n preference-like entries (a
// key and a text of about 50 characters each): our writer and reader, and
// libplist's beside them on the same data. The complexity fit shows how each
// grows with n.
#include <string>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"

namespace {

std::string key(std::int64_t i) { return "basalt_key_" + std::to_string(i); }
std::string text(std::int64_t i) { return "date: 2024-05-01 13:45:10 +0000 message: entry " + std::to_string(i); }

ns::Ref<ns::Dictionary> entries(std::int64_t count) {
    auto entries = ns::MutableDictionary::dictionary();
    for (std::int64_t i = 0; i < count; ++i)
        entries->setObject(ns::String::withUTF8(text(i)), ns::String::withUTF8(key(i))->view());
    return entries;
}

void ourBinaryWriter(benchmark::State& state) {
    const auto entries = ::entries(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ns::PropertyListSerialization::dataWithPropertyList(entries, ns::PropertyListFormat::Binary, nullptr));
    state.SetComplexityN(state.range(0));
}

void libplistBinaryWriter(benchmark::State& state) {
    plist_t entries = plist_new_dict();
    for (std::int64_t i = 0; i < state.range(0); ++i)
        plist_dict_set_item(entries, key(i).c_str(), plist_new_string(text(i).c_str()));
    for (auto _ : state) {
        char* bytes = nullptr;
        std::uint32_t length = 0;
        plist_to_bin(entries, &bytes, &length);
        benchmark::DoNotOptimize(bytes);
        plist_to_bin_free(bytes);
    }
    plist_free(entries);
    state.SetComplexityN(state.range(0));
}

void ourBinaryReader(benchmark::State& state) {
    const auto document = ns::PropertyListSerialization::dataWithPropertyList(entries(state.range(0)),
                                                                              ns::PropertyListFormat::Binary, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(ns::PropertyListSerialization::propertyListWithData(
            document, ns::PropertyListMutability::Immutable, nullptr, nullptr));
    state.SetComplexityN(state.range(0));
}

void libplistBinaryReader(benchmark::State& state) {
    const auto document = ns::PropertyListSerialization::dataWithPropertyList(entries(state.range(0)),
                                                                              ns::PropertyListFormat::Binary, nullptr);
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(document->bytes()), static_cast<std::uint32_t>(document->length()),
                       &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(ourBinaryReader)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(libplistBinaryReader)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(ourBinaryWriter)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(libplistBinaryWriter)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
