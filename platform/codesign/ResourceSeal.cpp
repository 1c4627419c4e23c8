// Reading and writing CodeResources.
#include "platform/codesign/ResourceSeal.hpp"

namespace ns::codesign {

namespace {

Result<SealedResource> readEntry(plist_t value) {
    SealedResource entry;
    if (auto digest = dataValue(value)) {
        entry.sha1 = std::move(*digest);  // the oldest form: just the SHA-1 digest
        return entry;
    }
    if (!isDictionary(value)) {
        return fail("a sealed resource is neither a digest nor a dictionary");
    }
    entry.optional = boolValue(dictionaryItem(value, "optional")).value_or(false);
    if (auto cdhash = dataValue(dictionaryItem(value, "cdhash"))) {
        entry.kind = SealedResource::Kind::NestedCode;
        entry.codeDirectoryHash = std::move(*cdhash);
        entry.requirement = stringValue(dictionaryItem(value, "requirement")).value_or("");
        return entry;
    }
    if (auto target = stringValue(dictionaryItem(value, "symlink"))) {
        entry.kind = SealedResource::Kind::SymbolicLink;
        entry.linkTarget = std::move(*target);
        return entry;
    }
    entry.sha1 = dataValue(dictionaryItem(value, "hash")).value_or(Bytes{});
    entry.sha256 = dataValue(dictionaryItem(value, "hash2")).value_or(Bytes{});
    if (entry.sha1.empty() && entry.sha256.empty()) {
        return fail("a sealed resource has no digest");
    }
    return entry;
}

Result<SealedResources> readEntries(plist_t files) {
    if (!isDictionary(files)) {
        return fail("the sealed files are not a dictionary");
    }
    SealedResources resources;
    Result<void> sound;
    forEachEntry(files, [&](const std::string& path, plist_t value) {
        auto entry = readEntry(value);
        if (!entry) {
            sound = fail(entry.reason() + ": " + path);
        } else {
            resources.emplace(path, std::move(*entry));
        }
    });
    if (!sound) {
        return sound.failure();
    }
    return resources;
}

plist_t legacyEntry(const SealedResource& resource) {
    plist_t digest = plist_new_data(reinterpret_cast<const char*>(resource.sha1.data()), resource.sha1.size());
    if (!resource.optional) {
        return digest;
    }
    plist_t entry = plist_new_dict();
    plist_dict_set_item(entry, "hash", digest);
    plist_dict_set_item(entry, "optional", plist_new_bool(1));
    return entry;
}

plist_t data(const Bytes& bytes) { return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

plist_t modernEntry(const SealedResource& resource) {
    plist_t entry = plist_new_dict();
    switch (resource.kind) {
        case SealedResource::Kind::NestedCode:
            plist_dict_set_item(entry, "cdhash", data(resource.codeDirectoryHash));
            plist_dict_set_item(entry, "requirement", plist_new_string(resource.requirement.c_str()));
            break;
        case SealedResource::Kind::SymbolicLink:
            plist_dict_set_item(entry, "symlink", plist_new_string(resource.linkTarget.c_str()));
            break;
        case SealedResource::Kind::File:
            plist_dict_set_item(entry, "hash", data(resource.sha1));
            plist_dict_set_item(entry, "hash2", data(resource.sha256));
            if (resource.optional) {
                plist_dict_set_item(entry, "optional", plist_new_bool(1));
            }
            break;
    }
    return entry;
}

}  // namespace

Result<ResourceSeal> readResourceSeal(ByteView codeResources) {
    const Plist root = parsePlist(codeResources, seal::kMaximumBytes);
    if (!isDictionary(root.get())) {
        return fail("the resource seal is not a property list dictionary");
    }
    const bool legacy = dictionaryItem(root.get(), "files2") == nullptr;
    auto resources = readEntries(dictionaryItem(root.get(), legacy ? "files" : "files2"));
    if (!resources) {
        return resources.failure();
    }
    auto rules = ResourceRules::fromPlist(dictionaryItem(root.get(), legacy ? "rules" : "rules2"));
    if (!rules) {
        return rules.failure();
    }
    return ResourceSeal{std::move(*resources), std::move(*rules), legacy};
}

std::string writeResourceSeal(const SealedResources& legacyFiles, const ResourceRules& legacyRules,
                              const SealedResources& files, const ResourceRules& rules) {
    Plist root(plist_new_dict());
    plist_t legacy = plist_new_dict();
    for (const auto& [path, resource] : legacyFiles) {
        plist_dict_set_item(legacy, path.c_str(), legacyEntry(resource));
    }
    plist_t modern = plist_new_dict();
    for (const auto& [path, resource] : files) {
        plist_dict_set_item(modern, path.c_str(), modernEntry(resource));
    }
    plist_dict_set_item(root.get(), "files", legacy);
    plist_dict_set_item(root.get(), "files2", modern);
    plist_dict_set_item(root.get(), "rules", legacyRules.toPlist().release());
    plist_dict_set_item(root.get(), "rules2", rules.toPlist().release());
    return plistToXml(root.get());
}

}  // namespace ns::codesign
