// Literal texts of numbers, lists and dictionaries, members spelled by their
// own class's literal, all written into one buffer.
#include "Basalt/Foundation+Halvern/ValueLiterals.hpp"

#include <string>

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Foundation+Halvern/ArrayWalk.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Number.hpp"

namespace basalt {

namespace {

void appendLiteral(std::u16string& out, const ns::Ref<ns::Object>& value);

// Replaces the final ", " by close, or appends close when nothing was
// written since the opening.
void close(std::u16string& out, std::u16string_view closing) {
    if (out.ends_with(u", ")) out.resize(out.size() - 2);
    out.append(closing);
}

void appendList(std::u16string& out, const ns::Array& list) {
    out.append(u"@[");
    detail::walk(list, [&out](const ns::Ref<ns::Object>& member) {
        appendLiteral(out, member);
        out.append(u", ");
    });
    close(out, u"]");
}

void appendDictionary(std::u16string& out, const ns::Dictionary& dictionary) {
    out.append(u"@{");
    for (const auto& [key, value] : dictionary.entries()) {
        appendLiteral(out, key);
        out.append(u" : ");
        appendLiteral(out, value);
        out.append(u", ");
    }
    close(out, u"}");
}

// The literal of a text ("@\"%@\""), a number ("@(%@)"), a list or a
// dictionary, as the class's own literalString writes it.
void appendLiteral(std::u16string& out, const ns::Ref<ns::Object>& value) {
    if (const auto* text = dynamic_cast<const ns::String*>(value.get())) {
        out.append(u"@\"").append(text->view()).push_back(u'"');
    } else if (const auto* number = dynamic_cast<const ns::Number*>(value.get())) {
        out.append(u"@(").append(number->description()->view()).push_back(u')');
    } else if (const auto* list = dynamic_cast<const ns::Array*>(value.get())) {
        appendList(out, *list);
    } else if (const auto* dictionary = dynamic_cast<const ns::Dictionary*>(value.get())) {
        appendDictionary(out, *dictionary);
    } else {
        ns::Exception::raise(ns::NSInvalidArgumentException,
                             makeString("-[%s literalString]: unrecognized selector sent to instance %p",
                                        std::string(value->className()), value));
    }
}

}  // namespace

ns::Ref<ns::String> literalString(const ns::Ref<ns::Number>& number) {
    return number ? makeString("@(%@)", number) : nullptr;
}

ns::Ref<ns::String> literalString(const ns::Ref<ns::Array>& list) {
    if (!list) return nullptr;
    std::u16string text;
    appendList(text, *list);
    return ns::String::withUnits(std::move(text));
}

ns::Ref<ns::String> literalString(const ns::Ref<ns::Dictionary>& dictionary) {
    if (!dictionary) return nullptr;
    std::u16string text;
    appendDictionary(text, *dictionary);
    return ns::String::withUnits(std::move(text));
}

}  // namespace basalt
