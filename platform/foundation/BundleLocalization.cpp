// A bundle's translations: which language folders to search, from the
// user's language settings in the environment, and the strings tables found
// there, parsed once and kept while the file stays the same.
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/LocaleSettings.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/StringsTable.hpp"

namespace ns {

namespace {

// "pt_BR" may be kept as pt_BR.lproj, pt-BR.lproj or just pt.lproj.
void addFolderNames(std::vector<std::string>& folders, const std::string& language) {
    auto add = [&folders](std::string name) {
        name += ".lproj";
        for (const auto& known : folders)
            if (known == name) return;
        folders.push_back(std::move(name));
    };
    add(language);
    std::string other = language;
    for (char& c : other) c = c == '_' ? '-' : c == '-' ? '_' : c;
    add(other);
    if (const auto separator = language.find_first_of("_-"); separator != std::string::npos)
        add(language.substr(0, separator));
}

std::vector<std::string> localizationFolders(const Bundle& bundle) {
    std::vector<std::string> folders;
    for (const auto& language : locale::preferredLanguageSettings()) addFolderNames(folders, language);
    addFolderNames(folders, "Base");
    const auto region = bundle.infoDictionary()->objectForKeyAs<String>(u"CFBundleDevelopmentRegion");
    const std::string developmentRegion = region ? region->UTF8String() : "";
    addFolderNames(folders, locale::isLanguageIdentifier(developmentRegion) ? developmentRegion : "en");
    return folders;
}

// What makes a table file the one read before: the same file, unchanged.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct ParsedTable {
    FileIdentity identity;
    Ref<Dictionary> table;  // absent for a damaged file
};

class TableCache {
public:
    // The table in the file at path; absent when there is none, it is no
    // regular file, it is too large, or it is damaged.
    Ref<Dictionary> tableAtPath(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            static_cast<std::size_t>(status.st_size) > kLargestStringsTable) {
            forget(path);
            return nullptr;
        }
        const FileIdentity identity{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
        {
            const std::lock_guard lock(mutex_);
            if (const auto known = tables_.find(path); known != tables_.end() && known->second.identity == identity)
                return known->second.table;
        }
        auto table = stringsTableWithData(
            Data::dataWithContentsOfFile(String::withFileSystemRepresentation(path), FileReading::RegularFileOnly));
        const std::lock_guard lock(mutex_);
        tables_[path] = ParsedTable{identity, table};
        return table;
    }

private:
    void forget(const std::string& path) {
        const std::lock_guard lock(mutex_);
        tables_.erase(path);
    }

    std::mutex mutex_;
    std::map<std::string, ParsedTable> tables_;
};

TableCache& tableCache() {
    static TableCache cache;
    return cache;
}

}  // namespace

Ref<String> Bundle::localizedStringForKey(const Ref<String>& key, const Ref<String>& value,
                                          const Ref<String>& table) const {
    auto fallback = value && !value->isEmpty() ? value : key;
    if (!key) return value ? value : String::empty();
    const auto resources = fileSystemRepresentation(resourcePath());
    const auto tableName = table && !table->isEmpty() ? table : u"Localizable"_s;
    const auto fileName = fileSystemRepresentation(tableName->stringByAppendingPathExtension(u"strings"));
    if (!resources || !fileName) return fallback;

    auto folders = localizationFolders(*this);
    folders.emplace_back();  // tables kept in the resources folder itself
    for (const auto& folder : folders) {
        const std::string path = *resources + "/" + (folder.empty() ? "" : folder + "/") + *fileName;
        if (const auto found = tableCache().tableAtPath(path)) {
            if (auto translation = found->objectForKeyAs<String>(key->view())) return translation;
        }
    }
    return fallback;
}

}  // namespace ns
