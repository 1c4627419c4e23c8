// Compiling and matching resource rules.
#include "platform/codesign/ResourceRules.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include <re2/re2.h>

#include "platform/codesign/StandardRulePatterns.hpp"

namespace ns::codesign {

// A rule of plain text with at most its anchors, such as "^Info\\.plist$",
// is compared as text, and the other standard rules are matched by code
// (StandardRulePatterns); anything else is compiled by RE2. Compiling was
// most of the cost of reading a seal.
struct ResourceRules::Compiled {
    std::unique_ptr<RE2> expression;
    PathTest standard = nullptr;
    std::string literal;
    bool atStart = false;
    bool atEnd = false;

    bool matches(std::string_view path) const {
        if (expression) {
            return RE2::PartialMatch(path, *expression);
        }
        if (standard != nullptr) {
            return standard(path);
        }
        if (atStart && atEnd) {
            return path == literal;
        }
        if (atStart) {
            return path.substr(0, literal.size()) == literal;
        }
        if (atEnd) {
            return path.size() >= literal.size() && path.substr(path.size() - literal.size()) == literal;
        }
        return path.find(literal) != std::string_view::npos;
    }
};

ResourceRules::ResourceRules() = default;
ResourceRules::ResourceRules(ResourceRules&&) noexcept = default;
ResourceRules& ResourceRules::operator=(ResourceRules&&) noexcept = default;
ResourceRules::~ResourceRules() = default;

namespace {

RE2::Options ruleOptions() {
    RE2::Options options;
    options.set_posix_syntax(true);
    options.set_longest_match(true);
    // Paths are bytes, whatever their encoding; "^", "$" and "." treat a line
    // feed as any other character, as POSIX does without REG_NEWLINE.
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_one_line(true);
    options.set_dot_nl(true);
    options.set_never_capture(true);
    options.set_log_errors(false);
    options.set_max_mem(rules::kMaximumMemoryPerRule);
    return options;
}

// The text a POSIX extended expression stands for when it is plain text
// (escaped characters included) between optional anchors; nothing when it
// uses any other feature of the language. "^.*" and ".*" match every path,
// which is the empty text.
std::optional<std::string> plainText(std::string_view pattern, bool& atStart, bool& atEnd) {
    constexpr std::string_view kSpecial = ".[]()*+?{}|^$\\";
    if (pattern == "^.*" || pattern == ".*") {
        atStart = false;
        atEnd = false;
        return std::string();
    }
    atStart = !pattern.empty() && pattern.front() == '^';
    pattern.remove_prefix(atStart ? 1 : 0);
    std::string text;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char character = pattern[at];
        if (character == '\\' && at + 1 < pattern.size() && kSpecial.find(pattern[at + 1]) != std::string_view::npos) {
            text.push_back(pattern[++at]);
        } else if (character == '$' && at + 1 == pattern.size()) {
            atEnd = true;
        } else if (kSpecial.find(character) != std::string_view::npos) {
            return std::nullopt;
        } else {
            text.push_back(character);
        }
    }
    return text;
}

}  // namespace

Result<void> ResourceRules::add(ResourceRule rule) {
    if (rules_.size() >= rules::kMaximumRules) {
        return fail("more than " + std::to_string(rules::kMaximumRules) + " resource rules");
    }
    if (rule.pattern.size() > rules::kMaximumPatternLength) {
        return fail("a resource rule longer than " + std::to_string(rules::kMaximumPatternLength) + " characters");
    }
    auto compiled = std::make_unique<Compiled>();
    if (auto text = plainText(rule.pattern, compiled->atStart, compiled->atEnd)) {
        compiled->literal = std::move(*text);
    } else if (PathTest standard = standardRuleMatcher(rule.pattern)) {
        compiled->standard = standard;
    } else {
        compiled->expression = std::make_unique<RE2>(rule.pattern, ruleOptions());
        if (!compiled->expression->ok()) {
            return fail("the resource rule " + rule.pattern + " does not compile: " + compiled->expression->error());
        }
    }
    rules_.push_back(std::move(rule));
    compiled_.push_back(std::move(compiled));
    return {};
}

Result<ResourceRules> ResourceRules::fromPlist(plist_t dictionary) {
    if (!isDictionary(dictionary)) {
        return fail("the resource rules are not a dictionary");
    }
    ResourceRules result;
    Result<void> sound;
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
        if (sound) {
            sound = result.add(std::move(rule));
        }
    });
    if (!sound) {
        return sound.failure();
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
        (void)result.add(rule);  // these compile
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
        (void)result.add(rule);  // these compile
    }
    return result;
}

std::size_t ResourceRules::count() const { return rules_.size(); }

const ResourceRule* ResourceRules::match(const std::string& relativePath) const {
    const ResourceRule* best = nullptr;
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        if ((best == nullptr || rules_[index].weight > best->weight) && compiled_[index]->matches(relativePath)) {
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
