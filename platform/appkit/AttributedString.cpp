// Attributed text as runs of equal attribute dictionaries.
#include "platform/appkit/AttributedString.hpp"

#include <algorithm>
#include <string>

#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

Ref<String> checkedString(const Ref<String>& string, const char* operation) {
    if (!string) Exception::raise(NSInvalidArgumentException, std::string(operation) + ": nil argument");
    return cast<String>(string->copy());
}

}  // namespace

AttributedString::AttributedString(Passkey<AttributedString>, Ref<String> string)
    : AttributedString(std::move(string)) {}

AttributedString::AttributedString(Ref<String> string) : string_(std::move(string)) {
    if (string_->length() > 0) runs_.push_back({string_->length(), Dictionary::dictionary()});
}

Ref<AttributedString> AttributedString::withString(const Ref<String>& string) {
    return std::make_shared<AttributedString>(Passkey<AttributedString>(),
                                              checkedString(string, "-[NSAttributedString initWithString:]"));
}

std::size_t AttributedString::length() const noexcept { return string_->length(); }

void AttributedString::checkRange(Range range, const char* operation) const {
    if (range.location > length() || range.length > length() - range.location)
        Exception::raise(NSRangeException, std::string(operation) + ": range {" + std::to_string(range.location) +
                                               ", " + std::to_string(range.length) + "} out of bounds; string length " +
                                               std::to_string(length()));
}

Ref<Dictionary> AttributedString::attributesAtIndex(std::size_t index, Range* effectiveRange) const {
    if (index >= length())
        Exception::raise(NSRangeException, "-[NSAttributedString attributesAtIndex:effectiveRange:]: index " +
                                               std::to_string(index) + " out of bounds; string length " +
                                               std::to_string(length()));
    std::size_t start = 0;
    for (const auto& run : runs_) {
        if (index < start + run.length) {
            if (effectiveRange) *effectiveRange = makeRange(start, run.length);
            return run.attributes;
        }
        start += run.length;
    }
    return nullptr;  // not reached: the runs cover the text
}

Ref<Object> AttributedString::attributeAtIndex(std::u16string_view name, std::size_t index,
                                               Range* effectiveRange) const {
    Range found;
    auto value = attributesAtIndex(index, &found)->objectForKey(name);
    if (!effectiveRange) return value;
    // Neighbouring runs differ in some attribute, not necessarily in this
    // one: the range reaches over every neighbour with the same value.
    std::size_t runIndex = 0, runStart = 0;
    while (runStart != found.location) runStart += runs_[runIndex++].length;
    const auto sameValue = [&](const Run& run) { return ns::isEqual(run.attributes->objectForKey(name), value); };
    std::size_t first = runIndex, last = runIndex;
    auto location = found.location, end = found.end();
    while (first > 0 && sameValue(runs_[first - 1])) location -= runs_[--first].length;
    while (last + 1 < runs_.size() && sameValue(runs_[last + 1])) end += runs_[++last].length;
    *effectiveRange = makeRange(location, end - location);
    return value;
}

void AttributedString::enumerateAttributesInRange(
    Range range, const std::function<void(const Ref<Dictionary>&, Range)>& block) const {
    checkRange(range, "-[NSAttributedString enumerateAttributesInRange:options:usingBlock:]");
    std::size_t start = 0;
    for (const auto& run : runs_) {
        const auto end = start + run.length;
        const auto from = std::max(start, range.location), to = std::min(end, range.end());
        if (from < to) block(run.attributes, makeRange(from, to - from));
        start = end;
    }
}

bool AttributedString::isEqualToAttributedString(const AttributedString& other) const {
    if (!string_->isEqualToString(*other.string_) || runs_.size() != other.runs_.size()) return false;
    for (std::size_t i = 0; i < runs_.size(); ++i)
        if (runs_[i].length != other.runs_[i].length || !ns::isEqual(runs_[i].attributes, other.runs_[i].attributes))
            return false;
    return true;
}

std::string_view AttributedString::className() const { return "NSAttributedString"; }

