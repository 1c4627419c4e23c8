// Fuzzes the JSON reader with arbitrary bytes. Whatever it reads must write
// as JSON and read back as an equal value; whatever it refuses must come
// with an error. Run with the seed documents in corpus/json, for example:
//   build/fuzz/foundation_json_fuzzer -max_total_time=300 work-corpus fuzz/foundation/corpus/json
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONSerialization.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    ns::Ref<ns::Error> error;
    const auto value = ns::JSONSerialization::JSONObjectWithData(ns::Data::withBytes(bytes, size),
                                                                 ns::NSJSONReadingFragmentsAllowed, &error);
    require(static_cast<bool>(value) != static_cast<bool>(error));
    if (!value) return 0;
    const auto written = ns::JSONSerialization::dataWithJSONObject(value, ns::NSJSONWritingFragmentsAllowed, nullptr);
    require(written &&
            ns::isEqual(ns::JSONSerialization::JSONObjectWithData(written, ns::NSJSONReadingFragmentsAllowed, nullptr),
                        value));
    return 0;
}
