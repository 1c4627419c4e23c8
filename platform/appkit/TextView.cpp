// Text views.
#include "platform/appkit/TextView.hpp"

#include "platform/foundation/String.hpp"

namespace ns {

TextView::TextView(Rect frame) : View(frame), text_(String::empty()) {}

void TextView::setString(const Ref<String>& text) {
    text_ = text ? cast<String>(text->copy()) : String::empty();
    didChange();
}

std::string_view TextView::className() const { return "NSTextView"; }

}  // namespace ns
