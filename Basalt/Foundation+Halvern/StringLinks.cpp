// Link-looking attributed text.
#include "Basalt/Foundation+Halvern/StringLinks.hpp"

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Foundation+Halvern/StringTests.hpp"
#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

ns::Ref<ns::MutableAttributedString> hyperlinkWithURL(const ns::Ref<ns::String>& text, const ns::Ref<ns::URL>& url) {
    if (!text) return nullptr;
    const auto target = url ? url->absoluteString() : nullptr;
    auto link = ns::MutableAttributedString::withString(text);
    const auto range = fullRange(text);
    link->beginEditing();
    link->addAttribute(ns::NSLinkAttributeName, target, range);
    link->addAttribute(ns::NSForegroundColorAttributeName, makeColor(0, 0, 1.0, 1.0), range);
    link->addAttribute(ns::NSUnderlineStyleAttributeName, ns::Number::numberWithInteger(ns::NSUnderlineStyleSingle),
                       range);
    link->endEditing();
    return link;
}

}  // namespace basalt
