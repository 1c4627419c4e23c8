// Descriptions of lists, dictionaries and sets in the old-style
// property-list syntax the platform prints them in.

#include "platform/foundation/CollectionDescription.hpp"

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/QuotedText.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

namespace ns::detail {

namespace {

bool needsQuotes(std::u16string_view text) {
    if (text.empty()) return true;
    for (const char16_t c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'_' || c == u'$' || c == u'+' || c == u'/' || c == u':' || c == u'.' || c == u'-';
        if (!plain) return true;
    }
    return false;
}

void indent(std::u16string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 4, u' '); }

template <class Members>
void appendList(std::u16string& out, const Members& members, int depth, std::u16string_view open,
                std::u16string_view close) {
    out.append(open);
    out.push_back(u'\n');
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

}  // namespace

void appendNestedDescription(std::u16string& out, const Object& object, int depth) {
    if (const auto* text = dynamic_cast<const String*>(&object)) {
        if (needsQuotes(text->view()))
            appendQuotedText(out, text->view());
        else
            out.append(text->view());
    } else if (const auto* list = dynamic_cast<const Array*>(&object)) {
        appendList(out, list->objects(), depth, u"(", u")");
    } else if (const auto* set = dynamic_cast<const Set*>(&object)) {
        appendList(out, set->members(), depth, u"{(", u")}");
    } else if (const auto* map = dynamic_cast<const Dictionary*>(&object)) {
        out.append(u"{\n");
        const auto keys = map->sortedKeys();
        for (const auto& key : *keys) {
            indent(out, depth + 1);
            appendNestedDescription(out, *key, depth + 1);
            out.append(u" = ");
            appendNestedDescription(out, *map->objectForKey(key), depth + 1);
            out.append(u";\n");
        }
        indent(out, depth);
        out.push_back(u'}');
    } else {
        out.append(object.description()->view());
    }
}

}  // namespace ns::detail
