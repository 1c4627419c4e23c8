// The channel's messages as JSON lines, through the JSON serialization of
// the object model.
#include "platform/findersync/ChannelMessages.hpp"

#include <limits>

#include "platform/findersync/Overloaded.hpp"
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

// The names of the messages and of their fields, made once.
struct Words {
    // Kinds.
    ns::Ref<ns::String> hello = ns::String::withUnits(u"hello");
    ns::Ref<ns::String> beginObserving = ns::String::withUnits(u"begin-observing");
    ns::Ref<ns::String> endObserving = ns::String::withUnits(u"end-observing");
    ns::Ref<ns::String> requestBadge = ns::String::withUnits(u"request-badge");
    ns::Ref<ns::String> monitoredFolders = ns::String::withUnits(u"monitored-folders");
    ns::Ref<ns::String> badgeRegistered = ns::String::withUnits(u"badge-registered");
    ns::Ref<ns::String> ready = ns::String::withUnits(u"ready");
    ns::Ref<ns::String> badgeSet = ns::String::withUnits(u"badge-set");
    ns::Ref<ns::String> requestDone = ns::String::withUnits(u"request-done");
    ns::Ref<ns::String> closing = ns::String::withUnits(u"closing");
    // Fields.
    ns::Ref<ns::String> kind = ns::String::withUnits(u"kind");
    ns::Ref<ns::String> version = ns::String::withUnits(u"version");
    ns::Ref<ns::String> principal = ns::String::withUnits(u"principal");
    ns::Ref<ns::String> url = ns::String::withUnits(u"url");
    ns::Ref<ns::String> urls = ns::String::withUnits(u"urls");
    ns::Ref<ns::String> id = ns::String::withUnits(u"id");
    ns::Ref<ns::String> identifier = ns::String::withUnits(u"identifier");
    ns::Ref<ns::String> label = ns::String::withUnits(u"label");
    ns::Ref<ns::String> image = ns::String::withUnits(u"image");
    ns::Ref<ns::String> request = ns::String::withUnits(u"request");
    ns::Ref<ns::String> saved = ns::String::withUnits(u"saved");
};

const Words& words() {
    static const Words instance;
    return instance;
}

// The fields of one message as they are written.
class Fields {
public:
    explicit Fields(const ns::Ref<ns::String>& kind) { set(words().kind, kind); }

    Fields& set(const ns::Ref<ns::String>& key, ns::Ref<ns::Object> value) {
        entries_.emplace(key, value ? std::move(value) : ns::Null::null());
        return *this;
    }
    Fields& setURL(const ns::Ref<ns::String>& key, const ns::Ref<ns::URL>& url) {
        return set(key, url ? url->absoluteString() : nullptr);
    }
    Fields& setInteger(const ns::Ref<ns::String>& key, std::int64_t value) {
        return set(key, ns::Number::numberWithInteger(value));
    }
    Fields& setUnsigned(const ns::Ref<ns::String>& key, std::uint64_t value) {
        return set(key, ns::Number::numberWithUnsignedInteger(value));
    }

