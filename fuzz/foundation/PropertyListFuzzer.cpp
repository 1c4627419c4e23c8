// Fuzzes the property-list reader with arbitrary bytes. Whatever it reads
// must write as binary and read back as a value that writes the very same
// bytes again (values are not compared directly: a NaN equals nothing, not
// even itself), and must write as XML that reads back (or be refused with an
// error); whatever it refuses must come with an error. Run with the seed
// documents in corpus/propertylist, for example:
//   build/fuzz/foundation_plist_fuzzer -max_total_time=300 -max_len=65536 work-corpus
//   fuzz/foundation/corpus/propertylist
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace {

ns::Ref<ns::Object> read(const ns::Ref<ns::Data>& data, ns::Ref<ns::Error>* error) {
    return ns::PropertyListSerialization::propertyListWithData(data, ns::PropertyListMutability::Immutable, nullptr,
                                                               error);
}

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    ns::Ref<ns::Error> error;
    const auto value = read(ns::Data::withBytes(bytes, size), &error);
    require(static_cast<bool>(value) != static_cast<bool>(error));
    if (!value) return 0;
    const auto binary =
        ns::PropertyListSerialization::dataWithPropertyList(value, ns::PropertyListFormat::Binary, nullptr);
    require(binary != nullptr);
    const auto again = ns::PropertyListSerialization::dataWithPropertyList(read(binary, nullptr),
                                                                           ns::PropertyListFormat::Binary, nullptr);
    require(again && ns::isEqual(again, binary));
    // XML keeps dates to the second, and only those of the years 1 to 9999,
    // so it must either refuse the value or give text that reads back.
    ns::Ref<ns::Error> refusal;
    const auto xml = ns::PropertyListSerialization::dataWithPropertyList(value, ns::PropertyListFormat::XML, &refusal);
    require(xml ? static_cast<bool>(read(xml, nullptr)) : refusal->code() == ns::NSPropertyListWriteInvalidError);
    return 0;
}
