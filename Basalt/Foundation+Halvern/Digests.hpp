// Byte data as lowercase hexadecimal text: the bytes themselves, or their
// MD5, SHA-1 or SHA-256 digest (32, 40 and 64 characters), also of a file's
// contents read in pieces. Two digits a byte, bytes in order, no separators
// or prefix.
//
// The whole data is digested in one pass, however long: data of 4 GiB and
// more is digested whole, not cut to a 32-bit length. An absent receiver
// gives absent; empty data gives the digest of the empty message.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Data;
}  // namespace ns

namespace basalt {

ns::Ref<ns::String> MD5(const ns::Ref<ns::Data>& data);
ns::Ref<ns::String> SHA1(const ns::Ref<ns::Data>& data);
ns::Ref<ns::String> SHA256(const ns::Ref<ns::Data>& data);

// The digest of the file at path, as MD5(contents(path)) and so on gives
// it, but read through one small buffer: memory stays a few tens of
// kilobytes whatever the file's size. Absent for a missing or unreadable
// file, for anything but a regular file, and for an absent path.
ns::Ref<ns::String> fileMD5(const ns::Ref<ns::String>& path);
ns::Ref<ns::String> fileSHA1(const ns::Ref<ns::String>& path);
ns::Ref<ns::String> fileSHA256(const ns::Ref<ns::String>& path);

// SHA-1 of the text's UTF-8 form as a C string: up to, not including, the
// first U+0000, so text without one is digested whole. Absent when the text
// has no UTF-8 form (an unpaired surrogate).
ns::Ref<ns::String> SHA1(const ns::Ref<ns::String>& text);

// The bytes as hex text, twice as long as the data; empty data gives the
// empty text.
ns::Ref<ns::String> hexString(const ns::Ref<ns::Data>& data);

}  // namespace basalt
