// Building CodeResources from a bundle's files.
#include "platform/codesign/ResourceSealer.hpp"

#include "platform/codesign/FileDigest.hpp"
#include "platform/codesign/FolderWalk.hpp"
#include "platform/codesign/NestedCode.hpp"
#include "platform/codesign/ResourceCheck.hpp"
#include "platform/codesign/ResourceSeal.hpp"

namespace ns::codesign {

namespace {

class Sealer {
public:
    explicit Sealer(const std::set<std::string>& excluded)
        : excluded_(excluded), rules_(ResourceRules::standardRules()), legacyRules_(ResourceRules::legacyRules()) {}

    bool visit(const FolderEntry& entry) {
        if (excluded_.count(entry.relativePath) != 0 || !sound_) {
            return false;
        }
        const ResourceRule* rule = rules_.match(entry.relativePath);
        if (entry.kind == EntryKind::Folder) {
            if (rule != nullptr && rule->nested && !rule->omit && isNestedBundle(entry.path)) {
                sealNested(entry);
                return false;
            }
            return true;
        }
        if (rule == nullptr || rule->omit) {
            return false;
        }
        if (entry.kind == EntryKind::SymbolicLink) {
            sealLink(entry);
        } else if (entry.kind == EntryKind::File) {
            auto nested = rule->nested ? describeNestedCode(entry.path) : std::nullopt;
            if (nested) {
                files_[entry.relativePath] = std::move(*nested);
            } else {
                sealFile(entry, rule->optional);
            }
        }
        return false;
    }

    std::optional<std::string> finish() const {
        if (!sound_) {
            return std::nullopt;
        }
        return writeResourceSeal(legacyFiles_, legacyRules_, files_, rules_);
    }

private:
    void sealNested(const FolderEntry& entry) {
        auto nested = describeNestedCode(entry.path);
        sound_ = sound_ && nested.has_value();  // unsigned nested bundles must be signed first
        if (nested) {
            files_[entry.relativePath] = std::move(*nested);
        }
    }

    void sealLink(const FolderEntry& entry) {
        SealedResource link;
        link.kind = SealedResource::Kind::SymbolicLink;
        auto target = linkTarget(entry.path);
        sound_ = sound_ && target.has_value();
        link.linkTarget = target.value_or("");
        files_[entry.relativePath] = std::move(link);
    }

    void sealFile(const FolderEntry& entry, bool optional) {
        auto digests = resourceDigests(entry.path);
        if (!digests) {
            sound_ = false;
            return;
        }
        SealedResource file;
        file.sha1 = std::move(digests->sha1);
        file.sha256 = std::move(digests->sha256);
        file.optional = optional;
        const ResourceRule* legacy = legacyRules_.match(entry.relativePath);
        if (legacy != nullptr && !legacy->omit) {
            SealedResource old = file;
            old.optional = legacy->optional;
            legacyFiles_[entry.relativePath] = std::move(old);
        }
        files_[entry.relativePath] = std::move(file);
    }

    const std::set<std::string>& excluded_;
    ResourceRules rules_;
    ResourceRules legacyRules_;
    SealedResources files_;
    SealedResources legacyFiles_;
    bool sound_ = true;
};

}  // namespace

std::optional<std::string> sealResources(const std::string& contentFolder, const std::set<std::string>& excluded) {
    Sealer sealer(excluded);
    if (!walkFolder(contentFolder, [&](const FolderEntry& entry) { return sealer.visit(entry); })) {
        return std::nullopt;
    }
    return sealer.finish();
}

}  // namespace ns::codesign
