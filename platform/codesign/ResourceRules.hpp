// Resource rules: regular expressions over a bundle's relative paths that
// say, by weight, whether a file is sealed, optional, omitted or nested code.
// The expressions are POSIX extended ones, matched anywhere in the path as
// regexec does without REG_NEWLINE ("^" and "$" are the ends of the whole
// path, which may hold line feeds). They are compiled by RE2 in its POSIX
// longest-match mode, whose time is linear in the path and whose memory is
// bounded per rule, so a hostile pattern cannot blow up; what RE2 cannot
// compile within its bound (back-references, huge repetitions) is refused.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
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
    // The rules of a "rules" or "rules2" dictionary; fails when a pattern
    // does not compile or the dictionary is beyond the limits.
    static Result<ResourceRules> fromPlist(plist_t rules);
    // The rules a signer writes for "rules2" and, for older readers, "rules".
    static ResourceRules standardRules();
    static ResourceRules legacyRules();

    // The heaviest rule matching the path; null when none does (the file is
    // then outside the seal).
    const ResourceRule* match(const std::string& relativePath) const;
    std::size_t count() const;
    Plist toPlist() const;

    ResourceRules(ResourceRules&&) noexcept;
    ResourceRules& operator=(ResourceRules&&) noexcept;
    ~ResourceRules();

private:
    ResourceRules();
    Result<void> add(ResourceRule rule);

    struct Compiled;
    std::vector<ResourceRule> rules_;
    std::vector<std::unique_ptr<Compiled>> compiled_;
};

namespace rules {
inline constexpr std::size_t kMaximumRules = 256;
inline constexpr std::size_t kMaximumPatternLength = 1024;
// What RE2 may use for one rule's program and matching state.
inline constexpr std::int64_t kMaximumMemoryPerRule = 256 << 10;
}  // namespace rules

}  // namespace ns::codesign
