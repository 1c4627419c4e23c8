// The channel's messages as JSON lines. Every item a folder shows is one
// message each way, so the lines are written and read by the JSON library
// directly, without the object model's values in between; the texts and
// URLs of a message are the only values made.
#include "platform/findersync/ChannelMessages.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/findersync/Overloaded.hpp"
#include "platform/foundation/FileSystemNames.hpp"
#include "platform/foundation/JSONScreen.hpp"
#include "platform/foundation/PercentEncoding.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/Unicode.hpp"

namespace fi::channel {

namespace {

// Its objects keep their keys in ascending order, so a message is written
// the same way every time.
using Json = nlohmann::json;

// The names of the messages.
namespace kind {
constexpr std::string_view kHello = "hello";
constexpr std::string_view kBeginObserving = "begin-observing";
constexpr std::string_view kEndObserving = "end-observing";
constexpr std::string_view kRequestBadge = "request-badge";
constexpr std::string_view kMonitoredFolders = "monitored-folders";
constexpr std::string_view kBadgeRegistered = "badge-registered";
constexpr std::string_view kReady = "ready";
constexpr std::string_view kBadgeSet = "badge-set";
constexpr std::string_view kRequestDone = "request-done";
constexpr std::string_view kClosing = "closing";
}  // namespace kind

// A preference key may hold what no JSON text can (a name that is not UTF-8
// keeps its bytes as lone surrogates), so keys travel as the bytes of
// their file-system form, percent-encoded as the paths of file URLs are. A
// key with no such form (U+0000, another lone surrogate) goes as its UTF-8,
// with U+FFFD for what has none.
std::string keyText(const ns::Ref<ns::String>& key) {
    const auto bytes = ns::unicode::encodeFileSystemBytes(key->view()).value_or(key->UTF8String());
    return ns::unicode::encodeUTF8(ns::percent::encodeBytes(bytes, ns::percent::Allowed::Path));
}

ns::Ref<ns::String> keyOfText(std::string_view text) {
    const auto units = ns::unicode::decodeUTF8(text);
    const auto bytes = units ? ns::percent::decodeToBytes(*units) : std::nullopt;
    return bytes ? ns::String::withFileSystemRepresentation(*bytes) : nullptr;
}

// The fields of one message as they are written. A text without a UTF-8
// form fails the message.
class Fields {
public:
    explicit Fields(std::string_view kind) { json_["kind"] = kind; }

    Fields& text(const char* key, const ns::Ref<ns::String>& value) {
        if (value && !value->canBeConvertedToUTF8()) failed_ = true;
        json_[key] = value ? Json(value->UTF8String()) : Json();
        return *this;
    }
    // URLs are ASCII: every byte of a path that needs it is percent-encoded.
    Fields& url(const char* key, const ns::Ref<ns::URL>& url) {
        return text(key, url ? url->absoluteString() : nullptr);
    }
    Fields& urls(const char* key, const std::vector<ns::Ref<ns::URL>>& urls) {
        Json list = Json::array();
        for (const auto& each : urls) list.push_back(ns::utf8(each->absoluteString()));
        json_[key] = std::move(list);
        return *this;
    }
    template <class Value>
    Fields& value(const char* key, Value value) {
        json_[key] = value;
        return *this;
    }

    ns::Result<std::string> line() const {
        if (failed_) return ns::fail("the message has no JSON form");
        // Principal class names come as bytes: any that are not UTF-8 are
        // written as U+FFFD.
        std::string text = json_.dump(-1, ' ', false, Json::error_handler_t::replace);
        text += '\n';
        return text;
    }

private:
    Json json_ = Json::object();
    bool failed_ = false;
};

// The fields of one message as they are read, each checked for its type.
// A field that is missing or of the wrong type reads as empty and is
// remembered; the first one is the message's failure.
class Reader {
public:
    explicit Reader(Json fields) : fields_(std::move(fields)) {
        const auto* value = find("kind");
        if (value && value->is_string())
            kind_ = value->get_ref<const std::string&>();
        else
            missing("kind", "a text");
    }

    const std::optional<ns::Failure>& failure() const { return failure_; }
    const std::string& kind() const { return kind_; }

