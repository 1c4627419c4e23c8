// The screen for XML property lists: one pass over the text, without
// recursion, that checks the document's structure (one object, keys and
// values alternating in dictionaries, every element closed, known tags
// only, bounded nesting) and the text of every integer, real, date, data and
// boolean element. Asked a top-level question, it also decodes every key and
// string (references and CDATA sections as libplist reads them) to check it
// is UTF-8 and to find the answer.
#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "platform/base/PropertyListScreen.hpp"
#include "platform/base/PropertyListWalk.hpp"

namespace ns::plistscreen::detail {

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

const Tag* tagNamed(std::string_view name) {
    for (const auto& tag : kTags)
        if (tag.name == name) return &tag;
    return nullptr;
}

std::string_view nameOf(Element element) { return kTags[static_cast<std::size_t>(element)].name; }
std::string tagOf(Element element) { return "<" + std::string(nameOf(element)) + ">"; }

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

// A character or entity reference ("&amp;", "&#x41;") and the Unicode
// scalar value it stands for.
struct Reference {
    std::size_t length = 0;  // 0 when the text does not start with one
    char32_t scalar = 0;
};

// The reference at the start of text, if it is one that stands for a
// Unicode scalar value other than U+0000.
Reference readReference(std::string_view text) {
    // libplist reads numeric references of at most eight characters.
    const auto end = text.find(';');
    if (end == std::string_view::npos || end > 9) return {};
    const auto name = text.substr(1, end - 1);
    static constexpr std::pair<std::string_view, char32_t> kEntities[] = {
        {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}};
    for (const auto& [entity, scalar] : kEntities)
        if (name == entity) return {end + 1, scalar};
    if (name.size() < 2 || name.front() != '#') return {};
    const bool hex = name[1] == 'x';
    const auto digits = name.substr(hex ? 2 : 1);
    unsigned long scalar = 0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), scalar, hex ? 16 : 10);
    const bool valid = error == std::errc() && stop == digits.data() + digits.size() && !digits.empty() && scalar > 0 &&
                       scalar <= 0x10FFFF && (scalar < 0xD800 || scalar > 0xDFFF);
    return valid ? Reference{end + 1, static_cast<char32_t>(scalar)} : Reference{};
}

class XMLScreen {
public:
    XMLScreen(std::string_view text, TopLevelQuery* query) : text_(text), query_(query) {}

    Result<void> run() {
        // libplist reads the text as a C string, so no part of it, markup
        // included, may hold U+0000.
        if (const auto nul = text_.find('\0'); nul != std::string_view::npos) {
            pos_ = nul;
            return failHere("NUL character in the document");
        }
        while (pos_ < text_.size()) {
            auto step = text_[pos_] == '<' ? markup() : characters();
            if (!step) return step;
        }
        if (!open_.empty()) return failHere("Unexpected end of input inside " + tagOf(open_.back().element));
        if (!rootClosed_) return failHere("No property list found");
        return {};
    }

private:
    struct Frame {
        Element element;
        bool awaitingValue = false;    // a dictionary whose last key has no value yet
        bool hasObject = false;        // a <plist> that holds its object
        bool isTopDictionary = false;  // the dictionary that is the document's object
    };

