// The preference store's journal, <preferences file>.journal: the writes
// not yet folded into the preferences file, one record each, appended by
// every process that shares the domain. A record is appended with a single
// write(2), so it is in the kernel, and survives the end of its process,
// the moment the write returns.
//
// The file starts with a 16-byte header, "defjrnl1" and a random 64-bit
// identity that changes whenever the journal is emptied after a fold, so a
// reader can tell a fold from growth. Records follow, each a 16-byte frame
// and a payload (UserDefaultsRecord.hpp):
//
//   marker          4 bytes, 0xD3C0A1E5
//   payload length  4 bytes
//   payload CRC-32  4 bytes
//   frame CRC-32    4 bytes, of the twelve bytes before it
//
// all little-endian. A record cut short or damaged (a process or machine
// that stopped in the middle of it) fails its checks. A scan skips such a
// record when a whole one follows it, and otherwise stops in front of it:
// at the end of the file it may be a record still being written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileDescriptor.hpp"

namespace ns {

class DefaultsJournal {
public:
    static constexpr std::uint64_t kHeaderSize = 16;
    // The largest payload one write(2) is sure to take whole.
    static constexpr std::size_t kLargestPayload = std::size_t{1} << 30;

    // The records found from some offset on.
    struct Scan {
        Data::Bytes bytes;                                       // what was read
        std::vector<std::pair<std::size_t, std::size_t>> found;  // offset and length of each payload in bytes
        std::uint64_t end = 0;                                   // where the next scan starts

        std::span<const std::uint8_t> payload(std::size_t index) const {
            return std::span<const std::uint8_t>(bytes).subspan(found[index].first, found[index].second);
        }
    };

    DefaultsJournal() = default;  // no journal
    explicit DefaultsJournal(FileDescriptor file) : file_(std::move(file)) {}

    bool isOpen() const noexcept { return file_.valid(); }

    Result<std::uint64_t> size() const;
    // The identity in the header; a failure when the file is too short to
    // hold a header or holds another kind of header.
    Result<std::uint64_t> identity() const;
    Result<Data::Bytes> contents() const;

    // Appends one record holding payload (which must not be empty); the size
    // of the journal just after it.
    Result<std::uint64_t> append(std::string_view payload);
    Result<Scan> scan(std::uint64_t from) const;
    // Empties the journal under a new identity, durably; the new identity.
    // Only while no other process can append.
    Result<std::uint64_t> reset();
    // Cuts off what follows end (a damaged tail). Only while no other
    // process can append.
    Result<void> cut(std::uint64_t end);
    Result<void> sync();

private:
    FileDescriptor file_;
};

}  // namespace ns