    ns::Ref<ns::String> text(const char* key) {
        const auto* value = find(key);
        if (value && value->is_string()) return ns::String::withUTF8(value->get_ref<const std::string&>());
        missing(key, "a text");
        return nullptr;
    }
    std::uint64_t unsignedInteger(const char* key) {
        const auto* value = find(key);
        if (value && value->is_number_unsigned()) return value->get<std::uint64_t>();
        missing(key, "a whole number of 0 or more");
        return 0;
    }
    std::int64_t integer(const char* key) {
        const auto* value = find(key);
        if (value && value->is_number_integer() &&
            !(value->is_number_unsigned() &&
              value->get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int64_t>::max()}))
            return value->get<std::int64_t>();
        missing(key, "a whole number");
        return 0;
    }
    bool boolean(const char* key) {
        const auto* value = find(key);
        if (value && value->is_boolean()) return value->get<bool>();
        missing(key, "true or false");
        return false;
    }
    ns::Ref<ns::URL> url(const char* key) {
        if (auto url = urlIn(find(key))) return url;
        missing(key, "a URL");
        return nullptr;
    }
    // Absent for null or a missing field.
    ns::Ref<ns::URL> optionalURL(const char* key) { return isNull(key) ? nullptr : url(key); }
    std::optional<std::uint64_t> optionalUnsigned(const char* key) {
        if (isNull(key)) return std::nullopt;
        return unsignedInteger(key);
    }
    std::vector<ns::Ref<ns::URL>> urls(const char* key) {
        std::vector<ns::Ref<ns::URL>> urls;
        const auto* list = find(key);
        if (list && list->is_array()) {
            for (const auto& member : *list) {
                auto url = urlIn(&member);
                if (!url) break;
                urls.push_back(std::move(url));
            }
        }
        if (!list || !list->is_array() || urls.size() != list->size()) missing(key, "a list of URLs");
        return urls;
    }
    // Absent or null reads as an empty list.
    std::vector<ns::Ref<ns::String>> optionalKeys(const char* key) {
        std::vector<ns::Ref<ns::String>> keys;
        if (isNull(key)) return keys;
        const auto* list = find(key);
        if (list->is_array()) {
            for (const auto& member : *list) {
                auto decoded = member.is_string() ? keyOfText(member.get_ref<const std::string&>()) : nullptr;
                if (!decoded) break;
                keys.push_back(std::move(decoded));
            }
        }
        if (!list->is_array() || keys.size() != list->size()) missing(key, "a list of percent-encoded keys");
        return keys;
    }

private:
    const Json* find(const char* key) const {
        const auto found = fields_.find(key);
        return found == fields_.end() ? nullptr : &*found;
    }
    static ns::Ref<ns::URL> urlIn(const Json* value) {
        if (!value || !value->is_string()) return nullptr;
        const auto text = ns::String::withUTF8(value->get_ref<const std::string&>());
        return text ? ns::URL::URLWithString(text) : nullptr;
    }
    bool isNull(const char* key) const {
        const auto* value = find(key);
        return !value || value->is_null();
    }
    void missing(const char* key, const char* what) {
        if (!failure_) failure_ = ns::fail("\"" + std::string(key) + "\" must be " + what);
    }

    Json fields_;
    std::string kind_;
    std::optional<ns::Failure> failure_;
};

// The fields of a message that has a kind. The screen keeps the parser's
// errors short whatever the line holds; a line is at most 1 MiB, and the
// library neither parses nor frees nested values by recursion, so nesting
// needs no bound of its own here.
ns::Result<Reader> readLine(std::string_view line) {
    if (auto screened = ns::screenJSON(line); !screened) return ns::fail("not JSON: " + screened.reason());
    Json fields;
    try {
        fields = Json::parse(line);
    } catch (const Json::parse_error& error) {
        return ns::fail(std::string("not JSON: ") + error.what());
    }
    if (!fields.is_object()) return ns::fail("not a JSON object");
    Reader reader(std::move(fields));
    if (reader.failure()) return *reader.failure();
    return reader;
}

// The message, unless one of the fields read for it failed.
template <class Message>
ns::Result<Message> checked(const Reader& fields, Message message) {
    if (fields.failure()) return *fields.failure();
    return message;
}

}  // namespace

