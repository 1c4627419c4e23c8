// JSON through nlohmann-json: reading by its event parser straight into our
// values, writing through its document type and serializer.
#include "platform/foundation/JSONSerialization.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/JSONScreen.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kWriteOperation = "*** +[NSJSONSerialization dataWithJSONObject:options:error:]: ";

void setError(Ref<Error>* error, long code, std::string_view description) {
    if (error) *error = Error::errorWithDescription(NSCocoaErrorDomain, code, String::withUTF8Lossy(description));
}

// Builds the value of a JSON text from the parser's events, one open
// container per level on an explicit stack.
class ValueBuilder {
public:
    explicit ValueBuilder(unsigned options) : options_(options) {}

    Ref<Object> result() const { return result_; }
    const std::string& failure() const { return failure_; }

    // The parser's event interface, named as the parser calls it.
    // NOLINTBEGIN(readability-identifier-naming)
    bool null() { return add(Null::null()); }
    bool boolean(bool value) { return add(Number::numberWithBool(value)); }
    bool number_integer(std::int64_t value) { return add(Number::numberWithInteger(value)); }
    bool number_unsigned(std::uint64_t value) {
        return add(value <= static_cast<std::uint64_t>(INT64_MAX)
                       ? Number::numberWithInteger(static_cast<std::int64_t>(value))
                       : Number::numberWithUnsignedInteger(value));
    }
    bool number_float(double value, const std::string&) { return add(Number::numberWithDouble(value)); }
    bool string(std::string& text) {
        auto value = makeText(text);
        return value && add(std::move(value));
    }
    bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return open(true); }
    bool key(std::string& text) {
        open_.back().key = makeText(text);
        return open_.back().key != nullptr;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) {
        return fail(exception.what());
    }
    // NOLINTEND(readability-identifier-naming)

private:
    struct Container {
        bool isObject;
        Array::Storage members;
        Dictionary::Storage entries;
        Ref<String> key;
    };

    bool fail(std::string_view why) {
        if (failure_.empty()) failure_ = why;
        return false;
    }

    Ref<String> makeText(const std::string& utf8) {
        auto units = unicode::decodeUTF8(utf8);
        if (!units) {
            fail("a text is not UTF-8");
            return nullptr;
        }
        if (options_ & NSJSONReadingMutableLeaves) return MutableString::withString(*units);
        return String::withUnits(std::move(*units));
    }

    bool open(bool isObject) {
        if (open_.size() >= kMaximumJSONDepth) return fail("containers nested too deep");
        open_.push_back({isObject, {}, {}, nullptr});
        return true;
    }

    bool close() {
        Container container = std::move(open_.back());
        open_.pop_back();
        const bool changeable = options_ & NSJSONReadingMutableContainers;
        Ref<Object> value;
        if (container.isObject) {
            // Built in place: a copy of a changeable dictionary would hash
            // every key again.
            if (changeable)
                value = MutableDictionary::withStorage(std::move(container.entries));
            else
                value = Dictionary::withStorage(std::move(container.entries));
        } else if (changeable) {
            auto list = MutableArray::array();
            for (auto& member : container.members) list->addObject(std::move(member));
            value = std::move(list);
        } else {
            value = Array::withObjects(std::move(container.members));
        }
        return add(std::move(value), true);
    }

    bool add(Ref<Object> value, bool isContainer = false) {
        if (open_.empty()) {
            if (!isContainer && !(options_ & NSJSONReadingFragmentsAllowed))
                return fail("JSON text did not start with array or object and option to allow fragments not set.");
            result_ = std::move(value);
            return true;
        }
        auto& container = open_.back();
        if (container.isObject)
            container.entries.insert_or_assign(std::move(container.key), std::move(value));  // the last of equal keys
        else
            container.members.push_back(std::move(value));
        return true;
    }

    unsigned options_;
    std::vector<Container> open_;
    Ref<Object> result_;
    std::string failure_;
};

bool isContainer(const Object& object) {
    return dynamic_cast<const Array*>(&object) || dynamic_cast<const Dictionary*>(&object);
}

[[noreturn]] void raiseWrite(std::string_view why) {
    Exception::raise(NSInvalidArgumentException, std::string(kWriteOperation) + std::string(why));
}