    Failure failHere(const std::string& what) const {
        const auto line = 1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(pos_), '\n');
        return fail(what + " at line " + std::to_string(line));
    }

    const Frame* top() const { return open_.empty() ? nullptr : &open_.back(); }
    bool inText() const { return top() && isTextElement(top()->element); }
    bool inLeaf() const { return top() && !isContainer(top()->element) && top()->element != Element::Plist; }
    bool decodingText() const { return query_ && inText(); }

    Result<void> characters() {
        const auto end = std::min(text_.find('<', pos_), text_.size());
        const auto run = text_.substr(pos_, end - pos_);
        if (inText()) {
            std::size_t copied = 0;
            for (auto at = run.find('&'); at != std::string_view::npos; at = run.find('&', at + 1)) {
                const auto reference = readReference(run.substr(at));
                if (reference.length == 0) {
                    pos_ += at;
                    return failHere("Unknown or malformed character reference");
                }
                if (decodingText()) {
                    textContent_.append(run.substr(copied, at - copied));
                    appendUTF8(textContent_, reference.scalar);
                    copied = at + reference.length;
                }
            }
            if (decodingText()) textContent_.append(run.substr(copied));
        } else if (inLeaf()) {
            content_.append(run);
        } else if (!isAllSpace(run)) {
            return failHere("Unexpected text outside a value");
        }
        pos_ = end;
        return {};
    }

    Result<void> markup() {
        const auto rest = text_.substr(pos_);
        if (rest.starts_with("<!--")) {
            if (inLeaf()) return failHere("Comment inside " + tagOf(top()->element));
            const auto end = text_.find("-->", pos_ + 4);
            if (end == std::string_view::npos) return failHere("Unterminated comment");
            pos_ = end + 3;
            return {};
        }
        if (rest.starts_with("<![CDATA[")) return cdata();
        if (rest.starts_with("<?")) {
            if (top()) return failHere("Unexpected processing instruction");
            // libplist looks for the end from the "?" on, so "<?>" is whole.
            const auto end = findOutsideQuotes(pos_ + 1, "?>");
            if (end == std::string_view::npos) return failHere("Unterminated processing instruction");
            pos_ = end + 2;
            return {};
        }
        if (rest.starts_with("<!DOCTYPE")) return doctype();
        if (rest.starts_with("</")) return closingTag();
        if (rest.starts_with("<!")) return failHere("Unknown markup");
        return openingTag();
    }

    // Where terminator starts, looking from `from` on and passing over text
    // in double quotes, as libplist reads declarations and tags (it knows no
    // single quotes). Absent when it is not found or a quote is left open.
    std::size_t findOutsideQuotes(std::size_t from, std::string_view terminator) const {
        for (auto i = from; i + terminator.size() <= text_.size(); ++i) {
            if (text_.compare(i, terminator.size(), terminator) == 0) return i;
            if (text_[i] == '"' && (i = text_.find('"', i + 1)) == std::string_view::npos) return i;
        }
        return std::string_view::npos;
    }

    // The same for the first of the characters in any.
    std::size_t findAnyOutsideQuotes(std::size_t from, std::string_view any) const {
        for (auto i = from; i < text_.size(); ++i) {
            if (any.find(text_[i]) != std::string_view::npos) return i;
            if (text_[i] == '"' && (i = text_.find('"', i + 1)) == std::string_view::npos) return i;
        }
        return std::string_view::npos;
    }

    Result<void> cdata() {
        if (!inText()) return failHere("Unexpected CDATA section");
        constexpr std::size_t kOpening = 9;  // "<![CDATA["
        const auto end = text_.find("]]>", pos_);
        if (end == std::string_view::npos) return failHere("Unterminated CDATA section");
        const auto section = text_.substr(pos_ + kOpening, end - pos_ - kOpening);
        if (decodingText()) textContent_.append(section);
        pos_ = end + 3;
        return {};
    }

    // Property lists name their document type without an internal subset;
    // one with a subset (which may declare entities and hold markup of its
    // own) is refused rather than skipped the way libplist would skip it.
    Result<void> doctype() {
        if (top() || sawRoot_ || sawDoctype_) return failHere("Unexpected DOCTYPE");
        sawDoctype_ = true;
        const auto end = findAnyOutsideQuotes(pos_ + 1, "<[>");
        if (end == std::string_view::npos) return failHere("Unterminated DOCTYPE");
        if (text_[end] != '>') return failHere("DOCTYPE with an internal subset");
        pos_ = end + 1;
        return {};
    }

    Result<void> openingTag() {
        // libplist takes everything up to white space, "<" or ">" for the
        // name, and a name that ends in "/" right before ">" for an empty
        // element's.
        auto i = pos_ + 1;
        while (i < text_.size() && !isSpace(text_[i]) && text_[i] != '<' && text_[i] != '>') ++i;
        auto name = text_.substr(pos_ + 1, i - pos_ - 1);
        if (i < text_.size() && text_[i] == '>' && name.ends_with('/')) name.remove_suffix(1);
        if (name.empty()) return failHere("Unexpected character '<'");
        // Attribute values may hold ">" but, as in all XML, never "<".
        i = findAnyOutsideQuotes(i, ">");
        if (i == std::string_view::npos) return failHere("Unexpected end of input inside a tag");
        if (const auto lessThan = text_.find('<', pos_ + 1); lessThan < i) {
            pos_ = lessThan;
            return failHere("Malformed tag <" + std::string(name) + ">");
        }
        const bool selfClosing = text_[i - 1] == '/';
        const Tag* tag = tagNamed(name);
        if (!tag) return failHere("Encountered unknown tag <" + std::string(name) + ">");
        // libplist refuses a key without content of its own, but reads
        // "<key></key>" as the empty key.
        if (selfClosing && tag->element == Element::Key) return failHere("Empty <key/>");
        if (auto admitted = admit(tag->element); !admitted) return admitted;
        pos_ = i + 1;
        open_.push_back(Frame{tag->element, false, false, opensTopDictionary(*tag)});
        content_.clear();
        textContent_.clear();
        return selfClosing ? close() : Result<void>();
    }

    // Whether a <dict> opened now is the document's object.
    bool opensTopDictionary(const Tag& tag) const {
        if (tag.element != Element::Dict) return false;
        return open_.empty() || (open_.size() == 1 && open_.front().element == Element::Plist);
    }

    // Whether element may open here.
    Result<void> admit(Element element) {
        if (rootClosed_) return failHere("Unexpected " + tagOf(element) + " after the property list");
        const Frame* parent = top();
        if (!parent) {
            if (element == Element::Key) return failHere("Unexpected " + tagOf(element) + " outside a dictionary");
            sawRoot_ = true;
        } else if (parent->element == Element::Plist) {
            if (!isValueElement(element)) return failHere("Unexpected " + tagOf(element) + " in <plist>");
            if (parent->hasObject)
                return failHere("Unexpected " + tagOf(element) + ": a property list holds one object");
        } else if (parent->element == Element::Array) {
            if (!isValueElement(element)) return failHere("Unexpected " + tagOf(element) + " in <array>");
        } else if (parent->element == Element::Dict) {
            if (!parent->awaitingValue && element != Element::Key)
                return failHere("Expected <key> in <dict>, found " + tagOf(element));
            if (parent->awaitingValue && !isValueElement(element)) return failHere("Missing value for key in <dict>");
        } else {
            return failHere("Unexpected " + tagOf(element) + " inside " + tagOf(parent->element));
        }
        if (isContainer(element) && ++containers_ > kMaximumDepth)
            return failHere("Lists and dictionaries nested too deeply");
        if (query_) noteOpening(element, parent);
        return {};
    }

    // The query's view of an element opening: the document's object, and
    // the value of a top-level entry under the key asked for.
    void noteOpening(Element element, const Frame* parent) {
        const bool isObject = !parent || (parent->element == Element::Plist);
        if (isObject && element == Element::Dict) query_->topIsDictionary = true;
        if (!parent || !parent->isTopDictionary || !parent->awaitingValue) return;
        answering_ = keyMatched_;
        if (answering_ && element != Element::String) query_->found = TopLevelQuery::Found::OtherValue;
    }

    // The query's view of a key or string closing, with its decoded text.
    Result<void> noteText(Element element, const Frame* parent) {
        if (!isWellFormedUTF8(textContent_)) return failHere("Text that is not valid UTF-8");
        if (!parent || !parent->isTopDictionary) return {};
        if (element == Element::Key) {
            keyMatched_ = textContent_ == query_->key;
        } else if (answering_) {
            query_->found = TopLevelQuery::Found::Text;
            query_->text = textContent_;
        }
        return {};
    }

    Result<void> closingTag() {
        auto i = pos_ + 2;
        while (i < text_.size() && isNameCharacter(text_[i])) ++i;
        const auto name = text_.substr(pos_ + 2, i - pos_ - 2);
        while (i < text_.size() && isSpace(text_[i])) ++i;
        if (i >= text_.size() || text_[i] != '>') return failHere("Malformed closing tag");
        if (!top()) return failHere("Unexpected </" + std::string(name) + ">");
        if (name != nameOf(top()->element))
            return failHere("Expected </" + std::string(nameOf(top()->element)) + ">, found </" + std::string(name) +
                            ">");
        pos_ = i + 1;
        return close();
    }

    // Closes the innermost element, checking its content.
    Result<void> close() {
        const Frame frame = open_.back();
        switch (frame.element) {
            case Element::Plist:
                if (!frame.hasObject) return failHere("Empty <plist>");
                break;
            case Element::Dict:
                if (frame.awaitingValue) return failHere("Missing value for the last key in <dict>");
                break;
            case Element::Integer:
                if (!isIntegerText(content_)) return failHere("Malformed integer in <integer>");
                break;
            case Element::Real:
                if (!isRealText(content_)) return failHere("Malformed real number in <real>");
                break;
            case Element::Date:
                if (!isDateText(content_)) return failHere("Malformed date in <date>");
                break;
            case Element::Data:
                if (!isBase64Text(content_)) return failHere("Malformed base64 data in <data>");
                break;
            case Element::True:
            case Element::False:
                if (!isAllSpace(content_)) return failHere("Unexpected text in " + tagOf(frame.element));
                break;
            case Element::Array:
            case Element::Key:
            case Element::String: break;
        }
        if (isContainer(frame.element)) --containers_;
        open_.pop_back();
        if (query_ && isTextElement(frame.element)) {
            if (auto noted = noteText(frame.element, top()); !noted) return noted;
        }
        content_.clear();
        if (open_.empty()) {
            rootClosed_ = true;
        } else if (open_.back().element == Element::Plist) {
            open_.back().hasObject = true;
        } else if (open_.back().element == Element::Dict) {
            open_.back().awaitingValue = !open_.back().awaitingValue;
        }
        return {};
    }

    std::string_view text_;
    TopLevelQuery* query_;
    std::size_t pos_ = 0;
    std::vector<Frame> open_;
    std::size_t containers_ = 0;
    std::string content_;      // the text of the open number, date, data or boolean element
    std::string textContent_;  // the decoded text of the open key or string, when asked a question
    bool keyMatched_ = false;  // the last top-level key was the one asked for
    bool answering_ = false;   // the open top-level value is the one asked for
    bool sawRoot_ = false;
    bool sawDoctype_ = false;
    bool rootClosed_ = false;
};

}  // namespace

Result<void> screenXML(std::string_view text, TopLevelQuery* query) { return XMLScreen(text, query).run(); }

}  // namespace ns::plistscreen::detail
