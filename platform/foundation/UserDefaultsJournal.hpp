// The preference store's journal, <preferences file>.journal: the writes
// not yet folded into the preferences file, one record each, written by
// every process that shares the domain. A record is written with a single
// pwrite(2) into room reserved for it (UserDefaultsLock.hpp), so it is in
// the kernel, and survives the end of its process, the moment the write
// returns. The file grows in chunks ahead of the records, so that making a
// record durable rarely has to record a new size or new blocks as well.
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
// all little-endian, and then zeros up to the end of the file. A record cut
// short or damaged (a process or machine that stopped in the middle of it),
// and room reserved but not yet written, fail the checks. A scan stops in
// front of such a gap, as a record may still be being written into it; a
// scan made while no process can write skips it.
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
    // The largest payload one pwrite(2) is sure to take whole.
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

    // The room a record holding payload takes.
    static std::uint64_t recordSize(std::string_view payload);
    // Writes the record holding payload (not empty, at most
    // kLargestPayload bytes) into the room reserved for it at offset.
    Result<void> write(std::string_view payload, std::uint64_t offset);
    // The records between from and to; past gaps when skipGaps (only while
    // no process can write).
    Result<Scan> scan(std::uint64_t from, std::uint64_t to, bool skipGaps) const;
    // Empties the journal under a new identity, durably; the new identity.
    // Only while no other process can write.
    Result<std::uint64_t> reset();
    // Cuts off what follows end (a damaged tail, room never used). Only
    // while no other process can write.
    Result<void> cut(std::uint64_t end);
    Result<void> sync();
    // Looks at the file's size again before the next write: another
    // process may have emptied or grown it.
    void forgetSize() noexcept { allocated_ = 0; }

private:
    // Makes the file reach at least end, a chunk ahead.
    void growTo(std::uint64_t end);

    FileDescriptor file_;
    std::uint64_t allocated_ = 0;  // the file's size when last grown or looked at
    bool allocates_ = true;        // false where the file system cannot allocate ahead
};

}  // namespace ns
