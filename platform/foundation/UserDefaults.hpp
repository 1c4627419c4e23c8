// The preference store: one domain per application, kept in
// ~/Library/Preferences/<bundle identifier>.plist (under $HOME) as a binary
// property list.
//
// The file is read once, when the store is made. Every write is visible at
// once to every thread of the process; writes are coalesced (those within a
// tenth of a second share one save) and saved in the background by atomic
// replace (temporary file, fsync, rename), and saved at normal exit. A
// damaged file is set aside as <file>.damaged-<UTC time>, reported once to
// the system log and standard error, and the store starts empty; if it cannot
// be set aside, the store keeps its changes in memory and never writes over
// it. Safe for concurrent use from many threads.
//
// Each store owns its file: two stores made on one file in one process do
// not see each other's writes (use the standard store). A process forked from
// the one that made a store does not save it at exit.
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
    // Saves pending writes now; false when the file could not be written.
    bool synchronize();

    const Ref<String>& domain() const noexcept { return domain_; }
    const Ref<String>& filePath() const noexcept { return file_; }

    std::string_view className() const override;

private:
    std::unique_ptr<DefaultsStore> store_;
    Ref<String> domain_;
    Ref<String> file_;
};

}  // namespace ns
