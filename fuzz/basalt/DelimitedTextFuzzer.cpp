// Fuzzes the delimited-text reader: the first byte picks the delimiter, the
// rest is the text, as UTF-16 units in machine order (so unpaired surrogates
// and every line end are reached). Reading must end, every row must hold a
// field, and the fields together can never be longer than the text, since
// they only take its units (a doubled quote gives one). For example:
//   build/fuzz/basalt_delimited_text_fuzzer -max_total_time=300 work-corpus fuzz/basalt/corpus/delimited
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Basalt/Foundation+Halvern/StringDelimitedText.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/String.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr char16_t kDelimiters[] = {u',', u';', u'\t', u' ', u'"', u'\n', u'|', 0x2028};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const char16_t delimiter = kDelimiters[bytes[0] % std::size(kDelimiters)];
    std::u16string units((size - 1) / 2, u'\0');
    std::memcpy(units.data(), bytes + 1, units.size() * sizeof(char16_t));
    const auto rows = basalt::parsedDSVWithDelimiter(ns::String::withUnits(std::move(units)),
                                                     ns::String::withUnits(std::u16string_view(&delimiter, 1)));
    require(rows != nullptr);
    std::size_t fieldUnits = 0;
    for (const auto& row : *rows) {
        const auto fields = ns::cast<ns::Array>(row);
        require(fields && !fields->isEmpty());
        for (const auto& field : *fields) fieldUnits += ns::cast<ns::String>(field)->length();
    }
    require(fieldUnits <= (size - 1) / 2);
    return 0;
}
