// The channel's messages as JSON lines, through the JSON serialization of
// the object model.
#include "platform/findersync/ChannelMessages.hpp"

#include <limits>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace fi::channel {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// The fields of one message as they are written.
class Fields {
public:
    explicit Fields(std::u16string_view kind) { set(u"kind", ns::String::withUnits(kind)); }

    Fields& set(std::u16string_view key, ns::Ref<ns::Object> value) {
        entries_.emplace(ns::String::withUnits(key), value ? std::move(value) : ns::Null::null());
        return *this;
    }
    Fields& setURL(std::u16string_view key, const ns::Ref<ns::URL>& url) {
        return set(key, url ? url->absoluteString() : nullptr);
    }
    Fields& setInteger(std::u16string_view key, std::int64_t value) {
        return set(key, ns::Number::numberWithInteger(value));
    }
    Fields& setUnsigned(std::u16string_view key, std::uint64_t value) {
        return set(key, ns::Number::numberWithUnsignedInteger(value));
    }

    // The last use of the fields: they are moved into the message.
    ns::Result<std::string> line() {
        ns::Ref<ns::Error> error;
        const auto data =
            ns::JSONSerialization::dataWithJSONObject(ns::Dictionary::withStorage(std::move(entries_)), 0, &error);
        if (!data) return ns::fail("the message has no JSON form");
        std::string text(data->view());
        text += '\n';
        return text;
    }

private:
    ns::Dictionary::Storage entries_;
};

// The fields of one message as they are read, each checked for its type.
class Reader {
public:
    explicit Reader(ns::Ref<ns::Dictionary> fields) : fields_(std::move(fields)) {}

    ns::Result<ns::Ref<ns::String>> text(std::u16string_view key) const {
        if (auto value = fields_->objectForKeyAs<ns::String>(key)) return value;
        return missing(key, "a text");
    }
    ns::Result<std::uint64_t> unsignedInteger(std::u16string_view key) const {
        const auto number = fields_->objectForKeyAs<ns::Number>(key);
        if (!number || !number->isIntegral() || number->isBoolean() ||
            (number->kind() == ns::Number::Kind::Signed && number->integerValue() < 0))
            return missing(key, "a whole number of 0 or more");
        return number->unsignedIntegerValue();
    }
    ns::Result<std::int64_t> integer(std::u16string_view key) const {
        const auto number = fields_->objectForKeyAs<ns::Number>(key);
        if (!number || !number->isIntegral() || number->isBoolean() ||
            (number->kind() == ns::Number::Kind::Unsigned &&
             number->unsignedIntegerValue() > std::uint64_t{std::numeric_limits<std::int64_t>::max()}))
            return missing(key, "a whole number");
        return number->integerValue();
    }
    ns::Result<bool> boolean(std::u16string_view key) const {
        const auto number = fields_->objectForKeyAs<ns::Number>(key);
        if (!number || !number->isBoolean()) return missing(key, "true or false");
        return number->boolValue();
    }
    ns::Result<ns::Ref<ns::URL>> url(std::u16string_view key) const {
        const auto text = fields_->objectForKeyAs<ns::String>(key);
        if (auto url = text ? ns::URL::URLWithString(text) : nullptr) return url;
        return missing(key, "a URL");
    }
    // Absent for null; a failure for anything but null or a URL.
    ns::Result<ns::Ref<ns::URL>> optionalURL(std::u16string_view key) const {
        if (isNull(key)) return ns::Ref<ns::URL>();
        return url(key);
    }
    ns::Result<std::optional<std::uint64_t>> optionalUnsigned(std::u16string_view key) const {
        if (isNull(key)) return std::optional<std::uint64_t>();
        auto value = unsignedInteger(key);
        if (!value) return value.failure();
        return std::optional<std::uint64_t>(*value);
    }
    ns::Result<std::vector<ns::Ref<ns::URL>>> urls(std::u16string_view key) const {
        const auto list = fields_->objectForKeyAs<ns::Array>(key);
        if (!list) return missing(key, "a list of URLs");
        std::vector<ns::Ref<ns::URL>> urls;
        for (const auto& member : *list) {
            const auto text = ns::cast<ns::String>(member);
            auto url = text ? ns::URL::URLWithString(text) : nullptr;
            if (!url) return missing(key, "a list of URLs");
            urls.push_back(std::move(url));
        }
        return urls;
    }

private:
    // Missing and null alike.
    bool isNull(std::u16string_view key) const {
        const auto value = fields_->objectForKey(key);
        return !value || ns::isKind<ns::Null>(value);
    }
    static ns::Failure missing(std::u16string_view key, const char* what) {
        return ns::fail("\"" + ns::utf8(ns::String::withUnits(key)) + "\" must be " + what);
    }

    ns::Ref<ns::Dictionary> fields_;
};

ns::Result<Reader> readLine(std::string_view line) {
    ns::Ref<ns::Error> error;
    const auto value = ns::JSONSerialization::JSONObjectWithData(ns::Data::withString(line), 0, &error);
    const auto fields = ns::cast<ns::Dictionary>(value);
    if (!fields) {
        const auto why = error ? error->userInfo()->objectForKeyAs<ns::String>(u"NSDebugDescription") : nullptr;
        return ns::fail(value ? "not a JSON object" : "not JSON" + (why ? ": " + ns::utf8(why) : std::string()));
    }
    return Reader(fields);
}

