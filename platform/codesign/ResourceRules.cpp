// Compiling and matching resource rules.
#include "platform/codesign/ResourceRules.hpp"

#include <regex.h>

#include <algorithm>

namespace ns::codesign {

struct ResourceRules::Compiled {
    regex_t expression{};
    bool built = false;
    ~Compiled() {
        if (built) {
            regfree(&expression);
        }
    }
};

ResourceRules::ResourceRules() = default;
ResourceRules::ResourceRules(ResourceRules&&) noexcept = default;
ResourceRules& ResourceRules::operator=(ResourceRules&&) noexcept = default;
ResourceRules::~ResourceRules() = default;

namespace {

// Two features let a short pattern cost without bound: back-references make
// glibc's matcher backtrack, and nested intervals ("(a{255}){255}") are
// expanded when compiling. No resource rule needs either.
bool hasCostlyFeature(const std::string& pattern) {
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] == '{') {
            return true;
        }
        if (pattern[at] == '\\' && at + 1 < pattern.size()) {
            if (pattern[at + 1] >= '1' && pattern[at + 1] <= '9') {
                return true;
            }
            ++at;  // an escaped character, whatever it is
        }
    }
    return false;
}

}  // namespace

bool ResourceRules::add(ResourceRule rule) {
    if (rules_.size() >= rules::kMaximumRules || rule.pattern.size() > rules::kMaximumPatternLength ||
        hasCostlyFeature(rule.pattern)) {
        return false;
    }
    auto compiled = std::make_unique<Compiled>();
    compiled->built = regcomp(&compiled->expression, rule.pattern.c_str(), REG_EXTENDED | REG_NOSUB) == 0;
    if (!compiled->built) {
        return false;
    }
    rules_.push_back(std::move(rule));
    compiled_.push_back(std::move(compiled));
    return true;
}

std::optional<ResourceRules> ResourceRules::fromPlist(plist_t dictionary) {
    if (!isDictionary(dictionary)) {
        return std::nullopt;
    }
    ResourceRules result;
    bool sound = true;
    forEachEntry(dictionary, [&](const std::string& pattern, plist_t value) {
        ResourceRule rule;
        rule.pattern = pattern;
        if (isDictionary(value)) {
            rule.omit = boolValue(dictionaryItem(value, "omit")).value_or(false);
            rule.optional = boolValue(dictionaryItem(value, "optional")).value_or(false);
            rule.nested = boolValue(dictionaryItem(value, "nested")).value_or(false);
            plist_t weight = dictionaryItem(value, "weight");
            if (weight != nullptr && plist_get_node_type(weight) == PLIST_REAL) {
                plist_get_real_val(weight, &rule.weight);
            } else if (weight != nullptr && plist_get_node_type(weight) == PLIST_UINT) {
                std::uint64_t integer = 0;
                plist_get_uint_val(weight, &integer);
                rule.weight = static_cast<double>(integer);
            }
        } else if (!boolValue(value).value_or(false)) {
            return;  // a rule switched off
        }
        sound = sound && result.add(std::move(rule));
    });
    if (!sound) {
        return std::nullopt;
    }
    return result;
}

ResourceRules ResourceRules::standardRules() {
    ResourceRules result;
    const ResourceRule standard[] = {
        {"^.*", 1, false, false, false},
        {"^(Frameworks|SharedFrameworks|PlugIns|Plug-ins|XPCServices|Helpers|MacOS|Library/"
         "(Automator|Spotlight|LoginItems))/",
         10, false, false, true},
        {".*\\.dSYM($|/)", 11, false, false, false},
        {"^(.*/)?\\.DS_Store$", 2000, true, false, false},
        {"^Info\\.plist$", 20, true, false, false},
        {"^PkgInfo$", 20, true, false, false},
        {"^Resources/", 20, false, false, false},
        {"^Resources/.*\\.lproj/", 1000, false, true, false},
        {"^Resources/.*\\.lproj/locversion.plist$", 1100, true, false, false},
        {"^Resources/Base\\.lproj/", 1010, false, false, false},
        {"^[^/]+$", 10, false, false, true},
        {"^embedded\\.provisionprofile$", 20, false, false, false},
        {"^version\\.plist$", 20, false, false, false},
    };
    for (const auto& rule : standard) {
        result.add(rule);
    }
    return result;
}

ResourceRules ResourceRules::legacyRules() {
    ResourceRules result;
    const ResourceRule legacy[] = {
        {"^Resources/", 1, false, false, false},
        {"^Resources/.*\\.lproj/", 1000, false, true, false},
        {"^Resources/.*\\.lproj/locversion.plist$", 1100, true, false, false},
        {"^Resources/Base\\.lproj/", 1010, false, false, false},
        {"^version.plist$", 1, false, false, false},
    };
    for (const auto& rule : legacy) {
        result.add(rule);
    }
    return result;
}

const ResourceRule* ResourceRules::match(const std::string& relativePath) const {
    const ResourceRule* best = nullptr;
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        if ((best == nullptr || rules_[index].weight > best->weight) &&
            regexec(&compiled_[index]->expression, relativePath.c_str(), 0, nullptr, 0) == 0) {
            best = &rules_[index];
        }
    }
    return best;
}

Plist ResourceRules::toPlist() const {
    std::vector<const ResourceRule*> sorted;
    for (const auto& rule : rules_) {
        sorted.push_back(&rule);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->pattern < b->pattern; });
    Plist dictionary(plist_new_dict());
    for (const auto* each : sorted) {
        const ResourceRule& rule = *each;
        const bool plain = !rule.omit && !rule.optional && !rule.nested && rule.weight == 1;
        if (plain) {
            plist_dict_set_item(dictionary.get(), rule.pattern.c_str(), plist_new_bool(1));
            continue;
        }
        plist_t details = plist_new_dict();
        if (rule.nested) plist_dict_set_item(details, "nested", plist_new_bool(1));
        if (rule.omit) plist_dict_set_item(details, "omit", plist_new_bool(1));
        if (rule.optional) plist_dict_set_item(details, "optional", plist_new_bool(1));
        plist_dict_set_item(details, "weight", plist_new_real(rule.weight));
        plist_dict_set_item(dictionary.get(), rule.pattern.c_str(), details);
    }
    return dictionary;
}

}  // namespace ns::codesign
