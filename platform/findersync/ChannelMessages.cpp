// The channel's messages as JSON lines, through the JSON serialization of
// the object model.
#include "platform/findersync/ChannelMessages.hpp"

#include <limits>

#include "platform/findersync/Overloaded.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/FileSystemNames.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PercentEncoding.hpp"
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
    ns::Ref<ns::String> unsaved = ns::String::withUnits(u"unsaved");
};

const Words& words() {
    static const Words instance;
    return instance;
}

// A preference key may hold what no JSON text can (a name that is not UTF-8
// keeps its bytes as lone surrogates), so keys travel as the bytes of
// their file-system form, percent-encoded as the paths of file URLs are. A
// key with no such form (U+0000, another lone surrogate) goes as its UTF-8,
// with U+FFFD for what has none.
ns::Ref<ns::String> keyText(const ns::Ref<ns::String>& key) {
    const auto bytes = ns::unicode::encodeFileSystemBytes(key->view()).value_or(key->UTF8String());
    return ns::String::withUnits(ns::percent::encodeBytes(bytes, ns::percent::Allowed::Path));
}

ns::Ref<ns::String> keyOfText(const ns::Ref<ns::String>& text) {
    const auto bytes = ns::percent::decodeToBytes(text->view());
    return bytes ? ns::String::withFileSystemRepresentation(*bytes) : nullptr;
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
// A field that is missing or of the wrong type reads as empty and is
// remembered; the first one is the message's failure.
class Reader {
public:
    explicit Reader(ns::Ref<ns::Dictionary> fields) : fields_(std::move(fields)), kind_(text(words().kind)) {}

    const std::optional<ns::Failure>& failure() const { return failure_; }
    // The message's kind; absent when it has none (a failure).
    const ns::Ref<ns::String>& kind() const { return kind_; }

    ns::Ref<ns::String> text(const ns::Ref<ns::String>& key) {
        if (auto value = fields_->objectForKeyAs<ns::String>(key->view())) return value;
        missing(key, "a text");
        return nullptr;
    }
    std::uint64_t unsignedInteger(const ns::Ref<ns::String>& key) {
        const auto number = fields_->objectForKeyAs<ns::Number>(key->view());
        if (!number || !number->isIntegral() || number->isBoolean() ||
            (number->kind() == ns::Number::Kind::Signed && number->integerValue() < 0)) {
            missing(key, "a whole number of 0 or more");
            return 0;
        }
        return number->unsignedIntegerValue();
    }
    std::int64_t integer(const ns::Ref<ns::String>& key) {
        const auto number = fields_->objectForKeyAs<ns::Number>(key->view());
        if (!number || !number->isIntegral() || number->isBoolean() ||
            (number->kind() == ns::Number::Kind::Unsigned &&
             number->unsignedIntegerValue() > std::uint64_t{std::numeric_limits<std::int64_t>::max()})) {
            missing(key, "a whole number");
            return 0;
        }
        return number->integerValue();
    }
    bool boolean(const ns::Ref<ns::String>& key) {
        const auto number = fields_->objectForKeyAs<ns::Number>(key->view());
        if (!number || !number->isBoolean()) {
            missing(key, "true or false");
            return false;
        }
        return number->boolValue();
    }
    ns::Ref<ns::URL> url(const ns::Ref<ns::String>& key) {
        if (auto url = urlIn(fields_->objectForKey(key->view()))) return url;
        missing(key, "a URL");
        return nullptr;
    }
    // Absent for null or a missing field.
    ns::Ref<ns::URL> optionalURL(const ns::Ref<ns::String>& key) { return isNull(key) ? nullptr : url(key); }
    std::optional<std::uint64_t> optionalUnsigned(const ns::Ref<ns::String>& key) {
        if (isNull(key)) return std::nullopt;
        return unsignedInteger(key);
    }
    // Absent or null reads as an empty list.
    std::vector<ns::Ref<ns::String>> optionalKeys(const ns::Ref<ns::String>& key) {
        std::vector<ns::Ref<ns::String>> keys;
        if (isNull(key)) return keys;
        const auto list = fields_->objectForKeyAs<ns::Array>(key->view());
        for (const auto& member : list ? list->objects() : ns::Array::Storage{}) {
            const auto text = ns::cast<ns::String>(member);
            auto decoded = text ? keyOfText(text) : nullptr;
            if (!decoded) break;
            keys.push_back(std::move(decoded));
        }
        if (!list || keys.size() != list->count()) missing(key, "a list of percent-encoded keys");
        return keys;
    }
    std::vector<ns::Ref<ns::URL>> urls(const ns::Ref<ns::String>& key) {
        const auto list = fields_->objectForKeyAs<ns::Array>(key->view());
        std::vector<ns::Ref<ns::URL>> urls;
        for (const auto& member : list ? list->objects() : ns::Array::Storage{}) {
            auto url = urlIn(member);
            if (!url) break;
            urls.push_back(std::move(url));
        }
        if (!list || urls.size() != list->count()) missing(key, "a list of URLs");
        return urls;
    }

private:
    static ns::Ref<ns::URL> urlIn(const ns::Ref<ns::Object>& value) {
        const auto text = ns::cast<ns::String>(value);
        return text ? ns::URL::URLWithString(text) : nullptr;
    }
    bool isNull(const ns::Ref<ns::String>& key) const {
        const auto value = fields_->objectForKey(key->view());
        return !value || ns::isKind<ns::Null>(value);
    }
    void missing(const ns::Ref<ns::String>& key, const char* what) {
        if (!failure_) failure_ = ns::fail("\"" + ns::utf8(key) + "\" must be " + what);
    }

    ns::Ref<ns::Dictionary> fields_;
    std::optional<ns::Failure> failure_;
    ns::Ref<ns::String> kind_;
};

// The fields of a message that has a kind.
ns::Result<Reader> readLine(std::string_view line) {
    ns::Ref<ns::Error> error;
    const auto value = ns::JSONSerialization::JSONObjectWithData(ns::Data::withString(line), 0, &error);
    const auto fields = ns::cast<ns::Dictionary>(value);
    if (!fields) {
        const auto why = error ? error->userInfo()->objectForKeyAs<ns::String>(u"NSDebugDescription") : nullptr;
        return ns::fail(value ? "not a JSON object" : "not JSON" + (why ? ": " + ns::utf8(why) : std::string()));
    }
    Reader reader(fields);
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
                Fields fields(w.closing);
                fields.set(w.saved, ns::Number::numberWithBool(closing.preferencesSaved));
                if (!closing.unsavedKeys.empty()) {
                    ns::Array::Storage texts;
                    for (const auto& key : closing.unsavedKeys) texts.push_back(keyText(key));
                    fields.set(w.unsaved, ns::Array::withObjects(std::move(texts)));
                }
                return fields.line();
            },
        },
        message);
}