ns::Result<std::string> encode(const HostMessage& message) {
    return std::visit(
        Overloaded{
            [](const HostHello& hello) { return Fields(kind::kHello).value("version", hello.version).line(); },
            [](const BeginObserving& begin) { return Fields(kind::kBeginObserving).url("url", begin.folder).line(); },
            [](const EndObserving& end) { return Fields(kind::kEndObserving).url("url", end.folder).line(); },
            [](const BadgeRequest& request) {
                return Fields(kind::kRequestBadge).value("id", request.id).url("url", request.url).line();
            },
        },
        message);
}

ns::Result<std::string> encode(const ExtensionMessage& message) {
    return std::visit(
        Overloaded{
            [](const ExtensionHello& hello) {
                return Fields(kind::kHello).value("version", hello.version).value("principal", hello.principal).line();
            },
            [](const MonitoredFolders& folders) {
                return Fields(kind::kMonitoredFolders).urls("urls", folders.folders).line();
            },
            [](const RegisteredBadge& badge) {
                return Fields(kind::kBadgeRegistered)
                    .text("identifier", badge.identifier)
                    .text("label", badge.label)
                    .url("image", badge.image)
                    .line();
            },
            [](const Ready&) { return Fields(kind::kReady).line(); },
            [](const BadgeSet& badge) {
                Fields fields(kind::kBadgeSet);
                // An absent identifier takes the badge away, as the empty one does.
                fields.text("identifier", badge.identifier ? badge.identifier : ns::String::empty())
                    .url("url", badge.url);
                if (badge.request) fields.value("request", *badge.request);
                return fields.line();
            },
            [](const RequestDone& done) { return Fields(kind::kRequestDone).value("id", done.id).line(); },
            [](const Closing& closing) {
                Fields fields(kind::kClosing);
                fields.value("saved", closing.preferencesSaved);
                if (!closing.unsavedKeys.empty()) {
                    Json keys = Json::array();
                    for (const auto& key : closing.unsavedKeys) keys.push_back(keyText(key));
                    fields.value("unsaved", std::move(keys));
                }
                return fields.line();
            },
        },
        message);
}

ns::Result<HostMessage> decodeHostMessage(std::string_view line) {
    auto read = readLine(line);
    if (!read) return read.failure();
    auto& fields = *read;
    const std::string_view name = fields.kind();
    // The fields are read in order of the braces, so the first one missing
    // is the one reported.
    if (name == kind::kHello) return checked(fields, HostMessage(HostHello{fields.integer("version")}));
    if (name == kind::kBeginObserving) return checked(fields, HostMessage(BeginObserving{fields.url("url")}));
    if (name == kind::kEndObserving) return checked(fields, HostMessage(EndObserving{fields.url("url")}));
    if (name == kind::kRequestBadge)
        return checked(fields, HostMessage(BadgeRequest{fields.unsignedInteger("id"), fields.url("url")}));
    return ns::fail("unknown kind \"" + fields.kind() + "\"");
}

ns::Result<ExtensionMessage> decodeExtensionMessage(std::string_view line) {
    auto read = readLine(line);
    if (!read) return read.failure();
    auto& fields = *read;
    const std::string_view name = fields.kind();
    if (name == kind::kHello)
        return checked(fields,
                       ExtensionMessage(ExtensionHello{fields.integer("version"), ns::utf8(fields.text("principal"))}));
    if (name == kind::kMonitoredFolders)
        return checked(fields, ExtensionMessage(MonitoredFolders{fields.urls("urls")}));
    if (name == kind::kBadgeRegistered)
        return checked(fields, ExtensionMessage(RegisteredBadge{fields.text("identifier"), fields.text("label"),
                                                                fields.optionalURL("image")}));
    if (name == kind::kReady) return ExtensionMessage(Ready{});
    if (name == kind::kBadgeSet)
        return checked(fields, ExtensionMessage(BadgeSet{fields.text("identifier"), fields.url("url"),
                                                         fields.optionalUnsigned("request")}));
    if (name == kind::kRequestDone) return checked(fields, ExtensionMessage(RequestDone{fields.unsignedInteger("id")}));
    if (name == kind::kClosing)
        return checked(fields, ExtensionMessage(Closing{fields.boolean("saved"), fields.optionalKeys("unsaved")}));
    return ns::fail("unknown kind \"" + fields.kind() + "\"");
}

}  // namespace fi::channel
