// Key paths read step by step, and the collection operators of lists and sets.
#include "platform/foundation/KeyValueCoding.hpp"

#include <cstdint>
#include <span>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

using Keys = std::span<const Ref<String>>;

bool isNothing(const Ref<Object>& value) { return !value || isKind<Null>(value); }

std::vector<Ref<Object>> membersOf(const Object& collection) {
    if (const auto* list = dynamic_cast<const Array*>(&collection)) return list->objects();
    const auto& members = dynamic_cast<const Set&>(collection).members();
    return {members.begin(), members.end()};
}

// A sum that stays exact while every term is an integer and fits, and turns
// to double precision otherwise.
class NumericSum {
public:
    // False when value is neither a number nor numeric text.
    bool add(const Ref<Object>& value) {
        if (isNothing(value)) return true;  // absent counts as 0
        if (const auto number = cast<Number>(value)) {
            const bool fitsSigned = number->kind() != Number::Kind::Unsigned || number->integerValue() >= 0;
            if (number->isIntegral() && fitsSigned)
                addInteger(number->integerValue());
            else
                addDouble(number->doubleValue());
            return true;
        }
        if (const auto text = cast<String>(value)) {
            addDouble(text->doubleValue());
            return true;
        }
        return false;
    }

    double asDouble() const { return real_ + static_cast<double>(integer_); }
    Ref<Number> total() const {
        return exact_ ? Number::numberWithInteger(integer_) : Number::numberWithDouble(asDouble());
    }

private:
    void addInteger(std::int64_t value) {
        std::int64_t sum = 0;
        if (exact_ && !__builtin_add_overflow(integer_, value, &sum)) {
            integer_ = sum;
            return;
        }
        addDouble(static_cast<double>(value));
    }
    void addDouble(double value) {
        exact_ = false;
        real_ += value;
    }

    bool exact_ = true;
    std::int64_t integer_ = 0;
    double real_ = 0;
};

[[noreturn]] void raiseOperator(const Object& collection, const String& operatorKey, std::string_view problem) {
    Exception::raise(NSInvalidArgumentException, "[<" + std::string(collection.className()) + "> valueForKeyPath:]: " +
                                                     std::string(problem) + " " + operatorKey.UTF8String());
}

// The member whose value is the least (or greatest), by compare; absent and
// null values are passed over.
Ref<Object> extreme(const std::vector<Ref<Object>>& values, ComparisonResult wanted) {
    Ref<Object> best;
    for (const auto& value : values) {
        if (isNothing(value)) continue;
        if (!best || value->compare(*best) == wanted) best = value;
    }
    return best;
}

Ref<Object> valueAlong(const Ref<Object>& object, Keys keys);

Ref<Object> applyCollectionOperator(const Object& collection, const String& operatorKey, Keys argumentPath) {
    const auto members = membersOf(collection);
    const auto name = operatorKey.view();
    if (name == u"@count") return Number::numberWithUnsignedInteger(members.size());

    std::vector<Ref<Object>> values;
    values.reserve(members.size());
    for (const auto& member : members) values.push_back(valueAlong(member, argumentPath));

    if (name == u"@sum" || name == u"@avg") {
        NumericSum sum;
        for (const auto& value : values)
            if (!sum.add(value)) raiseOperator(collection, operatorKey, "a member is not a number for");
        if (name == u"@sum") return sum.total();
        // Absent members count as 0 in the average too, as the platform does.
        return Number::numberWithDouble(values.empty() ? 0 : sum.asDouble() / static_cast<double>(values.size()));
    }
    if (name == u"@min") return extreme(values, ComparisonResult::Ascending);
    if (name == u"@max") return extreme(values, ComparisonResult::Descending);
    raiseOperator(collection, operatorKey, "no such collection operator as");
}

Ref<Object> valueAlong(const Ref<Object>& object, Keys keys) {
    Ref<Object> value = object;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!value) return nullptr;
        const auto& key = *keys[i];
        if (key.hasPrefix(u"@") && (isKind<Array>(value) || isKind<Set>(value)))
            return applyCollectionOperator(*value, key, keys.subspan(i + 1));
        if (key.view() == u"self" && !isKind<Dictionary>(value)) continue;  // every object is its own "self"
        value = value->valueForKey(key);
    }
    return value;
}

}  // namespace

KeyPath::KeyPath(std::u16string_view path) {
    std::size_t start = 0;
    while (true) {
        const auto dot = path.find(u'.', start);
        keys_.push_back(String::withUnits(path.substr(start, dot - start)));
        if (dot == std::u16string_view::npos) break;
        start = dot + 1;
    }
}

KeyPath KeyPath::appending(const KeyPath& other) const {
    KeyPath joined = *this;
    joined.keys_.insert(joined.keys_.end(), other.keys_.begin(), other.keys_.end());
    return joined;
}

std::u16string KeyPath::text() const {
    std::u16string out;
    for (const auto& key : keys_) {
        if (&key != &keys_.front()) out.push_back(u'.');
        out.append(key->view());
    }
    return out;
}

Ref<Object> valueForKeyPath(const Ref<Object>& object, const KeyPath& path) { return valueAlong(object, path.keys()); }

Ref<Object> valueForKeyPath(const Ref<Object>& object, std::u16string_view path) {
    return valueForKeyPath(object, KeyPath(path));
}

}  // namespace ns
