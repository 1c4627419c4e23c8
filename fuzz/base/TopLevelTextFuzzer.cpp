// Fuzzes the one-pass top-level text against the full reading of the
// document into values: both must find the same text under the key, or both
// none. Start from the property-list seeds, for example:
//   build/fuzz/base_top_level_text_fuzzer -max_total_time=300 -max_len=4096 work-corpus
//   fuzz/foundation/corpus/propertylist
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/base/PropertyListScreen.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::span<const std::uint8_t> document(bytes, size);
    auto screened = ns::plistscreen::topLevelText(document, "CFBundleExecutable");
    const auto dictionary = ns::cast<ns::Dictionary>(ns::PropertyListSerialization::propertyListWithData(
        ns::Data::withBytes(bytes, size), ns::PropertyListMutability::Immutable, nullptr, nullptr));
    const auto text = dictionary ? dictionary->objectForKeyAs<ns::String>(u"CFBundleExecutable") : nullptr;
    if (static_cast<bool>(screened) != static_cast<bool>(text)) std::abort();
    if (text && ns::utf8(text) != *screened) std::abort();
    return 0;
}
