// Boxed plain values and their platform-style descriptions.
#include "platform/foundation/Value.hpp"

#include <cstdio>
#include <functional>

#include "platform/foundation/DecimalText.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

template <class T>
T valueOr(const Value::Content& content) {
    const auto* value = std::get_if<T>(&content);
    return value ? *value : T{};
}

}  // namespace

Ref<Value> Value::valueWithRect(Rect rect) { return std::make_shared<Value>(Passkey<Value>(), rect); }
Ref<Value> Value::valueWithPoint(Point point) { return std::make_shared<Value>(Passkey<Value>(), point); }
Ref<Value> Value::valueWithSize(Size size) { return std::make_shared<Value>(Passkey<Value>(), size); }
Ref<Value> Value::valueWithRange(Range range) { return std::make_shared<Value>(Passkey<Value>(), range); }
Ref<Value> Value::valueWithPointer(const void* pointer) { return std::make_shared<Value>(Passkey<Value>(), pointer); }

Rect Value::rectValue() const { return valueOr<Rect>(content_); }
Point Value::pointValue() const { return valueOr<Point>(content_); }
Size Value::sizeValue() const { return valueOr<Size>(content_); }
Range Value::rangeValue() const { return valueOr<Range>(content_); }
const void* Value::pointerValue() const { return valueOr<const void*>(content_); }

std::string_view Value::className() const { return "NSValue"; }

Ref<String> Value::description() const {
    struct Describe {
        std::string operator()(const Rect& r) const {
            return "NSRect: {{" + shortestDecimalText(r.origin.x) + ", " + shortestDecimalText(r.origin.y) + "}, {" +
                   shortestDecimalText(r.size.width) + ", " + shortestDecimalText(r.size.height) + "}}";
        }
        std::string operator()(const Point& p) const {
            return "NSPoint: {" + shortestDecimalText(p.x) + ", " + shortestDecimalText(p.y) + "}";
        }
        std::string operator()(const Size& s) const {
            return "NSSize: {" + shortestDecimalText(s.width) + ", " + shortestDecimalText(s.height) + "}";
        }
        std::string operator()(const Range& r) const {
            return "NSRange: {" + std::to_string(r.location) + ", " + std::to_string(r.length) + "}";
        }
        std::string operator()(const void* p) const {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "<%p>", p);
            return buffer;
        }
    };
    return String::withUTF8Lossy(std::visit(Describe{}, content_));
}

bool Value::isEqual(const Object& other) const {
    const auto* value = dynamic_cast<const Value*>(&other);
    return value && value->content_ == content_;
}

std::size_t Value::hash() const { return content_.index(); }

}  // namespace ns
