// Boxed plain values: rectangles, points, sizes, ranges and pointers.
#pragma once

#include <variant>

#include "platform/foundation/Geometry.hpp"
#include "platform/foundation/Object.hpp"
#include "platform/foundation/Range.hpp"

namespace ns {

class Value final : public Object {
public:
    using Content = std::variant<Rect, Point, Size, Range, const void*>;

    Value(Passkey<Value>, Content content) : content_(content) {}

    static Ref<Value> valueWithRect(Rect rect);
    static Ref<Value> valueWithPoint(Point point);
    static Ref<Value> valueWithSize(Size size);
    static Ref<Value> valueWithRange(Range range);
    static Ref<Value> valueWithPointer(const void* pointer);

    // The boxed value, or a zero value when another kind is boxed.
    Rect rectValue() const;
    Point pointValue() const;
    Size sizeValue() const;
    Range rangeValue() const;
    const void* pointerValue() const;
    const Content& content() const noexcept { return content_; }

    std::string_view className() const override;
    // "NSRect: {{0, 0}, {10, 20}}" and the like.
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

private:
    Content content_;
};

}  // namespace ns
