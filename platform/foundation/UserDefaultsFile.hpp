// The preference store's files on disk: the preferences file itself (read
// whole, set aside when damaged, replaced atomically), the temporary files
// its replacement goes through, and opening the domain's other files (the
// journal and the lock file) with a verdict on what the store may do with
// them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/Result.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/FileDescriptor.hpp"

namespace ns::defaultsfile {

// What the file at a path is: equal identities mean the file was neither
// replaced nor changed in between. A missing file has the zero identity.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const std::string& path);

struct Loaded {
    enum class State {
        Missing,     // no file: no preferences yet
        Read,        // values holds them
        Damaged,     // read whole (or not a regular file), and it holds no preferences
        Unreadable,  // cannot be read right now (out of descriptors, no access, I/O error)
    };
    State state = State::Missing;
    Dictionary::Storage values;
    std::string problem;  // for Damaged and Unreadable, in words
    Identity identity;    // of the file that was read
};

// The preferences file at path, binary or XML.
Loaded read(const std::string& path);

// Renames the file at path to path.damaged-<UTC time> (with a number added
// when that name is taken); the new name.
Result<std::string> setAside(const std::string& path);
// Writes bytes to a new file named as setAside names them; its name.
Result<std::string> keepCopy(const std::string& path, std::span<const std::uint8_t> bytes);

// Replaces the file at path with bytes: a temporary file beside it
// (".<name>.tmp-<process>-<random>", mode 0600 or the replaced file's),
// synced, renamed over it, the folder synced. The new file's identity.
Result<Identity> replace(const std::string& path, std::span<const std::uint8_t> bytes);
// Removes the temporary files of replacements of path whose process is no
// longer running. Only while no other process can be replacing the file.
void removeStaleTemporaryFiles(const std::string& path);

// Creates the folders above path that are missing.
void makeFolders(const std::string& path);

// What the store may do with one of its files once opened.
enum class Access {
    ReadWrite,
    ReadOnly,     // the file system, the folder or the file refuses writing
    Unavailable,  // cannot even be read right now
};

struct Opened {
    FileDescriptor file;  // empty for ReadOnly when there is no file
    Access access = Access::Unavailable;
    std::string problem;  // why not ReadWrite, in words
};

// Opens path for reading and writing, creating it (mode 0600) when
// missing, and falls back to reading where writing is refused; or, when
// writable is false, opens it for reading.
Opened openDomainFile(const std::string& path, bool writable);

// A problem of the store, to the system log and standard error.
void report(const std::string& message);

// A random number that is never 0, to name a journal, a store or a
// temporary file by.
std::uint64_t randomNumber();

}  // namespace ns::defaultsfile