Ref<String> AttributedString::description() const {
    std::u16string text;
    std::size_t start = 0;
    for (const auto& run : runs_) {
        text += string_->view().substr(start, run.length);
        text += run.attributes->description()->view();
        start += run.length;
    }
    return String::withUnits(std::move(text));
}

bool AttributedString::isEqual(const Object& other) const {
    const auto* text = dynamic_cast<const AttributedString*>(&other);
    return text && isEqualToAttributedString(*text);
}

std::size_t AttributedString::hash() const { return string_->hash(); }

MutableAttributedString::MutableAttributedString(Passkey<MutableAttributedString>, Ref<String> string)
    : AttributedString(std::move(string)) {}

Ref<MutableAttributedString> MutableAttributedString::withString(const Ref<String>& string) {
    return std::make_shared<MutableAttributedString>(
        Passkey<MutableAttributedString>(), checkedString(string, "-[NSMutableAttributedString initWithString:]"));
}

void MutableAttributedString::beginEditing() { ++editingDepth_; }

void MutableAttributedString::endEditing() {
    if (editingDepth_ == 0) return;
    if (--editingDepth_ == 0 && edited_) {
        edited_ = false;
        processEditing();
    }
}

void MutableAttributedString::setAttributes(const Ref<Dictionary>& attributes, Range range) {
    checkRange(range, "-[NSMutableAttributedString setAttributes:range:]");
    Ref<Dictionary> replacement = attributes ? cast<Dictionary>(attributes->copy()) : Dictionary::dictionary();
    changeAttributes(range, [&](const Ref<Dictionary>&) { return replacement; });
}

void MutableAttributedString::addAttribute(std::u16string_view name, const Ref<Object>& value, Range range) {
    if (!value)
        Exception::raise(NSInvalidArgumentException,
                         "-[NSMutableAttributedString addAttribute:value:range:]: nil value");
    checkRange(range, "-[NSMutableAttributedString addAttribute:value:range:]");
    changeAttributes(range, [&](const Ref<Dictionary>& old) -> Ref<Dictionary> {
        const auto changed = MutableDictionary::withDictionary(*old);
        changed->setObject(value, name);
        return cast<Dictionary>(changed->copy());
    });
}

void MutableAttributedString::removeAttribute(std::u16string_view name, Range range) {
    checkRange(range, "-[NSMutableAttributedString removeAttribute:range:]");
    changeAttributes(range, [&](const Ref<Dictionary>& old) -> Ref<Dictionary> {
        if (!old->objectForKey(name)) return old;
        const auto changed = MutableDictionary::withDictionary(*old);
        changed->removeObjectForKey(name);
        return cast<Dictionary>(changed->copy());
    });
}

std::string_view MutableAttributedString::className() const { return "NSMutableAttributedString"; }

void MutableAttributedString::changeAttributes(Range range,
                                               const std::function<Ref<Dictionary>(const Ref<Dictionary>&)>& change) {
    if (range.length > 0) {
        splitRunAt(range.location);
        if (range.end() < length()) splitRunAt(range.end());
        std::size_t start = 0;
        for (auto& run : runs_) {
            if (start >= range.location && start < range.end()) run.attributes = change(run.attributes);
            start += run.length;
        }
        joinEqualRuns();
    }
    if (editingDepth_ > 0)
        edited_ = true;
    else
        processEditing();
}

void MutableAttributedString::splitRunAt(std::size_t index) {
    std::size_t start = 0;
    for (auto run = runs_.begin(); run != runs_.end(); ++run) {
        if (index == start) return;
        if (index < start + run->length) {
            const Run tail{start + run->length - index, run->attributes};
            run->length = index - start;
            runs_.insert(run + 1, tail);
            return;
        }
        start += run->length;
    }
}

void MutableAttributedString::joinEqualRuns() {
    std::vector<Run> joined;
    for (auto& run : runs_) {
        if (!joined.empty() && ns::isEqual(joined.back().attributes, run.attributes))
            joined.back().length += run.length;
        else
            joined.push_back(std::move(run));
    }
    runs_ = std::move(joined);
}

}  // namespace ns