// Each field read in turn; the first failure is the message's.
#define PELLORAY_READ(variable, expression) \
    auto variable = (expression);           \
    if (!variable) return variable.failure()

}  // namespace

ns::Result<std::string> encode(const HostMessage& message) {
    return std::visit(
        Overloaded{
            [](const HostHello& hello) { return Fields(u"hello").setInteger(u"version", hello.version).line(); },
            [](const BeginObserving& begin) { return Fields(u"begin-observing").setURL(u"url", begin.folder).line(); },
            [](const EndObserving& end) { return Fields(u"end-observing").setURL(u"url", end.folder).line(); },
            [](const BadgeRequest& request) {
                return Fields(u"request-badge").setUnsigned(u"id", request.id).setURL(u"url", request.url).line();
            },
        },
        message);
}

ns::Result<std::string> encode(const ExtensionMessage& message) {
    return std::visit(
        Overloaded{
            [](const ExtensionHello& hello) {
                return Fields(u"hello")
                    .setInteger(u"version", hello.version)
                    .set(u"principal", ns::String::withUTF8Lossy(hello.principal))
                    .line();
            },
            [](const MonitoredFolders& folders) {
                ns::Array::Storage texts;
                for (const auto& folder : folders.folders) texts.push_back(folder->absoluteString());
                return Fields(u"monitored-folders").set(u"urls", ns::Array::withObjects(std::move(texts))).line();
            },
            [](const RegisteredBadge& badge) {
                return Fields(u"badge-registered")
                    .set(u"identifier", badge.identifier)
                    .set(u"label", badge.label)
                    .setURL(u"image", badge.image)
                    .line();
            },
            [](const Ready&) { return Fields(u"ready").line(); },
            [](const BadgeSet& badge) {
                Fields fields(u"badge-set");
                // An absent identifier takes the badge away, as the empty one does.
                fields.set(u"identifier", badge.identifier ? badge.identifier : ns::String::empty())
                    .setURL(u"url", badge.url);
                if (badge.request) fields.setUnsigned(u"request", *badge.request);
                return fields.line();
            },
            [](const RequestDone& done) { return Fields(u"request-done").setUnsigned(u"id", done.id).line(); },
            [](const Closing& closing) {
                return Fields(u"closing").set(u"saved", ns::Number::numberWithBool(closing.preferencesSaved)).line();
            },
        },
        message);
}

ns::Result<HostMessage> decodeHostMessage(std::string_view line) {
    PELLORAY_READ(fields, readLine(line));
    PELLORAY_READ(kind, fields->text(u"kind"));
    const auto name = (*kind)->view();
    if (name == u"hello") {
        PELLORAY_READ(version, fields->integer(u"version"));
        return HostMessage(HostHello{*version});
    }
    if (name == u"begin-observing" || name == u"end-observing") {
        PELLORAY_READ(folder, fields->url(u"url"));
        if (name == u"begin-observing") return HostMessage(BeginObserving{*folder});
        return HostMessage(EndObserving{*folder});
    }
    if (name == u"request-badge") {
        PELLORAY_READ(id, fields->unsignedInteger(u"id"));
        PELLORAY_READ(url, fields->url(u"url"));
        return HostMessage(BadgeRequest{*id, *url});
    }
    return ns::fail("unknown kind \"" + ns::utf8(*kind) + "\"");
}

ns::Result<ExtensionMessage> decodeExtensionMessage(std::string_view line) {
    PELLORAY_READ(fields, readLine(line));
    PELLORAY_READ(kind, fields->text(u"kind"));
    const auto name = (*kind)->view();
    if (name == u"hello") {
        PELLORAY_READ(version, fields->integer(u"version"));
        PELLORAY_READ(principal, fields->text(u"principal"));
        return ExtensionMessage(ExtensionHello{*version, ns::utf8(*principal)});
    }
    if (name == u"monitored-folders") {
        PELLORAY_READ(folders, fields->urls(u"urls"));
        return ExtensionMessage(MonitoredFolders{std::move(*folders)});
    }
    if (name == u"badge-registered") {
        PELLORAY_READ(identifier, fields->text(u"identifier"));
        PELLORAY_READ(label, fields->text(u"label"));
        PELLORAY_READ(image, fields->optionalURL(u"image"));
        return ExtensionMessage(RegisteredBadge{*identifier, *label, *image});
    }
    if (name == u"ready") return ExtensionMessage(Ready{});
    if (name == u"badge-set") {
        PELLORAY_READ(identifier, fields->text(u"identifier"));
        PELLORAY_READ(url, fields->url(u"url"));
        PELLORAY_READ(request, fields->optionalUnsigned(u"request"));
        return ExtensionMessage(BadgeSet{*identifier, *url, *request});
    }
    if (name == u"request-done") {
        PELLORAY_READ(id, fields->unsignedInteger(u"id"));
        return ExtensionMessage(RequestDone{*id});
    }
    if (name == u"closing") {
        PELLORAY_READ(saved, fields->boolean(u"saved"));
        return ExtensionMessage(Closing{*saved});
    }
    return ns::fail("unknown kind \"" + ns::utf8(*kind) + "\"");
}

}  // namespace fi::channel
