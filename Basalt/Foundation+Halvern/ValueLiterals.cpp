// Literal texts of numbers, lists and dictionaries, members spelled by their
// own class's literal.
#include "Basalt/Foundation+Halvern/ValueLiterals.hpp"

#include <string>

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Foundation+Halvern/ArrayWalk.hpp"
#include "Basalt/Foundation+Halvern/StringConversions.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Number.hpp"

namespace basalt {

namespace {

ns::Ref<ns::String> literalOf(const ns::Ref<ns::Object>& value) {
    if (auto text = ns::cast<ns::String>(value)) return literalString(text);
    if (auto number = ns::cast<ns::Number>(value)) return literalString(number);
    if (auto list = ns::cast<ns::Array>(value)) return literalString(list);
    if (auto dictionary = ns::cast<ns::Dictionary>(value)) return literalString(dictionary);
    ns::Exception::raise(ns::NSInvalidArgumentException,
                         makeString("-[%s literalString]: unrecognized selector sent to instance %p",
                                    std::string(value->className()), value));
}

// Replaces the final ", " by close, or appends close when nothing was
// written after the opening.
ns::Ref<ns::String> finish(std::u16string& text, std::u16string_view close) {
    if (text.ends_with(u", ")) text.resize(text.size() - 2);
    text.append(close);
    return ns::String::withUnits(std::move(text));
}

}  // namespace

ns::Ref<ns::String> literalString(const ns::Ref<ns::Number>& number) {
    return number ? makeString("@(%@)", number) : nullptr;
}

ns::Ref<ns::String> literalString(const ns::Ref<ns::Array>& list) {
    if (!list) return nullptr;
    std::u16string text(u"@[");
    detail::walk(*list, [&text](const ns::Ref<ns::Object>& member) {
        text.append(literalOf(member)->view());
        text.append(u", ");
    });
    return finish(text, u"]");
}

ns::Ref<ns::String> literalString(const ns::Ref<ns::Dictionary>& dictionary) {
    if (!dictionary) return nullptr;
    std::u16string text(u"@{");
    for (const auto& [key, value] : dictionary->entries())
        text.append(makeString("%@ : %@, ", literalOf(key), literalOf(value))->view());
    return finish(text, u"}");
}

}  // namespace basalt