    // The last use of the fields: they are moved into the message. URLs
    // are the most of it, so "/" is written as it is.
    ns::Result<std::string> line() {
        ns::Ref<ns::Error> error;
        const auto data = ns::JSONSerialization::dataWithJSONObject(ns::Dictionary::withStorage(std::move(entries_)),
                                                                    ns::NSJSONWritingWithoutEscapingSlashes, &error);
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
    const auto& w = words();
    return std::visit(
        Overloaded{
            [&w](const HostHello& hello) { return Fields(w.hello).setInteger(w.version, hello.version).line(); },
            [&w](const BeginObserving& begin) { return Fields(w.beginObserving).setURL(w.url, begin.folder).line(); },
            [&w](const EndObserving& end) { return Fields(w.endObserving).setURL(w.url, end.folder).line(); },
            [&w](const BadgeRequest& request) {
                return Fields(w.requestBadge).setUnsigned(w.id, request.id).setURL(w.url, request.url).line();
            },
        },
        message);
}

ns::Result<std::string> encode(const ExtensionMessage& message) {
    const auto& w = words();
    return std::visit(
        Overloaded{
            [&w](const ExtensionHello& hello) {
                return Fields(w.hello)
                    .setInteger(w.version, hello.version)
                    .set(w.principal, ns::String::withUTF8Lossy(hello.principal))
                    .line();
            },
            [&w](const MonitoredFolders& folders) {
                ns::Array::Storage texts;
                for (const auto& folder : folders.folders) texts.push_back(folder->absoluteString());
                return Fields(w.monitoredFolders).set(w.urls, ns::Array::withObjects(std::move(texts))).line();
            },
            [&w](const RegisteredBadge& badge) {
                return Fields(w.badgeRegistered)
                    .set(w.identifier, badge.identifier)
                    .set(w.label, badge.label)
                    .setURL(w.image, badge.image)
                    .line();
            },
            [&w](const Ready&) { return Fields(w.ready).line(); },
            [&w](const BadgeSet& badge) {
                Fields fields(w.badgeSet);
                // An absent identifier takes the badge away, as the empty one does.
                fields.set(w.identifier, badge.identifier ? badge.identifier : ns::String::empty())
                    .setURL(w.url, badge.url);
                if (badge.request) fields.setUnsigned(w.request, *badge.request);
                return fields.line();
            },
            [&w](const RequestDone& done) { return Fields(w.requestDone).setUnsigned(w.id, done.id).line(); },
            [&w](const Closing& closing) {
                return Fields(w.closing).set(w.saved, ns::Number::numberWithBool(closing.preferencesSaved)).line();
            },
        },
        message);
}

ns::Result<HostMessage> decodeHostMessage(std::string_view line) {
    const auto& w = words();
    PELLORAY_READ(fields, readLine(line));
    PELLORAY_READ(kind, fields->text(w.kind->view()));
    const auto name = (*kind)->view();
    if (name == w.hello->view()) {
        PELLORAY_READ(version, fields->integer(w.version->view()));
        return HostMessage(HostHello{*version});
    }
    if (name == w.beginObserving->view() || name == w.endObserving->view()) {
        PELLORAY_READ(folder, fields->url(w.url->view()));
        if (name == w.beginObserving->view()) return HostMessage(BeginObserving{*folder});
        return HostMessage(EndObserving{*folder});
    }
    if (name == w.requestBadge->view()) {
        PELLORAY_READ(id, fields->unsignedInteger(w.id->view()));
        PELLORAY_READ(url, fields->url(w.url->view()));
        return HostMessage(BadgeRequest{*id, *url});
    }
    return ns::fail("unknown kind \"" + ns::utf8(*kind) + "\"");
}

ns::Result<ExtensionMessage> decodeExtensionMessage(std::string_view line) {
    const auto& w = words();
    PELLORAY_READ(fields, readLine(line));
    PELLORAY_READ(kind, fields->text(w.kind->view()));
    const auto name = (*kind)->view();
    if (name == w.hello->view()) {
        PELLORAY_READ(version, fields->integer(w.version->view()));
        PELLORAY_READ(principal, fields->text(w.principal->view()));
        return ExtensionMessage(ExtensionHello{*version, ns::utf8(*principal)});
    }
    if (name == w.monitoredFolders->view()) {
        PELLORAY_READ(folders, fields->urls(w.urls->view()));
        return ExtensionMessage(MonitoredFolders{std::move(*folders)});
    }
    if (name == w.badgeRegistered->view()) {
        PELLORAY_READ(identifier, fields->text(w.identifier->view()));
        PELLORAY_READ(label, fields->text(w.label->view()));
        PELLORAY_READ(image, fields->optionalURL(w.image->view()));
        return ExtensionMessage(RegisteredBadge{*identifier, *label, *image});
    }
    if (name == w.ready->view()) return ExtensionMessage(Ready{});
    if (name == w.badgeSet->view()) {
        PELLORAY_READ(identifier, fields->text(w.identifier->view()));
        PELLORAY_READ(url, fields->url(w.url->view()));
        PELLORAY_READ(request, fields->optionalUnsigned(w.request->view()));
        return ExtensionMessage(BadgeSet{*identifier, *url, *request});
    }
    if (name == w.requestDone->view()) {
        PELLORAY_READ(id, fields->unsignedInteger(w.id->view()));
        return ExtensionMessage(RequestDone{*id});
    }
    if (name == w.closing->view()) {
        PELLORAY_READ(saved, fields->boolean(w.saved->view()));
        return ExtensionMessage(Closing{*saved});
    }
    return ns::fail("unknown kind \"" + ns::utf8(*kind) + "\"");
}

}  // namespace fi::channel
