// The preference store: one domain per application, kept in
// ~/Library/Preferences/<bundle identifier>.plist (under $HOME) as a binary
// property list.
//
// The file is read once, when the store is first used. Every write is visible
// at once to every thread of the process; writes are coalesced and saved in
// the background by atomic replace (temporary file, fsync, rename), and saved
// at normal exit. A damaged file is set aside under a new name, reported once,
// and the store starts empty. Safe for concurrent use from many threads.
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

    Ref<Object> objectForKey(std::u16string_view key) const;
    Ref<String> stringForKey(std::u16string_view key) const;  // a number reads as its text
    Ref<Array> arrayForKey(std::u16string_view key) const;
    Ref<Dictionary> dictionaryForKey(std::u16string_view key) const;
    Ref<URL> URLForKey(std::u16string_view key) const;  // also an absolute path text
    std::int64_t integerForKey(std::u16string_view key) const;  // also a text holding an integer
    float floatForKey(std::u16string_view key) const;
    double doubleForKey(std::u16string_view key) const;
    bool boolForKey(std::u16string_view key) const;

    // Absent removes the key. A value that is not a property-list value
    // raises NSInvalidArgumentException.
    void setObject(const Ref<Object>& value, std::u16string_view key);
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
