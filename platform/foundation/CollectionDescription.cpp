// Descriptions of lists, dictionaries and sets in the old-style
// property-list syntax the platform prints them in.
#include "platform/foundation/CollectionDescription.hpp"

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/QuotedText.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

namespace ns::detail {

namespace {

constexpr std::size_t kIndentWidth = 4;

bool isASCIIAlphanumeric(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool needsQuotes(std::u16string_view text) {
    if (text.empty()) return true;
    for (const char16_t c : text)
        if (!isASCIIAlphanumeric(c)) return true;
    return false;
}

void appendLeaf(std::u16string& out, std::u16string_view text) {
    if (needsQuotes(text))
        appendQuotedText(out, text, QuoteEscapes::Description);
    else
        out.append(text);
}

void indent(std::u16string& out, int depth) { out.append(static_cast<std::size_t>(depth) * kIndentWidth, u' '); }

template <class Members>
void appendList(std::u16string& out, const Members& members, int depth, std::u16string_view open,
                std::u16string_view close) {
    indent(out, depth);
    out.append(open).push_back(u'\n');
    bool first = true;
    for (const auto& member : members) {
        if (!first) out.append(u",\n");
        first = false;
        indent(out, depth + 1);
        appendNestedDescription(out, *member, depth + 1);
    }
    if (!first) out.push_back(u'\n');
    indent(out, depth);
    out.append(close);
}

void appendDictionary(std::u16string& out, const Dictionary& map, int depth) {
    indent(out, depth);
    out.append(u"{\n");
    const auto keys = map.sortedKeys();
    for (const auto& key : *keys) {
        indent(out, depth + 1);
        appendNestedDescription(out, *key, depth + 1);
        out.append(u" = ");
        appendNestedDescription(out, *map.objectForKey(key), depth + 1);
        out.append(u";\n");
    }
    indent(out, depth);
    out.push_back(u'}');
}

}  // namespace

void appendNestedDescription(std::u16string& out, const Object& object, int depth) {
    if (const auto* text = dynamic_cast<const String*>(&object))
        appendLeaf(out, text->view());
    else if (const auto* list = dynamic_cast<const Array*>(&object))
        appendList(out, list->objects(), depth, u"(", u")");
    else if (const auto* set = dynamic_cast<const Set*>(&object))
        appendList(out, set->members(), depth, u"{(", u")}");
    else if (const auto* map = dynamic_cast<const Dictionary*>(&object))
        appendDictionary(out, *map, depth);
    else if (dynamic_cast<const Data*>(&object))
        out.append(object.description()->view());
    else
        appendLeaf(out, object.description()->view());
}

}  // namespace ns::detail