Json numberToJSON(const Number& number) {
    switch (number.kind()) {
        case Number::Kind::Boolean: return number.boolValue();
        case Number::Kind::Signed: return number.integerValue();
        case Number::Kind::Unsigned: return number.unsignedIntegerValue();
        case Number::Kind::Double: break;
    }
    const double value = number.doubleValue();
    if (std::isnan(value)) raiseWrite("Invalid number value (NaN) in JSON write");
    if (std::isinf(value)) raiseWrite("Invalid number value (infinity) in JSON write");
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    if (value == std::trunc(value) && std::fabs(value) < kTwoToThe63) return static_cast<std::int64_t>(value);
    return value;
}

bool tooDeep(std::size_t depth, std::string& why) {
    if (depth < kMaximumJSONDepth) return false;
    why = "containers nested too deep";
    return true;
}

// The document for object; false (with why set) for what JSON cannot carry
// without raising: a text with no UTF-8 form, or nesting too deep. depth
// counts the containers around object.
bool toJSON(const Object& object, std::size_t depth, Json& out, std::string& why) {
    if (const auto* text = dynamic_cast<const String*>(&object)) {
        if (!unicode::isWellFormed(text->view())) {
            why = "a text holds an unpaired surrogate and has no UTF-8 form";
            return false;
        }
        out = unicode::encodeUTF8(text->view());
    } else if (const auto* number = dynamic_cast<const Number*>(&object)) {
        out = numberToJSON(*number);
    } else if (const auto* list = dynamic_cast<const Array*>(&object)) {
        if (tooDeep(depth, why)) return false;
        out = Json::array();
        auto& members = out.get_ref<Json::array_t&>();
        members.resize(list->count());
        for (std::size_t i = 0; i < list->count(); ++i)
            if (!toJSON(*list->objects()[i], depth + 1, members[i], why)) return false;
    } else if (const auto* map = dynamic_cast<const Dictionary*>(&object)) {
        if (tooDeep(depth, why)) return false;
        out = Json::object();
        for (const auto& [key, value] : map->entries()) {
            const auto* name = dynamic_cast<const String*>(key.get());
            if (!name) raiseWrite("Invalid (non-string) key in JSON dictionary");
            Json entry;
            if (!toJSON(*name, depth, entry, why) || !toJSON(*value, depth + 1, out[entry.get<std::string>()], why))
                return false;
        }
    } else if (dynamic_cast<const Null*>(&object)) {
        out = nullptr;
    } else {
        raiseWrite("Invalid type in JSON write (" + std::string(object.className()) + ")");
    }
    return true;
}

// Every "/" escaped as "\/", as the platform's writer escapes it; a "/" can
// only stand inside a string of the dump.
std::string withEscapedSlashes(std::string text) {
    std::size_t slash = text.find('/');
    if (slash == std::string::npos) return text;
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    std::size_t from = 0;
    for (; slash != std::string::npos; slash = text.find('/', from)) {
        escaped.append(text, from, slash - from).append("\\/");
        from = slash + 1;
    }
    return escaped.append(text, from, std::string::npos);
}

}  // namespace

Ref<Object> JSONSerialization::JSONObjectWithData(const Ref<Data>& data, unsigned options, Ref<Error>* error) {
    if (!data)
        Exception::raise(NSInvalidArgumentException,
                         "+[NSJSONSerialization JSONObjectWithData:options:error:]: data parameter is nil");
    std::string_view text = data->view();
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (const auto screened = screenJSON(text); !screened) {
        setError(error, NSPropertyListReadCorruptError, screened.reason());
        return nullptr;
    }
    ValueBuilder builder(options);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    if (!parsed || !builder.result()) {
        setError(error, NSPropertyListReadCorruptError, builder.failure().empty() ? "No value." : builder.failure());
        return nullptr;
    }
    return builder.result();
}

Ref<Data> JSONSerialization::dataWithJSONObject(const Ref<Object>& object, unsigned options, Ref<Error>* error) {
    if (!object) raiseWrite("value parameter is nil");
    if (!(options & NSJSONWritingFragmentsAllowed) && !isContainer(*object))
        raiseWrite("Invalid top-level type in JSON write");
    Json document;
    std::string why;
    if (!toJSON(*object, 0, document, why)) {
        setError(error, NSPropertyListWriteInvalidError, why);
        return nullptr;
    }
    std::string text = document.dump();
    if (!(options & NSJSONWritingWithoutEscapingSlashes)) text = withEscapedSlashes(std::move(text));
    return Data::withString(text);
}

bool JSONSerialization::isValidJSONObject(const Ref<Object>& object) {
    if (!isContainer(*object)) return false;
    try {
        Json document;
        std::string why;
        toJSON(*object, 0, document, why);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace ns
