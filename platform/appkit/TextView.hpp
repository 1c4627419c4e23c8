// Text views: text of any number of lines that a user edits in place.
#pragma once

#include "platform/appkit/View.hpp"

namespace ns {

class TextView final : public View {
public:
    // Empty and editable.
    explicit TextView(Rect frame);

    const Ref<String>& string() const noexcept { return text_; }
    // Absent reads as the empty text.
    void setString(const Ref<String>& text);
    bool isEditable() const noexcept { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }

    bool acceptsFirstResponder() const override { return true; }
    std::string_view className() const override;

private:
    Ref<String> text_;
    bool editable_ = true;
};

}  // namespace ns
