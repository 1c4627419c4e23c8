// Texts and paths as URLs, downloads named by a text, and URLs grown by a
// path component.
#include "Basalt/Foundation+Halvern/URLConversions.hpp"
#include "basalt/FileTestTree.hpp"
#include "platform/foundation/Data.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

std::string text(const ns::Ref<ns::URL>& url) { return url ? ns::utf8(url->absoluteString()) : "(absent)"; }

using URLConversionsTest = basalt::testing::TemporaryFolderTest;

TEST(URLFromText, ReadsAnyValidURLAndNothingElse) {
    struct Case {
        const char* text;
        const char* url;
    };
    const Case cases[] = {
        {"https://user@example.com:8080/a%20b?q=1#top", "https://user@example.com:8080/a%20b?q=1#top"},
        {"mailto:support@example.com", "mailto:support@example.com"},
        {"https://exa mple.com/", "(absent)"},
        {"https://example.com/%zz", "(absent)"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(URL(ns::String::withUTF8(c.text))), c.url) << c.text;
    EXPECT_EQ(URL(nullptr), nullptr);
}

TEST_F(URLConversionsTest, AFileURLNamesThePath) {
    makeFolder("folder");
    const auto file = fileURL(path("a b.txt"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isFileURL());
    EXPECT_EQ(ns::utf8(file->path()), native("a b.txt"));
    EXPECT_TRUE(fileURL(path("folder"))->hasDirectoryPath());
    EXPECT_EQ(fileURL(nullptr), nullptr);
}

TEST_F(URLConversionsTest, DownloadReadsWhatTheTextNames) {
    write("data.bin", std::string("a\0b", 3));
    const auto named = ns::String::withUTF8("file://" + native("data.bin"));
    const auto data = download(named);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->view(), std::string_view("a\0b", 3));
    EXPECT_EQ(download(ns::String::withUTF8("file://" + native("missing"))), nullptr);
    EXPECT_EQ(download(u"not a url"_s), nullptr);
    EXPECT_EQ(download(ns::Ref<ns::String>()), nullptr);
}

TEST(URLAdd, AppendsOnePathComponent) {
    struct Case {
        const char* base;
        const char* component;
        const char* url;
    };
    const Case cases[] = {
        {"https://example.com/docs", "page.html", "https://example.com/docs/page.html"},
        {"https://example.com/docs/", "a b", "https://example.com/docs/a%20b"},
        {"https://example.com/docs?q=1", "x", "https://example.com/docs/x?q=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(add(URL(ns::String::withUTF8(c.base)), ns::String::withUTF8(c.component))), c.url) << c.base;
    }
    EXPECT_EQ(add(nullptr, u"x"_s), nullptr);
    EXPECT_EQ(add(URL(u"https://example.com"_s), nullptr), nullptr);
}

}  // namespace
