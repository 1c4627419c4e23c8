// The preference store: one domain per application, kept in
// ~/Library/Preferences/<bundle identifier>.plist (under $HOME) as a binary
// property list, the file of record, which other programs and people read.
//
// Every write is visible at once to every thread of the process, and before
// the setter returns it is appended, as one record, to the journal beside
// the file (<file>.journal): it survives the process ending in any way from
// then on, a crash or a kill as much as an exit. synchronize and normal exit
// make it durable on disk as well. Loading reads the file and replays the
// journal over it; a record cut short at its end is ignored. When the
// journal grows larger than the file (and than 1 MiB), and at normal exit of
// a process that wrote, it is folded into the file: under an exclusive lock
// (<file>.lock) the file is replaced atomically with every value and the
// journal emptied. Temporary files a killed process left behind are removed
// when a store is made.
//
// Any number of processes, and stores, may share a domain. Each sees the
// writes of the others after synchronize, and otherwise within about a
// second (reads look at most once a second); no write of any of them is
// lost, and per key the last write to reach the journal wins.
//
// A damaged file (read whole, but no property list holding a dictionary,
// or not a regular file) is set aside as <file>.damaged-<UTC time> and
// reported once to the system log and standard error; if it cannot be set
// aside, the store works in memory and never writes over it. A file that
// cannot be read right now (out of descriptors, no access, an I/O error) is
// left alone the same way: reported once, the store works in memory. A save
// that fails (a full or read-only disk) is reported once; the writes stay in
// memory, synchronize answers false and unsavedKeys names them until a later
// synchronize or fold saves them. In a process forked from the one that made
// a store, the store leaves the files to its maker: writes stay in memory.
//
// Safe for concurrent use from many threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;
class DefaultsStore;
class Dictionary;
class MutableDictionary;
class URL;

class UserDefaults final : public Object {
public:
    // The store of the main bundle's identifier (the executable's name when
    // the bundle has none).
    static Ref<UserDefaults> standardUserDefaults();
    // Saves and forgets the standard store, so the next use reads it anew.
    static void resetStandardUserDefaults();

    // The store of one domain, kept in file.
    UserDefaults(Ref<String> domain, Ref<String> file);
    ~UserDefaults() override;

    // Readers give absent, 0 or false for a missing key and for a value of
    // a kind they do not read.
    Ref<Object> objectForKey(std::u16string_view key) const;
    Ref<String> stringForKey(std::u16string_view key) const;  // a number reads as its text
    Ref<Array> arrayForKey(std::u16string_view key) const;
    Ref<Dictionary> dictionaryForKey(std::u16string_view key) const;
    // A text holding an absolute path, "~" or "~/...", is a file URL (a folder
    // URL when it ends in "/"); another text is the URL it spells, if that
    // has a scheme.
    Ref<URL> URLForKey(std::u16string_view key) const;
    // Numbers, and texts read as the platform's integerValue and doubleValue
    // read them ("12abc" is 12, "abc" 0).
    std::int64_t integerForKey(std::u16string_view key) const;
    float floatForKey(std::u16string_view key) const;
    double doubleForKey(std::u16string_view key) const;
    bool boolForKey(std::u16string_view key) const;  // texts as the platform's boolValue

    // Absent removes the key. A value that is not a property-list value
    // raises NSInvalidArgumentException. The store keeps an unchangeable
    // copy, so later changes to a changeable value do not reach it.
    void setObject(const Ref<Object>& value, std::u16string_view key);
    // A file URL is kept as its path (with a final "/" for a folder URL),
    // any other URL as its text; URLForKey gives the same URL back.
    void setURL(const Ref<URL>& url, std::u16string_view key);
    void setInteger(std::int64_t value, std::u16string_view key);
    void setFloat(float value, std::u16string_view key);
    void setDouble(double value, std::u16string_view key);
    void setBool(bool value, std::u16string_view key);
    void removeObjectForKey(std::u16string_view key);

    // Every entry, as an unchangeable dictionary.
    Ref<Dictionary> dictionaryRepresentation() const;
    // Makes every write durable and reads the writes of other processes;
    // false when anything written could not be saved.
    bool synchronize();
    // The keys whose latest write is not saved on disk, in code-unit order.
    Ref<Array> unsavedKeys() const;

    const Ref<String>& domain() const noexcept { return domain_; }
    const Ref<String>& filePath() const noexcept { return file_; }

    std::string_view className() const override;

private:
    std::unique_ptr<DefaultsStore> store_;
    Ref<String> domain_;
    Ref<String> file_;
};

}  // namespace ns
