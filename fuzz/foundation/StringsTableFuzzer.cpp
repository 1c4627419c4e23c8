// Fuzzes the strings-table reader with arbitrary bytes. Whatever it reads
// must hold only texts, and must read back as an equal table when written
// out again as quoted entries in UTF-16 (which carries every code unit,
// unpaired surrogates included). Run with the seed tables in
// corpus/stringstable, for example:
//   build/fuzz/foundation_strings_fuzzer -max_total_time=300 work-corpus fuzz/foundation/corpus/stringstable
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/StringsTable.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void appendQuoted(std::u16string& out, std::u16string_view text) {
    out.push_back(u'"');
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') out.push_back(u'\\');
        out.push_back(c);
    }
    out.push_back(u'"');
}

ns::Ref<ns::Data> writtenAsUTF16(const ns::Dictionary& table) {
    std::u16string text;
    for (const auto& [key, value] : table.entries()) {
        const auto keyText = ns::cast<ns::String>(key), valueText = ns::cast<ns::String>(value);
        require(keyText && valueText);
        appendQuoted(text, keyText->view());
        text.append(u" = ");
        appendQuoted(text, valueText->view());
        text.append(u";\n");
    }
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return ns::Data::withString(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto table = ns::stringsTableWithData(ns::Data::withBytes(bytes, size));
    if (!table) return 0;
    require(ns::isEqual(ns::stringsTableWithData(writtenAsUTF16(*table)), table));
    return 0;
}
