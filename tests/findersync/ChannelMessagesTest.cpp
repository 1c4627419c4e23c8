// The channel's messages as JSON lines: each kind read back as it was
// written, locations byte for byte, and the lines that are refused.
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "platform/findersync/ChannelMessages.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace channel = fi::channel;
using ns::operator""_s;

namespace {

ns::Ref<ns::URL> fileURL(const std::string& bytes, bool isFolder = false) {
    return ns::URL::fileURLWithPath(ns::String::withFileSystemRepresentation(bytes), isFolder);
}

std::string pathOf(const ns::Ref<ns::URL>& url) { return ns::fileSystemRepresentation(url->path()).value_or("?"); }

template <class Message>
Message roundTrip(const channel::HostMessage& message) {
    const auto line = channel::encode(message);
    EXPECT_TRUE(line.ok());
    EXPECT_TRUE(line->ends_with('\n'));
    EXPECT_EQ(line->find('\n'), line->size() - 1) << "one line";
    const auto read = channel::decodeHostMessage(std::string_view(*line).substr(0, line->size() - 1));
    EXPECT_TRUE(read.ok()) << (read ? "" : read.reason());
    return std::get<Message>(*read);
}

template <class Message>
Message roundTrip(const channel::ExtensionMessage& message) {
    const auto line = channel::encode(message);
    EXPECT_TRUE(line.ok());
    EXPECT_EQ(line->find('\n'), line->size() - 1) << "one line";
    const auto read = channel::decodeExtensionMessage(std::string_view(*line).substr(0, line->size() - 1));
    EXPECT_TRUE(read.ok()) << (read ? "" : read.reason());
    return std::get<Message>(*read);
}

TEST(ChannelMessages, HostMessagesAreReadAsTheyWereWritten) {
    EXPECT_EQ(roundTrip<channel::HostHello>(channel::HostHello{7}).version, 7);
    EXPECT_EQ(
        pathOf(roundTrip<channel::BeginObserving>(channel::BeginObserving{fileURL("/Applications", true)}).folder),
        "/Applications");
    EXPECT_EQ(pathOf(roundTrip<channel::EndObserving>(channel::EndObserving{fileURL("/Applications", true)}).folder),
              "/Applications");
    const auto request = roundTrip<channel::BadgeRequest>(channel::BadgeRequest{UINT64_MAX, fileURL("/a/B.app")});
    EXPECT_EQ(request.id, UINT64_MAX);
    EXPECT_EQ(pathOf(request.url), "/a/B.app");
}

TEST(ChannelMessages, ExtensionMessagesAreReadAsTheyWereWritten) {
    const auto hello = roundTrip<channel::ExtensionHello>(channel::ExtensionHello{1, "FinderSync"});
    EXPECT_EQ(hello.version, 1);
    EXPECT_EQ(hello.principal, "FinderSync");

    const auto folders =
        roundTrip<channel::MonitoredFolders>(channel::MonitoredFolders{{fileURL("/a", true), fileURL("/b", true)}});
    ASSERT_EQ(folders.folders.size(), 2u);
    EXPECT_EQ(pathOf(folders.folders[1]), "/b");

    const auto badge = roundTrip<channel::RegisteredBadge>(
        channel::RegisteredBadge{u"green"_s, u"Green \u2713"_s, fileURL("/r/green.svg")});
    EXPECT_EQ(ns::utf8(badge.label), "Green \u2713");
    EXPECT_EQ(pathOf(badge.image), "/r/green.svg");
    EXPECT_FALSE(roundTrip<channel::RegisteredBadge>(channel::RegisteredBadge{u"red"_s, u"Red"_s, nullptr}).image)
        << "a missing image is null";

    const auto set = roundTrip<channel::BadgeSet>(channel::BadgeSet{u"red"_s, fileURL("/a/B.app"), 12});
    EXPECT_EQ(ns::utf8(set.identifier), "red");
    EXPECT_EQ(set.request, 12u);
    EXPECT_FALSE(roundTrip<channel::BadgeSet>(channel::BadgeSet{u"red"_s, fileURL("/a/B.app"), std::nullopt}).request);
    EXPECT_EQ(ns::utf8(roundTrip<channel::BadgeSet>(channel::BadgeSet{nullptr, fileURL("/x"), 1}).identifier), "")
        << "an absent badge travels as the empty one";

    EXPECT_EQ(roundTrip<channel::RequestDone>(channel::RequestDone{5}).id, 5u);
    const auto closing = roundTrip<channel::Closing>(channel::Closing{false, {u"a"_s, u"b"_s}});
    EXPECT_FALSE(closing.preferencesSaved);
    EXPECT_EQ(closing.unsavedKeys.size(), 2u);
    EXPECT_TRUE(roundTrip<channel::Closing>(channel::Closing{true, {}}).unsavedKeys.empty());
    roundTrip<channel::Ready>(channel::Ready{});
}

// Linux names are any bytes; file URLs hold them percent-encoded, so the
// line is ASCII and the path comes back unchanged.
TEST(ChannelMessages, PathsThatAreNotUTF8CrossUnchanged) {
    for (const std::string path : {"/a/Caf\xE9.app", "/a/\xFF\xFE/x", "/a/line\nfeed", "/a/tab\there", "/a/%41 b"}) {
        const auto line = channel::encode(channel::HostMessage(channel::BadgeRequest{1, fileURL(path)}));
        ASSERT_TRUE(line.ok()) << path;
        for (const char c : line->substr(0, line->size() - 1))
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "the line is printable ASCII: " << *line;
        const auto read = channel::decodeHostMessage(std::string_view(*line).substr(0, line->size() - 1));
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(pathOf(std::get<channel::BadgeRequest>(*read).url), path);
    }
}

// A preference key holds a bundle's path, which may hold anything a name
// can, or whatever else its writer chose.
TEST(ChannelMessages, UnsavedKeysCrossUnchangedWhateverTheyHold) {
    const std::u16string keys[] = {
        u"/a/Caf\xDCE9.app0123456789abcdef0123456789abcdef01234567123",
        u"line\nfeed, 100% \"quoted\"",
        std::u16string(u"nul\0inside", 10),
        u"\U0001F600",
    };
    channel::Closing closing{false, {}};
    for (const auto& key : keys) closing.unsavedKeys.push_back(ns::String::withUnits(key));
    const auto line = channel::encode(channel::ExtensionMessage(closing));
    ASSERT_TRUE(line.ok());
    for (const char c : line->substr(0, line->size() - 1))
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "the line is printable ASCII: " << *line;
    const auto read = channel::decodeExtensionMessage(std::string_view(*line).substr(0, line->size() - 1));
    ASSERT_TRUE(read.ok()) << read.reason();
    const auto& unsaved = std::get<channel::Closing>(*read).unsavedKeys;
    ASSERT_EQ(unsaved.size(), std::size(keys));
    for (std::size_t i = 0; i < unsaved.size(); ++i) EXPECT_TRUE(unsaved[i]->view() == keys[i]) << i;
}

TEST(ChannelMessages, LinesThatAreNotMessagesAreRefusedWithTheReason) {
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"not json", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{}", "\"kind\" must be a text"},
        {R"({"kind":"fly"})", "unknown kind \"fly\""},
        {R"({"kind":"request-badge","url":"file:///a"})", "\"id\" must be a whole number of 0 or more"},
        {R"({"kind":"request-badge","id":-1,"url":"file:///a"})", "\"id\" must be a whole number of 0 or more"},
        {R"({"kind":"request-badge","id":1.5,"url":"file:///a"})", "\"id\" must be a whole number of 0 or more"},
        {R"({"kind":"request-badge","id":true,"url":"file:///a"})", "\"id\" must be a whole number of 0 or more"},
        {R"({"kind":"request-badge","id":1,"url":"a b"})", "\"url\" must be a URL"},
        {R"({"kind":"request-badge","id":1})", "\"url\" must be a URL"},
        {R"({"kind":"hello","version":"1"})", "\"version\" must be a whole number"},
        {R"({"kind":"begin-observing","url":7})", "\"url\" must be a URL"},
    };
    for (const auto& each : cases) {
        const auto read = channel::decodeHostMessage(each.line);
        ASSERT_FALSE(read.ok()) << each.line;
        EXPECT_NE(read.reason().find(each.reason), std::string::npos) << each.line << ": " << read.reason();
    }
    EXPECT_FALSE(channel::decodeExtensionMessage(R"({"kind":"closing","saved":1})").ok()) << "saved is a boolean";
    EXPECT_FALSE(channel::decodeExtensionMessage(R"({"kind":"closing","saved":false,"unsaved":["a",3]})").ok());
    EXPECT_FALSE(channel::decodeExtensionMessage(R"({"kind":"closing","saved":false,"unsaved":["%zz"]})").ok());
    EXPECT_FALSE(channel::decodeExtensionMessage(R"({"kind":"monitored-folders","urls":["file:///a",3]})").ok());
}

TEST(ChannelMessages, FieldsALaterVersionAddsAreIgnored) {
    const auto read =
        channel::decodeHostMessage(R"({"kind":"request-badge","id":3,"url":"file:///a/B.app","priority":"high"})");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(std::get<channel::BadgeRequest>(*read).id, 3u);
}

}  // namespace
