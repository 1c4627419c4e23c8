// Quoting texts with backslash escapes.
#include "platform/foundation/QuotedText.hpp"

namespace ns::detail {

void appendQuotedText(std::u16string& out, std::u16string_view text) {
    out.push_back(u'"');
    for (const char16_t c : text) {
        switch (c) {
            case u'"': out.append(u"\\\""); break;
            case u'\\': out.append(u"\\\\"); break;
            case u'\n': out.append(u"\\n"); break;
            case u'\r': out.append(u"\\r"); break;
            case u'\t': out.append(u"\\t"); break;
            case u'\0': out.append(u"\\0"); break;
            default: out.push_back(c);
        }
    }
    out.push_back(u'"');
}

}  // namespace ns::detail
