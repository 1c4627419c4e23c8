// Parsing codesign command lines.
#include "platform/codesign/CommandLine.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace ns::codesign {

namespace {

enum class Takes { Nothing, Value, OptionalValue };  // an optional value only as --name=value

struct KnownOption {
    std::string_view longName;
    char shortName;  // 0: long form only
    Takes takes;
};

constexpr KnownOption kOptions[] = {
    {"verify", 'v', Takes::Nothing},
    {"display", 'd', Takes::Nothing},
    {"sign", 's', Takes::Value},
    {"remove-signature", 0, Takes::Nothing},
    {"help", 'h', Takes::Nothing},
    {"verbose", 0, Takes::OptionalValue},
    {"deep", 0, Takes::Nothing},
    {"strict", 0, Takes::OptionalValue},
    {"test-requirement", 'R', Takes::Value},
    {"requirements", 'r', Takes::Value},
    {"architecture", 'a', Takes::Value},
    {"all-architectures", 0, Takes::Nothing},
    {"identifier", 'i', Takes::Value},
    {"entitlements", 0, Takes::Value},
    {"force", 'f', Takes::Nothing},
    {"options", 'o', Takes::Value},
    {"timestamp", 0, Takes::OptionalValue},
    {"xml", 0, Takes::Nothing},
};

const KnownOption* findLong(std::string_view name) {
    for (const auto& known : kOptions) {
        if (known.longName == name) {
            return &known;
        }
    }
    return nullptr;
}

const KnownOption* findShort(char name) {
    for (const auto& known : kOptions) {
        if (known.shortName == name && name != 0) {
            return &known;
        }
    }
    return nullptr;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    Result<CommandLine> parse() {
        for (index_ = 0; index_ < arguments_.size() && status_; ++index_) {
            const std::string& argument = arguments_[index_];
            if (argument == "--") {
                line_.paths.insert(line_.paths.end(), arguments_.begin() + static_cast<std::ptrdiff_t>(index_ + 1),
                                   arguments_.end());
                break;
            }
            if (argument.rfind("--", 0) == 0) {
                longOption(argument.substr(2));
            } else if (argument.size() > 1 && argument[0] == '-') {
                shortOptions(argument.substr(1));
            } else {
                line_.paths.push_back(argument);
            }
        }
        if (status_) {
            checkComplete();
        }
        if (!status_) {
            return status_.failure();
        }
        return line_;
    }

private:
    void refuse(std::string message) {
        if (status_) {
            status_ = fail(std::move(message));
        }
    }

    void setMode(CommandMode mode) {
        if (line_.mode == CommandMode::Help) {
            return;
        }
        // A -v that stood alone meant --verify until another form was named.
        if (line_.mode == CommandMode::Verify && verifyFromShortV_ && mode != CommandMode::Verify) {
            verifyFromShortV_ = false;
            ++line_.verbosity;
        } else if (line_.mode != CommandMode::None && line_.mode != mode) {
            refuse("only one of --verify, -d, --sign and --remove-signature may be given");
            return;
        }
        line_.mode = mode;
    }

    // -v names the verify form when no form is named yet; every further -v says more.
    void shortV() {
        if (line_.mode == CommandMode::None) {
            line_.mode = CommandMode::Verify;
            verifyFromShortV_ = true;
        } else {
            ++line_.verbosity;
        }
    }

    void apply(const KnownOption& known, const std::optional<std::string>& value, bool asShort) {
        const std::string_view name = known.longName;
        if (name == "verify") {
            if (asShort) {
                shortV();
            } else {
                setMode(CommandMode::Verify);
                verifyFromShortV_ = false;
            }
        } else if (name == "display") {
            setMode(CommandMode::Display);
        } else if (name == "sign") {
            setMode(CommandMode::Sign);
            line_.identity = value;
        } else if (name == "remove-signature") {
            setMode(CommandMode::RemoveSignature);
        } else if (name == "help") {
            line_.mode = CommandMode::Help;
        } else if (name == "verbose") {
            verbosity(value);
        } else if (name == "deep") {
            line_.deep = true;
        } else if (name == "strict") {
            line_.strict = true;  // every strict check applies, whichever are named
        } else if (name == "test-requirement") {
            line_.testRequirements.push_back(*value);
        } else if (name == "requirements") {
            line_.requirements = value;
        } else if (name == "architecture") {
            line_.architecture = value;
        } else if (name == "all-architectures") {
            line_.allArchitectures = true;
        } else if (name == "identifier") {
            line_.identifier = value;
        } else if (name == "entitlements") {
            line_.entitlements = value;
        } else if (name == "force") {
            line_.force = true;
        } else if (name == "options") {
            auto flags = signingFlagsNamed(*value);
            if (!flags) {
                refuse(flags.reason());
            } else {
                line_.signingFlags |= *flags;
            }
        } else if (name == "timestamp") {
            line_.timestamp = value.value_or("");
        } else if (name == "xml") {
            line_.xml = true;
        }
    }

    void verbosity(const std::optional<std::string>& value) {
        if (!value) {
            ++line_.verbosity;
            return;
        }
        int level = 0;
        const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), level);
        if (error != std::errc() || end != value->data() + value->size() || level < 0) {
            refuse("--verbose takes a number, not " + *value);
            return;
        }
        line_.verbosity = level;
    }

    // The value of an option that needs one: attached, or the next argument.
    std::optional<std::string> requiredValue(const std::string& shown, const std::optional<std::string>& attached) {
        if (attached) {
            return attached;
        }
        if (index_ + 1 >= arguments_.size()) {
            refuse("option " + shown + " requires an argument");
            return std::nullopt;
        }
        return arguments_[++index_];
    }

    void longOption(const std::string& text) {
        const auto equals = text.find('=');
        const std::string name = text.substr(0, equals);
        const auto attached = equals == std::string::npos ? std::nullopt : std::optional(text.substr(equals + 1));
        const KnownOption* known = findLong(name);
        if (known == nullptr) {
            refuse("unrecognized option `--" + name + "'");
            return;
        }
        if (known->takes == Takes::Nothing && attached) {
            refuse("option `--" + name + "' doesn't allow an argument");
            return;
        }
        const auto value = known->takes == Takes::Value ? requiredValue("--" + name, attached) : attached;
        if (status_) {
            apply(*known, value, false);
        }
    }

    // Classic options may be grouped ("-dvv"); one that takes a value takes
    // the rest of the group ("-r-", "-R=anchor apple") or the next argument.
    void shortOptions(const std::string& group) {
        for (std::size_t at = 0; at < group.size() && status_; ++at) {
            const KnownOption* known = findShort(group[at]);
            if (known == nullptr) {
                refuse(std::string("invalid option -- ") + group[at]);
                return;
            }
            if (known->takes == Takes::Value) {
                const auto rest = at + 1 < group.size() ? std::optional(group.substr(at + 1)) : std::nullopt;
                const auto value = requiredValue(std::string("-") + group[at], rest);
                if (status_) {
                    apply(*known, value, true);
                }
                return;
            }
            apply(*known, std::nullopt, true);
        }
    }

    void checkComplete() {
        if (line_.mode == CommandMode::Help) {
            return;
        }
        if (line_.mode == CommandMode::None) {
            refuse("no operation given: one of -v (--verify), -d (--display), -s (--sign) or --remove-signature");
        } else if (line_.paths.empty()) {
            refuse("no path given");
        } else if (!line_.testRequirements.empty() && line_.mode != CommandMode::Verify) {
            refuse("-R (--test-requirement) is for verifying");
        }
    }

    const std::vector<std::string>& arguments_;
    std::size_t index_ = 0;
    CommandLine line_;
    bool verifyFromShortV_ = false;
    Result<void> status_;
};

}  // namespace

Result<CommandLine> parseCommandLine(const std::vector<std::string>& arguments) { return Parser(arguments).parse(); }

Result<std::uint32_t> signingFlagsNamed(const std::string& names) {
    const std::pair<std::string_view, std::uint32_t> known[] = {
        {"host", 0x1},       {"hard", 0x100},      {"kill", 0x200},
        {"expires", 0x400},  {"restrict", 0x800},  {"enforcement", 0x1000},
        {"library", 0x2000}, {"runtime", 0x10000}, {"linker-signed", 0x20000},
    };
    std::uint32_t flags = 0;
    for (std::size_t start = 0; start <= names.size();) {
        const auto end = std::min(names.find(',', start), names.size());
        const std::string_view name = std::string_view(names).substr(start, end - start);
        const auto found =
            std::find_if(std::begin(known), std::end(known), [name](const auto& each) { return each.first == name; });
        if (found == std::end(known)) {
            return fail("unrecognized signing option " + std::string(name));
        }
        flags |= found->second;
        start = end + 1;
    }
    return flags;
}

}  // namespace ns::codesign
