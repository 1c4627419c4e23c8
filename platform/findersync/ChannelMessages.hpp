// The messages an extension process and its host exchange: one JSON object
// per line in each direction, described in platform/findersync/README.md.
// Locations travel as file URLs, whose text holds every byte of a path
// percent-encoded, so a name that is not UTF-8 crosses unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}

namespace fi::channel {

// Raised whenever a message changes meaning; each side says its version in
// its first message.
inline constexpr std::int64_t kVersion = 1;

// Host to extension.
struct HostHello {
    std::int64_t version = kVersion;
};
struct BeginObserving {
    ns::Ref<ns::URL> folder;
};
struct EndObserving {
    ns::Ref<ns::URL> folder;
};
struct BadgeRequest {
    std::uint64_t id = 0;  // chosen by the host, answered in RequestDone
    ns::Ref<ns::URL> url;
};
using HostMessage = std::variant<HostHello, BeginObserving, EndObserving, BadgeRequest>;

// Extension to host.
struct ExtensionHello {
    std::int64_t version = kVersion;
    std::string principal;  // the principal class's name
};
struct MonitoredFolders {
    std::vector<ns::Ref<ns::URL>> folders;
};
struct RegisteredBadge {
    ns::Ref<ns::String> identifier;
    ns::Ref<ns::String> label;
    ns::Ref<ns::URL> image;  // the image file; absent without one
};
// The principal object is made and has registered what it offers.
struct Ready {};
struct BadgeSet {
    ns::Ref<ns::String> identifier;
    ns::Ref<ns::URL> url;
    std::optional<std::uint64_t> request;  // the request being served when it was set
};
struct RequestDone {
    std::uint64_t id = 0;
};
// The last message: the host closed the channel and every request is done.
struct Closing {
    bool preferencesSaved = true;
    // The keys of the preference store whose latest write could not be
    // saved, in code-unit order; empty when it was saved.
    std::vector<ns::Ref<ns::String>> unsavedKeys;
};
using ExtensionMessage =
    std::variant<ExtensionHello, MonitoredFolders, RegisteredBadge, Ready, BadgeSet, RequestDone, Closing>;

// One line, ending in "\n". Fails only for a text that has no UTF-8 form (an
// unpaired surrogate in an identifier or a label).
ns::Result<std::string> encode(const HostMessage& message);
ns::Result<std::string> encode(const ExtensionMessage& message);

// One line, without its "\n". Fails, saying why, for a line that is not a
// JSON object, names an unknown kind, or lacks a field or has one of the
// wrong type; fields it does not know are ignored, so a later version can
// add some.
ns::Result<HostMessage> decodeHostMessage(std::string_view line);
ns::Result<ExtensionMessage> decodeExtensionMessage(std::string_view line);

}  // namespace fi::channel
