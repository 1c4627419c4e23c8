// The screen for XML property lists: one pass over the text, without
// recursion, that checks the document's structure (one object, keys and
// values alternating in dictionaries, every element closed, known tags
// only, bounded nesting) and the text of every integer, real, date, data and
// boolean element.
#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "platform/foundation/PropertyListScreen.hpp"

namespace ns::plistscreen {

namespace {

enum class Element { Plist, Array, Dict, Key, String, Integer, Real, Date, Data, True, False };

struct Tag {
    std::string_view name;
    Element element;
};

constexpr std::array kTags{
    Tag{"plist", Element::Plist}, Tag{"array", Element::Array},   Tag{"dict", Element::Dict},
    Tag{"key", Element::Key},     Tag{"string", Element::String}, Tag{"integer", Element::Integer},
    Tag{"real", Element::Real},   Tag{"date", Element::Date},     Tag{"data", Element::Data},
    Tag{"true", Element::True},   Tag{"false", Element::False},
};

std::optional<Element> elementNamed(std::string_view name) {
    for (const auto& tag : kTags)
        if (tag.name == name) return tag.element;
    return std::nullopt;
}

std::string nameOf(Element element) {
    for (const auto& tag : kTags)
        if (tag.element == element) return std::string(tag.name);
    return {};
}

bool isContainer(Element element) { return element == Element::Array || element == Element::Dict; }
bool isTextElement(Element element) { return element == Element::Key || element == Element::String; }
bool isValueElement(Element element) { return element != Element::Plist && element != Element::Key; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isAllSpace(std::string_view text) { return std::all_of(text.begin(), text.end(), isSpace); }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Decimal or 0x-prefixed hexadecimal, optionally signed, from -2^63 to
// 2^64 - 1.
bool isIntegerText(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    return !negative || magnitude <= 1ULL << 63;
}

// A decimal floating-point number, or nan, inf, infinity with an optional
// sign. Values beyond the range of a double read as infinities.
bool isRealText(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return (error == std::errc() || error == std::errc::result_out_of_range) && end == text.data() + text.size();
}

// YYYY-MM-DDTHH:MM:SSZ in UTC, the year in one to four digits (libplist
// writes years before 1000 without leading zeros).
bool isDateText(std::string_view text) {
    text = trimmed(text);
    std::size_t yearDigits = 0;
    while (yearDigits < text.size() && yearDigits < 5 && isDigit(text[yearDigits])) ++yearDigits;
    if (yearDigits < 1 || yearDigits > 4) return false;
    text.remove_prefix(yearDigits);
    static constexpr std::string_view kShape = "-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i)
        if (kShape[i] == 'd' ? !isDigit(text[i]) : text[i] != kShape[i]) return false;
    const auto field = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    return field(1) >= 1 && field(1) <= 12 && field(4) >= 1 && field(4) <= 31 && field(7) <= 23 && field(10) <= 59 &&
           field(13) <= 60;
}

// Base64 in groups of four, white space anywhere, "=" only at the end.
bool isBase64Text(std::string_view text) {
    std::size_t count = 0, padding = 0;
    for (const char c : text) {
        if (isSpace(c)) continue;
        ++count;
        if (c == '=') {
            ++padding;
            continue;
        }
        const bool inAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '+' || c == '/';
        if (!inAlphabet || padding > 0) return false;
    }
    return count % 4 == 0 && padding <= 2;
}

// The length of the character or entity reference at the start of text
// ("&amp;", "&#x41;"), or 0 when it is not one that stands for a Unicode
// scalar value other than U+0000.
std::size_t referenceLength(std::string_view text) {
    const auto end = text.find(';');
    if (end == std::string_view::npos || end > 12) return 0;
    const auto name = text.substr(1, end - 1);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") return end + 1;
    if (name.size() < 2 || name.front() != '#') return 0;
    const bool hex = name[1] == 'x';
    const auto digits = name.substr(hex ? 2 : 1);
    unsigned long scalar = 0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), scalar, hex ? 16 : 10);
    const bool valid = error == std::errc() && stop == digits.data() + digits.size() && !digits.empty() && scalar > 0 &&
                       scalar <= 0x10FFFF && (scalar < 0xD800 || scalar > 0xDFFF);
    return valid ? end + 1 : 0;
}

class XMLScreen {
public:
    explicit XMLScreen(std::string_view text) : text_(text) {}

