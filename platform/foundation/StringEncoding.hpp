// Text from bytes in a named encoding, and the platform's automatic
// detection of the encoding of bytes whose encoding nobody gave, over ICU's
// charset detector.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Data;

// The platform's encoding numbers, for the encodings this stand-in reads.
using NSStringEncoding = unsigned long;
inline constexpr NSStringEncoding NSASCIIStringEncoding = 1;
inline constexpr NSStringEncoding NSJapaneseEUCStringEncoding = 3;
inline constexpr NSStringEncoding NSUTF8StringEncoding = 4;
inline constexpr NSStringEncoding NSISOLatin1StringEncoding = 5;
inline constexpr NSStringEncoding NSShiftJISStringEncoding = 8;
inline constexpr NSStringEncoding NSISOLatin2StringEncoding = 9;
// UTF-16, in the order a leading byte-order mark gives, else big-endian.
inline constexpr NSStringEncoding NSUnicodeStringEncoding = 10;
inline constexpr NSStringEncoding NSWindowsCP1251StringEncoding = 11;
inline constexpr NSStringEncoding NSWindowsCP1252StringEncoding = 12;
inline constexpr NSStringEncoding NSWindowsCP1253StringEncoding = 13;
inline constexpr NSStringEncoding NSWindowsCP1254StringEncoding = 14;
inline constexpr NSStringEncoding NSWindowsCP1250StringEncoding = 15;
inline constexpr NSStringEncoding NSISO2022JPStringEncoding = 21;
inline constexpr NSStringEncoding NSUTF16BigEndianStringEncoding = 0x90000100;
inline constexpr NSStringEncoding NSUTF16LittleEndianStringEncoding = 0x94000100;
inline constexpr NSStringEncoding NSUTF32BigEndianStringEncoding = 0x98000100;
inline constexpr NSStringEncoding NSUTF32LittleEndianStringEncoding = 0x9C000100;

// The text the whole of data stands for in encoding; absent when a byte
// sequence is not text in it, or the platform has no such encoding here.
// ASCII takes only bytes below 0x80, ISO Latin 1 any byte; UTF-8 keeps a
// byte-order mark as U+FEFF, the UTF-16 and UTF-32 forms with a byte order
// of their own keep it too, and Unicode reads it as the byte order.
Ref<String> stringWithData(const Data& data, NSStringEncoding encoding);

// The encoding data most likely is in, with the text in *convertedString,
// or 0 when no encoding is likely enough. ICU's detector weighs the first
// 64 KiB (byte patterns, byte-order marks, letter frequencies of many
// languages); of its guesses, the likeliest counts that it is at least 50 of
// 100 sure of, that is one of the encodings above, and that turns the whole
// of data into text. A leading byte-order mark is not part of the text.
NSStringEncoding stringEncodingForData(const Data& data, Ref<String>* convertedString);

}  // namespace ns
