// Short spellings of the lists and numbers the list tests are made of.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Number.hpp"

namespace list_values {

inline ns::Ref<ns::Array> list(std::initializer_list<ns::Ref<ns::Object>> members) {
    return ns::Array::withObjects(members);
}

inline ns::Ref<ns::Number> number(std::int64_t value) { return ns::Number::numberWithInteger(value); }

}  // namespace list_values
