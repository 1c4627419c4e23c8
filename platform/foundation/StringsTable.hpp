// Strings tables: the translations of an application's texts, one file per
// table and language, in the strings-file format:
//
//     /* A comment */
//     "key" = "value";
//     // Another comment
//     "key alone";               (the key is its own value)
//     plainKey = plain-value;    (letters, digits and _$+/:.- need no quotes)
//
// Quoted texts take the escapes \" \\ \' \a \b \f \n \r \t \v, up to three
// octal digits (\101) and \U with up to four hex digits (\U00e9). The file is
// UTF-8, or UTF-16 in either byte order with a byte-order mark; a UTF-8
// byte-order mark is skipped. A later entry for a key replaces an earlier
// one.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

class Data;
class Dictionary;

// Larger tables are not read: a file that size is no table of translations.
inline constexpr std::size_t kLargestStringsTable = std::size_t{16} << 20;

// The table's keys and values, both texts. Absent when data is absent, not in
// one of the encodings above, or not in the format (an unterminated text or
// comment, a missing "=" or ";", a stray character): a damaged table is
// ignored whole, never read in part.
Ref<Dictionary> stringsTableWithData(const Ref<Data>& data);
Ref<Dictionary> stringsTableWithText(std::u16string_view text);

}  // namespace ns
