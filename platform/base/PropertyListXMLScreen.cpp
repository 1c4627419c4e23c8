// The screen for XML property lists: one pass over the text, without
// recursion, that checks the document's structure (one object, keys and
// values alternating in dictionaries, every element closed, known tags
// only, bounded nesting) and the text of every integer, real, date, data and
// boolean element. Asked a top-level question, it also decodes every key and
// string (references and CDATA sections as libplist reads them) to check it
// is UTF-8 and to find the answer.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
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

// Looked up by length first: every tag is met at least twice per element.
const Tag* tagNamed(std::string_view name) {
    const auto tag = [](Element element) { return &kTags[static_cast<std::size_t>(element)]; };
    switch (name.size()) {
        case 3: return name == "key" ? tag(Element::Key) : nullptr;
        case 4:
            if (name == "dict") return tag(Element::Dict);
            if (name == "true") return tag(Element::True);
            if (name == "real") return tag(Element::Real);
            if (name == "date") return tag(Element::Date);
            if (name == "data") return tag(Element::Data);
            return nullptr;
        case 5:
            if (name == "array") return tag(Element::Array);
            if (name == "false") return tag(Element::False);
            if (name == "plist") return tag(Element::Plist);
            return nullptr;
        case 6: return name == "string" ? tag(Element::String) : nullptr;
        case 7: return name == "integer" ? tag(Element::Integer) : nullptr;
        default: return nullptr;
    }
}

std::string_view nameOf(Element element) { return kTags[static_cast<std::size_t>(element)].name; }

bool isContainer(Element element) { return element == Element::Array || element == Element::Dict; }
bool isTextElement(Element element) { return element == Element::Key || element == Element::String; }
bool isValueElement(Element element) { return element != Element::Plist && element != Element::Key; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// What ends a tag's name for libplist: white space, "<" or ">".
constexpr auto kEndsTagName = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char c : std::string_view(" \t\r\n<>")) ends[c] = true;
    return ends;
}();
bool endsTagName(char c) { return kEndsTagName[static_cast<unsigned char>(c)]; }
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

// What one look over all of a text shows: where its first U+0000 stands,
// and whether it is all ASCII.
struct Survey {
    std::size_t firstNul = std::string_view::npos;
    bool isASCII = true;
};

Survey surveyed(std::string_view text) {
    std::uint64_t bits = 0;
    std::size_t at = 0;
    for (std::uint64_t word = 0; text.size() - at >= sizeof word; at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        bits |= word;
    }
    for (; at < text.size(); ++at) bits |= static_cast<unsigned char>(text[at]);
    return Survey{text.find('\0'), (bits & 0x8080808080808080) == 0};
}

// A badge request answered from the store spends most of its time in this
// walk; its steps are forced inline, which saves a tenth of that time
// (bench/extension).
class XMLScreen {
public:
    XMLScreen(std::string_view text, TopLevelQuery* query) : text_(text), query_(query) {}

    Result<void> run() {
        // libplist reads the text as a C string, so no part of it, markup
        // included, may hold U+0000. A document all in ASCII, as nearly all
        // are, holds no text that could fail the UTF-8 check.
        const auto whole = surveyed(text_);
        if (whole.firstNul != std::string_view::npos) {
            pos_ = whole.firstNul;
            refuse({"NUL character in the document"});
        }
        textsAreASCII_ = whole.isASCII;
        while (problem_.empty() && pos_ < text_.size()) text_[pos_] == '<' ? markup() : characters();
        if (problem_.empty() && (leaf_ || !open_.empty()))
            refuse({"Unexpected end of input inside <", nameOf(leaf_ ? *leaf_ : open_.back().element), ">"});
        if (problem_.empty() && !rootClosed_) refuse({"No property list found"});
        if (!problem_.empty()) return fail(problem_);
        return {};
    }

private:
    // An open list, dictionary or <plist>; the leaf elements inside them
    // hold no elements, so at most one is open, outside this stack.
    struct Frame {
        Element element;
        bool awaitingValue = false;    // a dictionary whose last key has no value yet
        bool hasObject = false;        // a <plist> that holds its object
        bool isTopDictionary = false;  // the dictionary that is the document's object
    };