ns::Result<HostMessage> decodeHostMessage(std::string_view line) {
    const auto& w = words();
    auto read = readLine(line);
    if (!read) return read.failure();
    auto& fields = *read;
    const auto name = fields.kind()->view();
    // The fields are read in order of the braces, so the first one missing
    // is the one reported.
    if (name == w.hello->view()) return checked(fields, HostMessage(HostHello{fields.integer(w.version)}));
    if (name == w.beginObserving->view()) return checked(fields, HostMessage(BeginObserving{fields.url(w.url)}));
    if (name == w.endObserving->view()) return checked(fields, HostMessage(EndObserving{fields.url(w.url)}));
    if (name == w.requestBadge->view())
        return checked(fields, HostMessage(BadgeRequest{fields.unsignedInteger(w.id), fields.url(w.url)}));
    return ns::fail("unknown kind \"" + ns::utf8(fields.kind()) + "\"");
}

ns::Result<ExtensionMessage> decodeExtensionMessage(std::string_view line) {
    const auto& w = words();
    auto read = readLine(line);
    if (!read) return read.failure();
    auto& fields = *read;
    const auto name = fields.kind()->view();
    if (name == w.hello->view())
        return checked(fields,
                       ExtensionMessage(ExtensionHello{fields.integer(w.version), ns::utf8(fields.text(w.principal))}));
    if (name == w.monitoredFolders->view())
        return checked(fields, ExtensionMessage(MonitoredFolders{fields.urls(w.urls)}));
    if (name == w.badgeRegistered->view())
        return checked(fields, ExtensionMessage(RegisteredBadge{fields.text(w.identifier), fields.text(w.label),
                                                                fields.optionalURL(w.image)}));
    if (name == w.ready->view()) return ExtensionMessage(Ready{});
    if (name == w.badgeSet->view())
        return checked(fields, ExtensionMessage(BadgeSet{fields.text(w.identifier), fields.url(w.url),
                                                         fields.optionalUnsigned(w.request)}));
    if (name == w.requestDone->view())
        return checked(fields, ExtensionMessage(RequestDone{fields.unsignedInteger(w.id)}));
    if (name == w.closing->view())
        return checked(fields, ExtensionMessage(Closing{fields.boolean(w.saved), fields.optionalKeys(w.unsaved)}));
    return ns::fail("unknown kind \"" + ns::utf8(fields.kind()) + "\"");
}

}  // namespace fi::channel
