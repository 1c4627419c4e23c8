// Delimited text read with one cursor over the units: runs of ordinary
// characters are taken whole, and each important character (the delimiter,
// the quote, a line end) decides what happens next. Every step takes at
// least one unit, so reading always ends.
#include "Basalt/Foundation+Halvern/StringDelimitedText.hpp"

#include <string>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

constexpr std::size_t kFieldsReservedPerRow = 30;
constexpr char16_t kQuote = u'"';

bool isLineEnd(char16_t c) { return (c >= u'\n' && c <= u'\r') || c == 0x85 || c == 0x2028 || c == 0x2029; }

class DelimitedTextReader {
public:
    DelimitedTextReader(std::u16string_view text, char16_t delimiter) : text_(text), delimiter_(delimiter) {}

    ns::Ref<ns::Array> rows() {
        ns::Array::Storage rows;
        while (at_ < text_.size()) {
            auto row = readRow();
            if (!row.empty()) rows.push_back(ns::Array::withObjects(std::move(row)));
        }
        return ns::Array::withObjects(std::move(rows));
    }

private:
    bool isImportant(char16_t c) const { return c == delimiter_ || c == kQuote || isLineEnd(c); }
    // White space after a delimiter that is skipped: never the delimiter
    // itself, so a tab-delimited text keeps its empty fields.
    bool isSkippableBlank(char16_t c) const { return c != delimiter_ && blanks_.characterIsMember(c); }

    // The fields go to one list kept for every row, with room for 30, and
    // each row's list is made of exactly its own fields.
    ns::Array::Storage readRow() {
        row_.clear();
        readFields();
        return {std::make_move_iterator(row_.begin()), std::make_move_iterator(row_.end())};
    }

    void readFields() {
        std::u16string field;
        bool inQuotes = false;
        auto endField = [this, &field](bool evenWhenEmpty) {
            if (evenWhenEmpty || !field.empty()) row_.push_back(ns::String::withUnits(std::move(field)));
            field.clear();
        };
        for (;;) {
            const std::size_t start = at_;
            while (at_ < text_.size() && !isImportant(text_[at_])) ++at_;
            field.append(text_.substr(start, at_ - start));
            if (at_ == text_.size()) {
                endField(false);
                return;
            }
            const char16_t c = text_[at_];
            if (isLineEnd(c)) {
                const std::size_t lineEnds = at_;
                while (at_ < text_.size() && isLineEnd(text_[at_])) ++at_;
                if (!inQuotes) {
                    endField(false);
                    return;
                }
                field.append(text_.substr(lineEnds, at_ - lineEnds));
            } else if (c == kQuote) {
                ++at_;
                if (!inQuotes) {
                    inQuotes = true;
                } else if (at_ < text_.size() && text_[at_] == kQuote) {
                    ++at_;
                    field.push_back(kQuote);
                } else {
                    inQuotes = false;
                }
            } else {  // the delimiter
                ++at_;
                if (inQuotes) {
                    field.push_back(delimiter_);
                } else {
                    endField(true);
                    while (at_ < text_.size() && isSkippableBlank(text_[at_])) ++at_;
                }
            }
        }
    }

    std::u16string_view text_;
    char16_t delimiter_;
    const ns::CharacterSet& blanks_ = *ns::CharacterSet::whitespaceCharacterSet();  // kept for the process
    std::size_t at_ = 0;
    ns::Array::Storage row_ = [] {
        ns::Array::Storage fields;
        fields.reserve(kFieldsReservedPerRow);
        return fields;
    }();
};

}  // namespace

ns::Ref<ns::Array> parsedDSVWithDelimiter(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& delimiter) {
    if (!text || !delimiter || delimiter->length() != 1) return nullptr;
    return DelimitedTextReader(text->view(), delimiter->view()[0]).rows();
}

}  // namespace basalt
