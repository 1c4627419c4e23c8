// The two-letter language codes of ISO 639-1 and their three-letter
// bibliographic codes of ISO 639-2. Internal to the language extensions.
#pragma once

#include <span>
#include <string_view>

namespace basalt {

struct LanguageCode {
    std::u16string_view twoLetter;
    std::u16string_view threeLetter;
};

// Every ISO 639-1 code, "bh" (Bihari, "bih") among them, in the order of
// the two-letter codes.
std::span<const LanguageCode> languageCodes();

// The three-letter code of a two-letter one, matched case-sensitively and
// whole ("de" is "ger", "DE" and "de-AT" are no code); empty for no code.
// Where ISO 639-2 has two codes this is the bibliographic one ("fr" is
// "fre", not "fra"); Croatian and Serbian have the current ones, "hrv" and
// "srp".
std::u16string_view threeLetterLanguageCode(std::u16string_view twoLetterCode);

}  // namespace basalt