    std::optional<std::string> run() {
        while (pos_ < text_.size()) {
            auto problem = text_[pos_] == '<' ? markup() : characters();
            if (problem) return problem;
        }
        if (!open_.empty()) return fail("Unexpected end of input inside <" + nameOf(open_.back().element) + ">");
        if (!rootClosed_) return fail("No property list found");
        return std::nullopt;
    }

private:
    struct Frame {
        Element element;
        bool awaitingValue = false;  // a dictionary whose last key has no value yet
        bool hasObject = false;      // a <plist> that holds its object
    };

    std::optional<std::string> fail(std::string what) const {
        const auto line = 1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(pos_), '\n');
        return what + " at line " + std::to_string(line);
    }

    const Frame* top() const { return open_.empty() ? nullptr : &open_.back(); }
    bool inText() const { return top() && isTextElement(top()->element); }
    bool inLeaf() const { return top() && !isContainer(top()->element) && top()->element != Element::Plist; }

    std::optional<std::string> characters() {
        const auto end = std::min(text_.find('<', pos_), text_.size());
        const auto run = text_.substr(pos_, end - pos_);
        if (run.find('\0') != std::string_view::npos) return fail("NUL character in the text");
        if (inText()) {
            for (auto at = run.find('&'); at != std::string_view::npos; at = run.find('&', at + 1)) {
                if (referenceLength(run.substr(at)) == 0) {
                    pos_ += at;
                    return fail("Unknown or malformed character reference");
                }
            }
        } else if (inLeaf()) {
            content_.append(run);
        } else if (!isAllSpace(run)) {
            return fail("Unexpected text outside a value");
        }
        pos_ = end;
        return std::nullopt;
    }

    std::optional<std::string> markup() {
        const auto rest = text_.substr(pos_);
        if (rest.starts_with("<!--")) {
            if (inLeaf()) return fail("Comment inside <" + nameOf(top()->element) + ">");
            return skipPast("-->", "Unterminated comment");
        }
        if (rest.starts_with("<![CDATA[")) {
            if (!inText()) return fail("Unexpected CDATA section");
            const auto end = text_.find("]]>", pos_);
            if (end == std::string_view::npos) return fail("Unterminated CDATA section");
            if (text_.substr(pos_, end - pos_).find('\0') != std::string_view::npos)
                return fail("NUL character in the text");
            pos_ = end + 3;
            return std::nullopt;
        }
        if (rest.starts_with("<?")) {
            if (top()) return fail("Unexpected processing instruction");
            return skipPast("?>", "Unterminated processing instruction");
        }
        if (rest.starts_with("<!DOCTYPE")) return doctype();
        if (rest.starts_with("</")) return closingTag();
        if (rest.starts_with("<!")) return fail("Unknown markup");
        return openingTag();
    }

    std::optional<std::string> skipPast(std::string_view terminator, const char* problem) {
        const auto end = text_.find(terminator, pos_ + 2);
        if (end == std::string_view::npos) return fail(problem);
        pos_ = end + terminator.size();
        return std::nullopt;
    }

    // Property lists name their document type without an internal subset;
    // one with a subset (which may declare entities and hold markup of its
    // own) is refused rather than skipped the way libplist would skip it.
    std::optional<std::string> doctype() {
        if (top() || sawRoot_ || sawDoctype_) return fail("Unexpected DOCTYPE");
        sawDoctype_ = true;
        const auto end = text_.find_first_of("<[>", pos_ + 1);
        if (end == std::string_view::npos) return fail("Unterminated DOCTYPE");
        if (text_[end] != '>') return fail("DOCTYPE with an internal subset");
        pos_ = end + 1;
        return std::nullopt;
    }

