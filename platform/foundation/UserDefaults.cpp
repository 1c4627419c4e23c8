// The preference store's typed readers and writers, and the standard store
// of the running application.
#include "platform/foundation/UserDefaults.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaultsStore.hpp"

namespace ns {

namespace {

Ref<String> homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return String::withUTF8Lossy(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return String::withUTF8Lossy(found->pw_dir);
    return u"/"_s;
}

bool isUsableFileName(const Ref<String>& name) {
    return name && !name->isEmpty() && name->view() != u"." && name->view() != u".." &&
           name->view().find_first_of(u"/\0", 0, 2) == std::u16string_view::npos;
}

Ref<String> runningExecutableName() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return nullptr;
    return String::withUTF8Lossy(std::string_view(buffer.data(), static_cast<std::size_t>(length)))
        ->lastPathComponent();
}

// The main bundle's identifier, or the executable's name when the bundle
// has none that can name a file.
Ref<String> standardDomain() {
    auto identifier = Bundle::mainBundle()->bundleIdentifier();
    if (isUsableFileName(identifier)) return identifier;
    auto name = runningExecutableName();
    return isUsableFileName(name) ? name : u"unnamed"_s;
}

Ref<String> preferencesFile(const Ref<String>& domain) {
    return homeFolder()
        ->stringByAppendingPathComponent(u"Library/Preferences")
        ->stringByAppendingPathComponent(domain->stringByAppendingString(u".plist")->view());
}

struct StandardStore {
    std::mutex mutex;
    Ref<UserDefaults> defaults;
};

// Never destroyed, so the store is still there for the exit handler.
StandardStore& standardStore() {
    static auto* store = new StandardStore;
    return *store;
}

// "~" and "~/..." are in the home folder; other texts that start with "/"
// are absolute paths; anything else must be a URL with a scheme.
Ref<URL> urlFromText(const Ref<String>& text) {
    auto path = text;
    if (text->view() == u"~" || text->hasPrefix(u"~/"))
        path = homeFolder()->stringByAppendingString(text->view().substr(1));
    if (path->isAbsolutePath()) return URL::fileURLWithPath(path, path->hasSuffix(u"/"));
    auto url = URL::URLWithString(text);
    return url && url->scheme() ? url : nullptr;
}

}  // namespace

Ref<UserDefaults> UserDefaults::standardUserDefaults() {
    auto& standard = standardStore();
    const std::lock_guard lock(standard.mutex);
    if (!standard.defaults) {
        const auto domain = standardDomain();
        standard.defaults = std::make_shared<UserDefaults>(domain, preferencesFile(domain));
    }
    return standard.defaults;
}

void UserDefaults::resetStandardUserDefaults() {
    Ref<UserDefaults> previous;
    {
        auto& standard = standardStore();
        const std::lock_guard lock(standard.mutex);
        previous = std::move(standard.defaults);
    }
    if (previous) previous->synchronize();
}

UserDefaults::UserDefaults(Ref<String> domain, Ref<String> file)
    : store_(std::make_unique<DefaultsStore>(utf8(file))), domain_(std::move(domain)), file_(std::move(file)) {}

UserDefaults::~UserDefaults() = default;

Ref<Object> UserDefaults::objectForKey(std::u16string_view key) const { return store_->value(key); }

Ref<String> UserDefaults::stringForKey(std::u16string_view key) const {
    const auto value = store_->value(key);
    if (auto text = cast<String>(value)) return text;
    if (const auto number = cast<Number>(value)) return number->description();
    return nullptr;
}

Ref<Array> UserDefaults::arrayForKey(std::u16string_view key) const { return cast<Array>(store_->value(key)); }

Ref<Dictionary> UserDefaults::dictionaryForKey(std::u16string_view key) const {
    return cast<Dictionary>(store_->value(key));
}

Ref<URL> UserDefaults::URLForKey(std::u16string_view key) const {
    const auto text = cast<String>(store_->value(key));
    return text ? urlFromText(text) : nullptr;
}

std::int64_t UserDefaults::integerForKey(std::u16string_view key) const {
    const auto value = store_->value(key);
    if (const auto number = cast<Number>(value)) return number->integerValue();
    if (const auto text = cast<String>(value)) return text->longLongValue();
    return 0;
}

float UserDefaults::floatForKey(std::u16string_view key) const { return static_cast<float>(doubleForKey(key)); }

double UserDefaults::doubleForKey(std::u16string_view key) const {
    const auto value = store_->value(key);
    if (const auto number = cast<Number>(value)) return number->doubleValue();
    if (const auto text = cast<String>(value)) return text->doubleValue();
    return 0;
}

bool UserDefaults::boolForKey(std::u16string_view key) const {
    const auto value = store_->value(key);
    if (const auto number = cast<Number>(value)) return number->boolValue();
    if (const auto text = cast<String>(value)) return text->boolValue();
    return false;
}

void UserDefaults::setObject(const Ref<Object>& value, std::u16string_view key) {
    if (!value) return store_->setValue(key, nullptr);
    auto copy = PropertyListSerialization::propertyListDeepCopy(value, PropertyListMutability::Immutable);
    if (!copy) {
        std::u16string reason(u"Attempt to insert non-property list object ");
        reason.append(value->description()->view());
        reason.append(u" for key ");
        reason.append(key);
        Exception::raise(NSInvalidArgumentException, String::withUnits(std::move(reason)));
    }
    store_->setValue(key, std::move(copy));
}

// File URLs are kept as their path, with a final "/" for a folder, so that
// the file is readable in the stored preferences and URLForKey gives the
// same URL back; other URLs as their text.
void UserDefaults::setURL(const Ref<URL>& url, std::u16string_view key) {
    if (!url) return store_->setValue(key, nullptr);
    auto path = url->isFileURL() ? url->path() : nullptr;
    if (path && url->hasDirectoryPath() && !path->hasSuffix(u"/")) path = path->stringByAppendingString(u"/");
    store_->setValue(key, path ? path : url->absoluteString());
}

void UserDefaults::setInteger(std::int64_t value, std::u16string_view key) {
    store_->setValue(key, Number::numberWithInteger(value));
}

void UserDefaults::setFloat(float value, std::u16string_view key) {
    store_->setValue(key, Number::numberWithFloat(value));
}

void UserDefaults::setDouble(double value, std::u16string_view key) {
    store_->setValue(key, Number::numberWithDouble(value));
}

void UserDefaults::setBool(bool value, std::u16string_view key) {
    store_->setValue(key, Number::numberWithBool(value));
}

void UserDefaults::removeObjectForKey(std::u16string_view key) { store_->setValue(key, nullptr); }

Ref<Dictionary> UserDefaults::dictionaryRepresentation() const { return Dictionary::withStorage(store_->entries()); }

bool UserDefaults::synchronize() { return store_->synchronize(); }

Ref<Array> UserDefaults::unsavedKeys() const {
    Array::Storage keys;
    for (auto& key : store_->unsavedKeys()) keys.push_back(std::move(key));
    return Array::withObjects(std::move(keys));
}

std::string_view UserDefaults::className() const { return "NSUserDefaults"; }

}  // namespace ns
