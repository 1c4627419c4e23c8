// Text with attributes over ranges: every character carries a dictionary of
// attribute names (texts) and values, and runs of characters with equal
// dictionaries are kept as one. The changeable form edits the attributes in
// place; edits can be batched between beginEditing and endEditing, which a
// text store uses to lay its text out once per batch.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.hpp"
#include "platform/foundation/Range.hpp"

namespace ns {

class Dictionary;

inline constexpr std::u16string_view NSFontAttributeName = u"NSFont";
inline constexpr std::u16string_view NSLinkAttributeName = u"NSLink";
inline constexpr std::u16string_view NSForegroundColorAttributeName = u"NSColor";
inline constexpr std::u16string_view NSUnderlineStyleAttributeName = u"NSUnderline";

inline constexpr long NSUnderlineStyleNone = 0;
inline constexpr long NSUnderlineStyleSingle = 1;

class AttributedString : public Object {
public:
    AttributedString(Passkey<AttributedString>, Ref<String> string);

    // The text without attributes; absent raises NSInvalidArgumentException.
    static Ref<AttributedString> withString(const Ref<String>& string);

    const Ref<String>& string() const noexcept { return string_; }
    std::size_t length() const noexcept;

    // The attributes of the character at index and, when effectiveRange is
    // given, the range around it over which they are the same. An index at
    // or past the end raises NSRangeException.
    Ref<Dictionary> attributesAtIndex(std::size_t index, Range* effectiveRange) const;
    // The value of one attribute there, or absent, and the range over which
    // that value is the same.
    Ref<Object> attributeAtIndex(std::u16string_view name, std::size_t index, Range* effectiveRange) const;
    // Calls block for each run of equal attributes that meets range, with
    // the part of the run inside range, in order. NSRangeException when
    // range reaches past the end.
    void enumerateAttributesInRange(Range range, const std::function<void(const Ref<Dictionary>&, Range)>& block) const;

    bool isEqualToAttributedString(const AttributedString& other) const;

    std::string_view className() const override;
    // Each run's text followed by its attributes, as the platform writes
    // them: "Home{\n    NSLink = ...;\n}".
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

protected:
    struct Run {
        std::size_t length;
        Ref<Dictionary> attributes;
    };

    explicit AttributedString(Ref<String> string);

    // Raises NSRangeException unless range lies within the text.
    void checkRange(Range range, const char* operation) const;

    Ref<String> string_;
    std::vector<Run> runs_;  // their lengths add up to the text's
};

class MutableAttributedString : public AttributedString {
public:
    MutableAttributedString(Passkey<MutableAttributedString>, Ref<String> string);

    static Ref<MutableAttributedString> withString(const Ref<String>& string);

    // Edits between these two are one batch; batches nest.
    void beginEditing();
    void endEditing();

    // The attributes of every character of range become attributes (absent:
    // none).
    void setAttributes(const Ref<Dictionary>& attributes, Range range);
    // Sets one attribute over range, keeping the others; an absent value
    // raises NSInvalidArgumentException.
    void addAttribute(std::u16string_view name, const Ref<Object>& value, Range range);
    void removeAttribute(std::u16string_view name, Range range);

    std::string_view className() const override;

protected:
    explicit MutableAttributedString(Ref<String> string) : AttributedString(std::move(string)) {}

    // Called once an edit is complete: after each edit outside a batch, and
    // when the outermost batch with edits in it ends.
    virtual void processEditing() {}

private:
    // Gives each run within range the attributes change makes of its own,
    // then joins neighbouring runs that became equal.
    void changeAttributes(Range range, const std::function<Ref<Dictionary>(const Ref<Dictionary>&)>& change);
    // Makes a run start at index (below the text's length).
    void splitRunAt(std::size_t index);
    void joinEqualRuns();

    int editingDepth_ = 0;
    bool edited_ = false;
};

}  // namespace ns