    std::optional<std::string> openingTag() {
        auto i = pos_ + 1;
        while (i < text_.size() && isNameCharacter(text_[i])) ++i;
        const auto name = text_.substr(pos_ + 1, i - pos_ - 1);
        if (name.empty()) return fail("Unexpected character '<'");
        // Attribute values may hold ">" but, as in all XML, never "<".
        char quote = 0;
        for (; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '<' || c == '\0') {
                pos_ = i;
                return fail("Malformed tag <" + std::string(name) + ">");
            }
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (i >= text_.size()) return fail("Unexpected end of input inside a tag");
        const bool selfClosing = text_[i - 1] == '/';
        const auto element = elementNamed(name);
        if (!element) return fail("Encountered unknown tag <" + std::string(name) + ">");
        if (auto problem = admit(*element)) return problem;
        pos_ = i + 1;
        open_.push_back(Frame{*element});
        content_.clear();
        return selfClosing ? close() : std::nullopt;
    }

    // Whether element may open here.
    std::optional<std::string> admit(Element element) {
        const auto tag = "<" + nameOf(element) + ">";
        if (rootClosed_) return fail("Unexpected " + tag + " after the property list");
        const Frame* parent = top();
        if (!parent) {
            if (element == Element::Key) return fail("Unexpected " + tag + " outside a dictionary");
            sawRoot_ = true;
        } else if (parent->element == Element::Plist) {
            if (!isValueElement(element)) return fail("Unexpected " + tag + " in <plist>");
            if (parent->hasObject) return fail("Unexpected " + tag + ": a property list holds one object");
        } else if (parent->element == Element::Array) {
            if (!isValueElement(element)) return fail("Unexpected " + tag + " in <array>");
        } else if (parent->element == Element::Dict) {
            if (!parent->awaitingValue && element != Element::Key)
                return fail("Expected <key> in <dict>, found " + tag);
            if (parent->awaitingValue && !isValueElement(element)) return fail("Missing value for key in <dict>");
        } else {
            return fail("Unexpected " + tag + " inside <" + nameOf(parent->element) + ">");
        }
        if (isContainer(element) && ++containers_ > kMaximumDepth)
            return fail("Lists and dictionaries nested too deeply");
        return std::nullopt;
    }

    std::optional<std::string> closingTag() {
        auto i = pos_ + 2;
        while (i < text_.size() && isNameCharacter(text_[i])) ++i;
        const auto name = text_.substr(pos_ + 2, i - pos_ - 2);
        while (i < text_.size() && isSpace(text_[i])) ++i;
        if (i >= text_.size() || text_[i] != '>') return fail("Malformed closing tag");
        if (!top()) return fail("Unexpected </" + std::string(name) + ">");
        if (name != nameOf(top()->element))
            return fail("Expected </" + nameOf(top()->element) + ">, found </" + std::string(name) + ">");
        pos_ = i + 1;
        return close();
    }

    // Closes the innermost element, checking its content.
    std::optional<std::string> close() {
        const Frame frame = open_.back();
        const auto tag = "<" + nameOf(frame.element) + ">";
        switch (frame.element) {
            case Element::Plist:
                if (!frame.hasObject) return fail("Empty <plist>");
                break;
            case Element::Dict:
                if (frame.awaitingValue) return fail("Missing value for the last key in <dict>");
                break;
            case Element::Integer:
                if (!isIntegerText(content_)) return fail("Malformed integer in " + tag);
                break;
            case Element::Real:
                if (!isRealText(content_)) return fail("Malformed real number in " + tag);
                break;
            case Element::Date:
                if (!isDateText(content_)) return fail("Malformed date in " + tag);
                break;
            case Element::Data:
                if (!isBase64Text(content_)) return fail("Malformed base64 data in " + tag);
                break;
            case Element::True:
            case Element::False:
                if (!isAllSpace(content_)) return fail("Unexpected text in " + tag);
                break;
            case Element::Array:
            case Element::Key:
            case Element::String: break;
        }
        if (isContainer(frame.element)) --containers_;
        open_.pop_back();
        content_.clear();
        if (open_.empty()) {
            rootClosed_ = true;
        } else if (open_.back().element == Element::Plist) {
            open_.back().hasObject = true;
        } else if (open_.back().element == Element::Dict) {
            open_.back().awaitingValue = !open_.back().awaitingValue;
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Frame> open_;
    std::size_t containers_ = 0;
    std::string content_;  // the text of the open number, date, data or boolean element
    bool sawRoot_ = false;
    bool sawDoctype_ = false;
    bool rootClosed_ = false;
};

}  // namespace

std::optional<std::string> screenXML(std::string_view text) { return XMLScreen(text).run(); }

}  // namespace ns::plistscreen
