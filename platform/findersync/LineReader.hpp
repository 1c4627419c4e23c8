// Lines read from a file descriptor, as both ends of the extension channel
// read them: in large reads, split at "\n", each line at most a bounded
// length so that a peer cannot make the reader hold without limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fi {

class LineReader {
public:
    // Every real message is far shorter.
    static constexpr std::size_t kMaximumLineBytes = std::size_t{1} << 20;

    enum class Fill {
        Read,        // more bytes arrived
        EndOfFile,   // the writer closed its end
        WouldBlock,  // a descriptor that does not block has nothing now
        Failed,      // the read failed (errno says why)
    };

    // Reads fd, which stays the caller's.
    explicit LineReader(int fd) : fd_(fd) {}

    // One read of the descriptor, retried when interrupted.
    Fill fill();

    struct Line {
        std::string_view text;  // without its "\n"; valid until the next call
        bool tooLong = false;   // longer than the bound: text is its start only
    };
    // The next whole line read so far. A line over the bound is answered
    // once, marked, and the rest of it up to its "\n" is dropped.
    std::optional<Line> nextLine();
    // The bytes after the last "\n" at the end of the input: a last line
    // without its "\n".
    std::string_view rest() const { return unread(); }

private:
    std::string_view unread() const { return std::string_view(buffer_.data() + start_, end_ - start_); }

    int fd_;
    // Bytes read are buffer_[0, end_); the buffer only grows, so a read
    // never clears memory it is about to fill.
    std::vector<char> buffer_;
    std::size_t end_ = 0;
    std::size_t start_ = 0;      // where the unread lines begin
    std::size_t searched_ = 0;   // bytes from start_ known to hold no "\n"
    bool skippingLong_ = false;  // dropping the rest of a line over the bound
};

}  // namespace fi
