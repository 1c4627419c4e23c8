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
        if (excluded_.count(entry.relativePath) != 0 || !status_) {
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
            auto nested = rule->nested ? describeNestedCode(entry.path) : Result<SealedResource>(fail("not nested"));
            if (nested) {
                files_[entry.relativePath] = std::move(*nested);
            } else {
                sealFile(entry, rule->optional);
            }
        }
        return false;
    }

    Result<std::string> finish() const {
        if (!status_) {
            return status_.failure();
        }
        return writeResourceSeal(legacyFiles_, legacyRules_, files_, rules_);
    }

private:
    // Nested bundles must be signed before the bundle around them.
    void sealNested(const FolderEntry& entry) {
        auto nested = describeNestedCode(entry.path);
        if (!nested) {
            status_ = fail(nested.reason() + "\nIn subcomponent: " + entry.path);
            return;
        }
        files_[entry.relativePath] = std::move(*nested);
    }

    void sealLink(const FolderEntry& entry) {
        auto target = linkTarget(entry.path);
        if (!target) {
            status_ = target.failure();
            return;
        }
        SealedResource link;
        link.kind = SealedResource::Kind::SymbolicLink;
        link.linkTarget = std::move(*target);
        files_[entry.relativePath] = std::move(link);
    }

    void sealFile(const FolderEntry& entry, bool optional) {
        auto digests = resourceDigests(entry.path);
        if (!digests) {
            status_ = digests.failure();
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
    Result<void> status_;
};

}  // namespace

Result<std::string> sealResources(const std::string& contentFolder, const std::set<std::string>& excluded) {
    Sealer sealer(excluded);
    if (auto walked = walkFolder(contentFolder, [&](const FolderEntry& entry) { return sealer.visit(entry); });
        !walked) {
        return walked.failure();
    }
    return sealer.finish();
}

}  // namespace ns::codesign
