// Resource rules: regular expressions over a bundle's relative paths that
// say, by weight, whether a file is sealed, optional, omitted or nested code.
// The expressions are POSIX extended ones; patterns from a signature are
// bounded in number and length, and may not use back-references or
// intervals, before they are compiled.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/Plist.hpp"

namespace ns::codesign {

struct ResourceRule {
    std::string pattern;
    double weight = 1;
    bool omit = false;
    bool optional = false;
    bool nested = false;
};

class ResourceRules {
public:
    // The rules of a "rules" or "rules2" dictionary; nothing when a pattern
    // does not compile or the dictionary is beyond the limits.
    static std::optional<ResourceRules> fromPlist(plist_t rules);
    // The rules a signer writes for "rules2" and, for older readers, "rules".
    static ResourceRules standardRules();
    static ResourceRules legacyRules();

    // The heaviest rule matching the path; null when none does (the file is
    // then outside the seal).
    const ResourceRule* match(const std::string& relativePath) const;
    Plist toPlist() const;

    ResourceRules(ResourceRules&&) noexcept;
    ResourceRules& operator=(ResourceRules&&) noexcept;
    ~ResourceRules();

private:
    ResourceRules();
    bool add(ResourceRule rule);

    struct Compiled;
    std::vector<ResourceRule> rules_;
    std::vector<std::unique_ptr<Compiled>> compiled_;
};

namespace rules {
inline constexpr std::size_t kMaximumRules = 256;
inline constexpr std::size_t kMaximumPatternLength = 1024;
}  // namespace rules

}  // namespace ns::codesign