    // Keeps what is wrong, with the line where the screen stands, for run;
    // the steps below answer false once they have refused the text.
    // Out of the way of the steps that call it, which stay small.
    [[gnu::noinline]] bool refuse(std::initializer_list<std::string_view> what) {
        for (const auto piece : what) problem_.append(piece);
        const auto line = 1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(pos_), '\n');
        problem_ += " at line " + std::to_string(line);
        return false;
    }

    const Frame* top() const { return open_.empty() ? nullptr : &open_.back(); }
    bool inText() const { return leaf_ && isTextElement(*leaf_); }
    bool inLeaf() const { return leaf_.has_value(); }
    bool decodingText() const { return query_ && inText(); }

    // Where the run of characters at pos_ ends (at the next "<" or the end
    // of the text), and whether an "&" comes first: eight bytes at a time,
    // since runs are many and short.
    std::size_t runEnd(bool& references) const {
        constexpr std::uint64_t kOnes = 0x0101010101010101, kLows = 0x7F7F7F7F7F7F7F7F;
        constexpr std::uint64_t kLessThans = kOnes * '<', kAmpersands = kOnes * '&';
        // The high bit of each byte of word that is zero, exactly: no carry
        // crosses from one byte to the next.
        const auto zeroBytes = [](std::uint64_t word) { return ~(((word & kLows) + kLows) | word | kLows); };
        const auto firstFlagged = [](std::uint64_t flags) {
            if constexpr (std::endian::native == std::endian::little) return std::countr_zero(flags) / 8;
            return std::countl_zero(flags) / 8;
        };
        std::size_t at = pos_;
        for (std::uint64_t word = 0; text_.size() - at >= sizeof word; at += sizeof word) {
            std::memcpy(&word, text_.data() + at, sizeof word);
            const auto lessThans = zeroBytes(word ^ kLessThans), ampersands = zeroBytes(word ^ kAmpersands);
            if (ampersands && (!lessThans || firstFlagged(ampersands) < firstFlagged(lessThans))) references = true;
            if (lessThans) return at + static_cast<std::size_t>(firstFlagged(lessThans));
        }
        for (; at < text_.size() && text_[at] != '<'; ++at) references = references || text_[at] == '&';
        return at;
    }

    [[gnu::always_inline]] bool characters() {
        bool references = false;
        const auto run = text_.substr(pos_, runEnd(references) - pos_);
        if (inText()) {
            std::size_t copied = 0;
            for (auto at = references ? run.find('&') : std::string_view::npos; at != std::string_view::npos;
                 at = run.find('&', at + 1)) {
                const auto reference = readReference(run.substr(at));
                if (reference.length == 0) {
                    pos_ += at;
                    return refuse({"Unknown or malformed character reference"});
                }
                if (decodingText()) {
                    addText(run.substr(copied, at - copied));
                    appendUTF8(copiedText(), reference.scalar);
                    copied = at + reference.length;
                }
            }
            if (decodingText()) addText(run.substr(copied));
        } else if (inLeaf()) {
            content_.append(run);
        } else if (!isAllSpace(run)) {
            return refuse({"Unexpected text outside a value"});
        }
        pos_ += run.size();
        return true;
    }

    [[gnu::always_inline]] bool markup() {
        const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        if (next == '/') return closingTag();
        if (next == '?') {
            if (top() || leaf_) return refuse({"Unexpected processing instruction"});
            // libplist looks for the end from the "?" on, so "<?>" is whole.
            const auto end = findOutsideQuotes(pos_ + 1, [this](std::size_t at) { return holdsAt(at, "?>"); });
            if (end == std::string_view::npos) return refuse({"Unterminated processing instruction"});
            pos_ = end + 2;
            return true;
        }
        if (next != '!') return openingTag();
        const auto rest = text_.substr(pos_);
        if (rest.starts_with("<!--")) {
            if (leaf_) return refuse({"Comment inside <", nameOf(*leaf_), ">"});
            const auto end = text_.find("-->", pos_ + 4);
            if (end == std::string_view::npos) return refuse({"Unterminated comment"});
            pos_ = end + 3;
            return true;
        }
        if (rest.starts_with("<![CDATA[")) return cdata();
        if (rest.starts_with("<!DOCTYPE")) return doctype();
        return refuse({"Unknown markup"});
    }

    // The first place from `from` on where found(place) holds, passing over
    // text in double quotes, as libplist reads declarations and tags (it
    // knows no single quotes). Absent when there is none, or a quote is
    // left open.
    template <class Found>
    std::size_t findOutsideQuotes(std::size_t from, const Found& found) const {
        for (auto i = from; i < text_.size(); ++i) {
            if (found(i)) return i;
            if (text_[i] == '"' && (i = text_.find('"', i + 1)) == std::string_view::npos) return i;
        }
        return std::string_view::npos;
    }

    bool cdata() {
        if (!inText()) return refuse({"Unexpected CDATA section"});
        constexpr std::size_t kOpening = 9;  // "<![CDATA["
        const auto end = text_.find("]]>", pos_);
        if (end == std::string_view::npos) return refuse({"Unterminated CDATA section"});
        const auto section = text_.substr(pos_ + kOpening, end - pos_ - kOpening);
        if (decodingText()) addText(section);
        pos_ = end + 3;
        return true;
    }

    // Property lists name their document type without an internal subset;
    // one with a subset (which may declare entities and hold markup of its
    // own) is refused rather than skipped the way libplist would skip it.
    bool doctype() {
        if (top() || leaf_ || sawRoot_ || sawDoctype_) return refuse({"Unexpected DOCTYPE"});
        sawDoctype_ = true;
        const auto end = findOutsideQuotes(
            pos_ + 1, [this](std::size_t at) { return text_[at] == '<' || text_[at] == '[' || text_[at] == '>'; });
        if (end == std::string_view::npos) return refuse({"Unterminated DOCTYPE"});
        if (text_[end] != '>') return refuse({"DOCTYPE with an internal subset"});
        pos_ = end + 1;
        return true;
    }

    // Whether the text at `at` is the literal, compared whole, which the
    // compiler does in a load or two.
    template <std::size_t kSize>
    bool holdsAt(std::size_t at, const char (&literal)[kSize]) const {
        return text_.size() - at >= kSize - 1 && std::memcmp(text_.data() + at, literal, kSize - 1) == 0;
    }

    // The tags met most, without attributes, known at a glance: the tag's
    // element and length, and whether it closes itself.
    struct PlainTag {
        Element element;
        std::size_t length;
        bool selfClosing;
    };
    [[gnu::always_inline]] std::optional<PlainTag> plainOpeningTag() const {
        if (text_.size() - pos_ < 2) return std::nullopt;
        switch (text_[pos_ + 1]) {
            case 'k':
                if (holdsAt(pos_, "<key>")) return PlainTag{Element::Key, 5, false};
                break;
            case 's':
                if (holdsAt(pos_, "<string>")) return PlainTag{Element::String, 8, false};
                if (holdsAt(pos_, "<string/>")) return PlainTag{Element::String, 9, true};
                break;
            case 'd':
                if (holdsAt(pos_, "<dict>")) return PlainTag{Element::Dict, 6, false};
                if (holdsAt(pos_, "<dict/>")) return PlainTag{Element::Dict, 7, true};
                if (holdsAt(pos_, "<data>")) return PlainTag{Element::Data, 6, false};
                if (holdsAt(pos_, "<date>")) return PlainTag{Element::Date, 6, false};
                break;
            case 'a':
                if (holdsAt(pos_, "<array>")) return PlainTag{Element::Array, 7, false};
                if (holdsAt(pos_, "<array/>")) return PlainTag{Element::Array, 8, true};
                break;
            case 't':
                if (holdsAt(pos_, "<true/>")) return PlainTag{Element::True, 7, true};
                break;
            case 'f':
                if (holdsAt(pos_, "<false/>")) return PlainTag{Element::False, 8, true};
                break;
            case 'i':
                if (holdsAt(pos_, "<integer>")) return PlainTag{Element::Integer, 9, false};
                break;
            case 'r':
                if (holdsAt(pos_, "<real>")) return PlainTag{Element::Real, 6, false};
                break;
            default: break;
        }
        return std::nullopt;
    }

    // Whether the closing tag of element stands here, without white space.
    [[gnu::always_inline]] bool plainClosingTag(Element element) const {
        switch (element) {
            case Element::Plist: return holdsAt(pos_, "</plist>");
            case Element::Array: return holdsAt(pos_, "</array>");
            case Element::Dict: return holdsAt(pos_, "</dict>");
            case Element::Key: return holdsAt(pos_, "</key>");
            case Element::String: return holdsAt(pos_, "</string>");
            case Element::Integer: return holdsAt(pos_, "</integer>");
            case Element::Real: return holdsAt(pos_, "</real>");
            case Element::Date: return holdsAt(pos_, "</date>");
            case Element::Data: return holdsAt(pos_, "</data>");
            case Element::True: return holdsAt(pos_, "</true>");
            case Element::False: return holdsAt(pos_, "</false>");
        }
        return false;
    }

    [[gnu::always_inline]] bool openingTag() {
        if (const auto plain = plainOpeningTag())
            return openElement(plain->element, pos_ + plain->length, plain->selfClosing);
        // libplist takes everything up to white space, "<" or ">" for the
        // name, and a name that ends in "/" right before ">" for an empty
        // element's.
        auto i = pos_ + 1;
        while (i < text_.size() && !endsTagName(text_[i])) ++i;
        auto name = text_.substr(pos_ + 1, i - pos_ - 1);
        if (i < text_.size() && text_[i] == '>' && name.ends_with('/')) name.remove_suffix(1);
        if (name.empty()) return refuse({"Unexpected character '<'"});
        // Attribute values may hold ">" but, as in all XML, never "<".
        for (bool quoted = false;; ++i) {
            if (i == text_.size()) return refuse({"Unexpected end of input inside a tag"});
            const char c = text_[i];
            if (c == '<') {
                pos_ = i;
                return refuse({"Malformed tag <", name, ">"});
            }
            if (c == '"') quoted = !quoted;
            if (c == '>' && !quoted) break;
        }
        const Tag* tag = tagNamed(name);
        if (!tag) return refuse({"Encountered unknown tag <", name, ">"});
        return openElement(tag->element, i + 1, text_[i - 1] == '/');
    }

    // Opens element, whose tag ends before `end`.
    [[gnu::always_inline]] bool openElement(Element element, std::size_t end, bool selfClosing) {
        // libplist refuses a key without content of its own, but reads
        // "<key></key>" as the empty key.
        if (selfClosing && element == Element::Key) return refuse({"Empty <key/>"});
        if (!admit(element)) return false;
        pos_ = end;
        if (isContainer(element) || element == Element::Plist) {
            open_.push_back(Frame{element, false, false, opensTopDictionary(element)});
        } else {
            leaf_ = element;
            content_.clear();
            textView_ = {};
            textCopied_ = false;
        }
        return !selfClosing || close();
    }

    // Whether a <dict> opened now is the document's object.
    bool opensTopDictionary(Element element) const {
        if (element != Element::Dict) return false;
        return open_.empty() || (open_.size() == 1 && open_.front().element == Element::Plist);
    }

    // Whether element may open here.
    [[gnu::always_inline]] bool admit(Element element) {
        if (rootClosed_) return refuse({"Unexpected <", nameOf(element), "> after the property list"});
        if (leaf_) return refuse({"Unexpected <", nameOf(element), "> inside <", nameOf(*leaf_), ">"});
        const Frame* parent = top();
        if (!parent) {
            if (element == Element::Key) return refuse({"Unexpected <", nameOf(element), "> outside a dictionary"});
            sawRoot_ = true;
        } else if (parent->element == Element::Plist) {
            if (!isValueElement(element)) return refuse({"Unexpected <", nameOf(element), "> in <plist>"});
            if (parent->hasObject)
                return refuse({"Unexpected <", nameOf(element), ">: a property list holds one object"});
        } else if (parent->element == Element::Array) {
            if (!isValueElement(element)) return refuse({"Unexpected <", nameOf(element), "> in <array>"});
        } else if (parent->element == Element::Dict) {
            if (!parent->awaitingValue && element != Element::Key)
                return refuse({"Expected <key> in <dict>, found <", nameOf(element), ">"});
            if (parent->awaitingValue && !isValueElement(element)) return refuse({"Missing value for key in <dict>"});
        }
        if (isContainer(element) && ++containers_ > kMaximumDepth)
            return refuse({"Lists and dictionaries nested too deeply"});
        if (query_) noteOpening(element, parent);
        return true;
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
    bool noteText(Element element, const Frame* parent) {
        const std::string_view text = textCopied_ ? std::string_view(textContent_) : textView_;
        if (!textsAreASCII_ && !isWellFormedUTF8(text)) return refuse({"Text that is not valid UTF-8"});
        if (!parent || !parent->isTopDictionary) return true;
        if (element == Element::Key) {
            keyMatched_ = text == query_->key;
        } else if (answering_) {
            query_->found = TopLevelQuery::Found::Text;
            query_->text = text;
        }
        return true;
    }

    // The decoded text of the open key or string grows part by part: it is
    // a view of the document while it is one run of it, a copy afterwards.
    void addText(std::string_view part) {
        if (!textCopied_ && textView_.empty()) {
            textView_ = part;
            return;
        }
        copiedText().append(part);
    }

    std::string& copiedText() {
        if (!textCopied_) {
            textContent_.assign(textView_);
            textCopied_ = true;
        }
        return textContent_;
    }

    [[gnu::always_inline]] bool closingTag() {
        const bool anyOpen = leaf_ || !open_.empty();
        const Element open = leaf_ ? *leaf_ : anyOpen ? open_.back().element : Element::Plist;
        // Nearly always the open element's own, so that is tried first.
        if (anyOpen && plainClosingTag(open)) {
            pos_ += nameOf(open).size() + 3;
            return close();
        }
        auto i = pos_ + 2;
        while (i < text_.size() && isNameCharacter(text_[i])) ++i;
        const auto name = text_.substr(pos_ + 2, i - pos_ - 2);
        while (i < text_.size() && isSpace(text_[i])) ++i;
        if (i >= text_.size() || text_[i] != '>') return refuse({"Malformed closing tag"});
        if (!anyOpen) return refuse({"Unexpected </", name, ">"});
        const Tag* tag = tagNamed(name);
        if (!tag || tag->element != open) return refuse({"Expected </", nameOf(open), ">, found </", name, ">"});
        pos_ = i + 1;
        return close();
    }

    // Closes the innermost element, checking its content.
    [[gnu::always_inline]] bool close() {
        if (!(leaf_ ? closeLeaf() : closeContainer())) return false;
        if (open_.empty()) {
            rootClosed_ = true;
        } else if (open_.back().element == Element::Plist) {
            open_.back().hasObject = true;
        } else if (open_.back().element == Element::Dict) {
            open_.back().awaitingValue = !open_.back().awaitingValue;
        }
        return true;
    }

    [[gnu::always_inline]] bool closeLeaf() {
        const Element element = *leaf_;
        switch (element) {
            case Element::Integer:
                if (!isIntegerText(content_)) return refuse({"Malformed integer in <integer>"});
                break;
            case Element::Real:
                if (!isRealText(content_)) return refuse({"Malformed real number in <real>"});
                break;
            case Element::Date:
                if (!isDateText(content_)) return refuse({"Malformed date in <date>"});
                break;
            case Element::Data:
                if (!isBase64Text(content_)) return refuse({"Malformed base64 data in <data>"});
                break;
            case Element::True:
            case Element::False:
                if (!isAllSpace(content_)) return refuse({"Unexpected text in <", nameOf(element), ">"});
                break;
            default: break;
        }
        leaf_.reset();
        return !query_ || !isTextElement(element) || noteText(element, top());
    }

    [[gnu::always_inline]] bool closeContainer() {
        const Frame& frame = open_.back();
        if (frame.element == Element::Plist && !frame.hasObject) return refuse({"Empty <plist>"});
        if (frame.element == Element::Dict && frame.awaitingValue)
            return refuse({"Missing value for the last key in <dict>"});
        if (frame.element != Element::Plist) --containers_;
        open_.pop_back();
        return true;
    }

    std::string_view text_;
    TopLevelQuery* query_;
    std::size_t pos_ = 0;
    std::vector<Frame> open_;
    std::size_t containers_ = 0;
    std::optional<Element> leaf_;  // the open element that is no container
    std::string content_;          // the text of the open number, date, data or boolean element
    // The decoded text of the open key or string, when asked a question.
    std::string_view textView_;
    std::string textContent_;
    bool textCopied_ = false;
    bool keyMatched_ = false;  // the last top-level key was the one asked for
    bool answering_ = false;   // the open top-level value is the one asked for
    std::string problem_;      // why the text is refused, once it is
    bool textsAreASCII_ = false;
    bool sawRoot_ = false;
    bool sawDoctype_ = false;
    bool rootClosed_ = false;
};

}  // namespace

// A document is UTF-8 throughout, markup and comments too: libplist drops a
// value replaced by a later one under the same key, and with it any bytes of
// it that are not UTF-8, so a check of the texts alone would let the reading
// of values and the one-pass answer disagree about the same document.
Result<void> screenXML(std::string_view text, TopLevelQuery* query) {
    if (!isWellFormedUTF8(text)) return fail("Document that is not valid UTF-8");
    return XMLScreen(text, query).run();
}

}  // namespace ns::plistscreen::detail
