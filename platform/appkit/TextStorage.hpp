// The attributed text that layout managers lay out. It holds its layout
// managers; each edit, or each batch of edits, makes them lay the text out
// anew when next asked.
#pragma once

#include <vector>

#include "platform/appkit/AttributedString.hpp"

namespace ns {

class LayoutManager;

class TextStorage final : public MutableAttributedString {
public:
    TextStorage(Passkey<TextStorage>, Ref<String> string) : MutableAttributedString(std::move(string)) {}

    // Absent raises NSInvalidArgumentException.
    static Ref<TextStorage> withString(const Ref<String>& string);

    // From now on manager lays out this text; the store keeps it.
    void addLayoutManager(const Ref<LayoutManager>& manager);
    void removeLayoutManager(const Ref<LayoutManager>& manager);
    const std::vector<Ref<LayoutManager>>& layoutManagers() const noexcept { return managers_; }

    std::string_view className() const override;

protected:
    void processEditing() override;

private:
    std::vector<Ref<LayoutManager>> managers_;
};

}  // namespace ns
