// The preference store: what each reader makes of each kind of stored value,
// the writers, unchangeable copies, persistence through the file (also
// across a process restart), damaged files, and many threads at once. HOME
// points at a fresh folder in every test.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/ChildTest.hpp"

using namespace ns;

namespace {

constexpr const char* kChildVariable = "PELLORAY_DEFAULTS_TEST_CHILD";

class Defaults : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path() / "defaults-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        home_ = pattern;
        if (const char* home = std::getenv("HOME")) previousHome_ = home;
        ::setenv("HOME", home_.c_str(), 1);
        UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        UserDefaults::resetStandardUserDefaults();
        if (previousHome_) ::setenv("HOME", previousHome_->c_str(), 1);
        std::filesystem::remove_all(home_);
    }

    std::string preferences() const { return home_ + "/Library/Preferences"; }
    std::string file(const std::string& domain = "com.example.test") const {
        return preferences() + "/" + domain + ".plist";
    }
    Ref<UserDefaults> open(const std::string& domain = "com.example.test") const {
        return std::make_shared<UserDefaults>(String::withUTF8(domain), String::withUTF8(file(domain)));
    }
    std::vector<std::string> preferenceFiles() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(preferences())) return names;
        for (const auto& entry : std::filesystem::directory_iterator(preferences()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string home_;
    std::optional<std::string> previousHome_;
};

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Ref<Object> storedPropertyList(const std::string& path) {
    return PropertyListSerialization::propertyListWithData(Data::dataWithContentsOfFile(String::withUTF8(path)),
                                                           PropertyListMutability::Immutable, nullptr, nullptr);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

TEST_F(Defaults, EachReaderReadsEachKindOfValue) {
    const auto home = home_;
    struct Case {
        const char* label;
        Ref<Object> stored;
        const char* text;  // stringForKey, or null for absent
        std::int64_t integer;
        double real;
        bool boolean;
        std::string url;  // URLForKey's absolute string, or empty for absent
        bool isList = false;
        bool isDictionary = false;
    };
    const Case cases[] = {
        {"missing", nullptr, nullptr, 0, 0, false, ""},
        {"integer text", u"42"_s, "42", 42, 42, true, ""},
        {"integer text with a tail", u" -17abc"_s, " -17abc", -17, -17, true, ""},
        {"real text", u"3.75"_s, "3.75", 3, 3.75, true, ""},
        {"plain text", u"hello"_s, "hello", 0, 0, false, ""},
        {"yes text", u"YES"_s, "YES", 0, 0, true, ""},
        {"absolute path", u"/Applications/My App.app"_s, "/Applications/My App.app", 0, 0, false,
         "file:///Applications/My%20App.app"},
        {"folder path", u"/tmp/folder/"_s, "/tmp/folder/", 0, 0, false, "file:///tmp/folder/"},
        {"home path", u"~/Documents"_s, "~/Documents", 0, 0, false, "file://" + home + "/Documents"},
        {"relative path", u"relative/path"_s, "relative/path", 0, 0, false, ""},
        {"web address", u"https://example.com/a?b=c"_s, "https://example.com/a?b=c", 0, 0, false,
         "https://example.com/a?b=c"},
        {"number", Number::numberWithInteger(5), "5", 5, 5, true, ""},
        {"smallest integer", Number::numberWithInteger(INT64_MIN), "-9223372036854775808", INT64_MIN,
         -9.223372036854775808e18, true, ""},
        {"real number", Number::numberWithDouble(-2.75), "-2.75", -2, -2.75, true, ""},
        {"boolean", Number::numberWithBool(true), "1", 1, 1, true, ""},
        {"list", Array::withObjects({u"a"_s}), nullptr, 0, 0, false, "", true},
        {"dictionary", Dictionary::withEntries({{u"k"_s, u"v"_s}}), nullptr, 0, 0, false, "", false, true},
        {"data", Data::withString("42"), nullptr, 0, 0, false, ""},
        {"date", Date::withTimeIntervalSince1970(0), nullptr, 0, 0, false, ""},
    };
    const auto defaults = open();
    for (const auto& c : cases) defaults->setObject(c.stored, String::withUTF8(c.label)->view());
    for (const auto& c : cases) {
        const auto key = String::withUTF8(c.label)->units();
        EXPECT_TRUE(isEqual(defaults->objectForKey(key), c.stored)) << c.label;
        const auto text = defaults->stringForKey(key);
        EXPECT_EQ(static_cast<bool>(text), c.text != nullptr) << c.label;
        if (text && c.text) {
            EXPECT_EQ(utf8(text), c.text) << c.label;
        }
        EXPECT_EQ(defaults->integerForKey(key), c.integer) << c.label;
        EXPECT_DOUBLE_EQ(defaults->doubleForKey(key), c.real) << c.label;
        EXPECT_FLOAT_EQ(defaults->floatForKey(key), static_cast<float>(c.real)) << c.label;
        EXPECT_EQ(defaults->boolForKey(key), c.boolean) << c.label;
        const auto url = defaults->URLForKey(key);
        EXPECT_EQ(url ? utf8(url->absoluteString()) : "", c.url) << c.label;
        EXPECT_EQ(static_cast<bool>(defaults->arrayForKey(key)), c.isList) << c.label;
        EXPECT_EQ(static_cast<bool>(defaults->dictionaryForKey(key)), c.isDictionary) << c.label;
    }
}

TEST_F(Defaults, WritersAndTheirReaders) {
    const auto defaults = open();
    defaults->setInteger(-3, u"integer");
    defaults->setInteger(INT64_MAX, u"largest");
    defaults->setFloat(0.1f, u"float");
    defaults->setDouble(0.1, u"double");
    defaults->setBool(true, u"bool");
    EXPECT_EQ(defaults->integerForKey(u"integer"), -3);
    EXPECT_EQ(defaults->integerForKey(u"largest"), INT64_MAX);
    EXPECT_EQ(defaults->floatForKey(u"float"), 0.1f);
    EXPECT_EQ(defaults->doubleForKey(u"double"), 0.1);
    EXPECT_TRUE(defaults->boolForKey(u"bool"));
    EXPECT_TRUE(cast<Number>(defaults->objectForKey(u"bool"))->isBoolean());

    std::filesystem::create_directories(home_ + "/Existing Folder");
    const Ref<URL> urls[] = {
        URL::fileURLWithPath(u"/Applications/\u00dcber App.app"_s, false),
        URL::fileURLWithPath(String::withUTF8(home_ + "/Existing Folder")),
        URL::fileURLWithPath(u"/not/there/yet"_s, true),
        URL::fileURLWithPath(u"/"_s, true),
        URL::URLWithString(u"https://user@example.com:8080/path?q=1#part"_s),
    };
    for (const auto& url : urls) {
        defaults->setURL(url, u"url");
        EXPECT_TRUE(isEqual(defaults->URLForKey(u"url"), url))
            << utf8(url->absoluteString()) << " came back as " << utf8(defaults->URLForKey(u"url")->absoluteString());
    }
    EXPECT_EQ(utf8(defaults->stringForKey(u"url")), "https://user@example.com:8080/path?q=1#part");
    defaults->setURL(urls[0], u"url");
    EXPECT_EQ(utf8(defaults->stringForKey(u"url")), "/Applications/\u00dcber App.app");

    defaults->setObject(nullptr, u"integer");
    defaults->setURL(nullptr, u"url");
    defaults->removeObjectForKey(u"bool");
    for (const auto* key : {u"integer", u"url", u"bool"}) EXPECT_FALSE(defaults->objectForKey(key));
    EXPECT_EQ(defaults->dictionaryRepresentation()->count(), 3u);
}

TEST_F(Defaults, CollectionsAreStoredAsUnchangeableCopies) {
    const auto defaults = open();
    auto inner = MutableDictionary::dictionary();
    inner->setObject(u"before"_s, u"state");
    auto list = MutableArray::array();
    list->addObject(inner);
    auto text = MutableString::withString(u"typed");
    defaults->setObject(list, u"list");
    defaults->setObject(text, u"text");
    inner->setObject(u"after"_s, u"state");
    list->addObject(u"more"_s);
    text->appendString(u" on");

    const auto stored = defaults->arrayForKey(u"list");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->count(), 1u);
    EXPECT_FALSE(isKind<MutableArray>(stored));
    const auto storedInner = stored->objectAtIndexAs<Dictionary>(0);
    EXPECT_FALSE(isKind<MutableDictionary>(storedInner));
    EXPECT_EQ(utf8(storedInner->objectForKeyAs<String>(u"state")), "before");
    EXPECT_EQ(utf8(defaults->stringForKey(u"text")), "typed");
    EXPECT_FALSE(isKind<MutableString>(defaults->objectForKey(u"text")));
}

TEST_F(Defaults, ValuesNoPropertyListHoldsAreRefused) {
    const auto defaults = open();
    defaults->setInteger(1, u"key");
    const Ref<Object> refused[] = {Null::null(), URL::fileURLWithPath(u"/tmp"_s),
                                   Array::withObjects({u"fine"_s, Null::null()}),
                                   Dictionary::withEntries({{Number::numberWithInteger(1), u"number key"_s}})};
    for (const auto& value : refused) {
        try {
            defaults->setObject(value, u"key");
            ADD_FAILURE() << utf8(value->description()) << " was accepted";
        } catch (const Exception& exception) {
            EXPECT_EQ(utf8(exception.name()), "NSInvalidArgumentException");
            EXPECT_NE(utf8(exception.reason()).find("Attempt to insert non-property list object"), std::string::npos);
        }
    }
    EXPECT_EQ(defaults->integerForKey(u"key"), 1);
}

TEST_F(Defaults, SavedValuesComeBackInANewStore) {
    const auto everyKind = Dictionary::withEntries({
        {u"text"_s, u"t\u00e9xt"_s},
        {u"negative"_s, Number::numberWithInteger(-9)},
        {u"unsigned"_s, Number::numberWithUnsignedInteger(UINT64_MAX)},
        {u"real"_s, Number::numberWithDouble(2.5)},
        {u"bool"_s, Number::numberWithBool(false)},
        {u"date"_s, Date::withTimeIntervalSinceReferenceDate(12.5)},
        {u"data"_s, Data::withString("bytes")},
        {u"list"_s, Array::withObjects({Dictionary::withEntries({{u"k"_s, Array::array()}})})},
        {u"slashes/and digits 9!"_s, u"odd key"_s},
    });
    {
        const auto defaults = open();
        for (const auto& [key, value] : everyKind->entries()) defaults->setObject(value, cast<String>(key)->view());
        EXPECT_TRUE(defaults->synchronize());
    }
    EXPECT_TRUE(contentsOf(file()).starts_with("bplist00"));
    EXPECT_TRUE(isEqual(storedPropertyList(file()), everyKind));
    EXPECT_TRUE(isEqual(open()->dictionaryRepresentation(), everyKind));
    EXPECT_EQ(preferenceFiles(), std::vector<std::string>{"com.example.test.plist"});  // no temporary files left
}

TEST_F(Defaults, WritesAreSavedInTheBackgroundAndOnReset) {
    const auto defaults = open();
    defaults->setInteger(7, u"background");
    // No synchronize: the saver writes on its own. Wait as long as a slow
    // machine needs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Ref<Dictionary> saved;
    while (!(saved = cast<Dictionary>(storedPropertyList(file()))) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(isEqual(saved->objectForKey(u"background"), Number::numberWithInteger(7)));

    const auto standard = UserDefaults::standardUserDefaults();
    EXPECT_EQ(standard, UserDefaults::standardUserDefaults());
    EXPECT_EQ(utf8(standard->filePath()), file(utf8(standard->domain())));
    standard->setObject(u"kept"_s, u"on reset");
    UserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(isEqual(cast<Dictionary>(storedPropertyList(utf8(standard->filePath())))->objectForKey(u"on reset"),
                        u"kept"_s));
    EXPECT_NE(UserDefaults::standardUserDefaults(), standard);
    EXPECT_EQ(utf8(UserDefaults::standardUserDefaults()->stringForKey(u"on reset")), "kept");
}

TEST_F(Defaults, DamagedFilesAreSetAsideReportedOnceAndNeverOverwritten) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    const auto valid = PropertyListSerialization::dataWithPropertyList(Dictionary::withEntries({{u"a"_s, u"b"_s}}),
                                                                       PropertyListFormat::Binary, nullptr);
    const Case cases[] = {
        {"garbage", "not a property list at all"},
        {"cut short", std::string(valid->view().substr(0, valid->length() - 5))},
        {"list at the top", "<plist><array><string>x</string></array></plist>"},
        {"empty", ""},
    };
    std::filesystem::create_directories(preferences());
    for (const auto& c : cases) {
        std::filesystem::remove_all(preferences());
        std::filesystem::create_directories(preferences());
        std::ofstream(file(), std::ios::binary) << c.bytes;

        testing::internal::CaptureStderr();
        const auto defaults = open();
        EXPECT_EQ(defaults->dictionaryRepresentation()->count(), 0u) << c.label;
        defaults->setInteger(1, u"fresh");
        EXPECT_TRUE(defaults->synchronize()) << c.label;
        defaults->setInteger(2, u"fresh");
        EXPECT_TRUE(defaults->synchronize()) << c.label;
        const auto reports = testing::internal::GetCapturedStderr();
        EXPECT_EQ(occurrences(reports, "is damaged"), 1u) << c.label << ": " << reports;
        EXPECT_NE(reports.find(file()), std::string::npos) << c.label;

        const auto names = preferenceFiles();
        ASSERT_EQ(names.size(), 2u) << c.label;
        EXPECT_EQ(names[0], "com.example.test.plist");
        EXPECT_TRUE(names[1].starts_with("com.example.test.plist.damaged-")) << names[1];
        EXPECT_EQ(contentsOf(preferences() + "/" + names[1]), c.bytes) << c.label;
        EXPECT_EQ(open()->integerForKey(u"fresh"), 2) << c.label;
    }
}

TEST_F(Defaults, SomethingElseInThePlaceOfTheFileIsSetAsideToo) {
    std::filesystem::create_directories(file() + "/inside");
    testing::internal::CaptureStderr();
    const auto defaults = open();
    defaults->setBool(true, u"saved");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(occurrences(testing::internal::GetCapturedStderr(), "is damaged"), 1u);
    const auto names = preferenceFiles();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(preferences() + "/" + names[1] + "/inside"));
    EXPECT_TRUE(open()->boolForKey(u"saved"));
}

TEST_F(Defaults, ADamagedFileThatCannotBeSetAsideIsLeftAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
    std::filesystem::create_directories(preferences());
    std::ofstream(file()) << "damaged";
    ASSERT_EQ(::chmod(preferences().c_str(), 0500), 0);
    testing::internal::CaptureStderr();
    const auto defaults = open();
    defaults->setInteger(1, u"key");
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_EQ(defaults->integerForKey(u"key"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be set aside"), std::string::npos);
    ::chmod(preferences().c_str(), 0700);
    EXPECT_EQ(contentsOf(file()), "damaged");
}

TEST_F(Defaults, ManyThreadsReadAndWriteAtOnce) {
    constexpr int kThreads = 32;
    constexpr int kRounds = 2000;
    const auto defaults = open();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto own = u"own-" + String::withUTF8(std::to_string(t))->units();
            for (int round = 0; round < kRounds; ++round) {
                defaults->setInteger(round, own);
                EXPECT_EQ(defaults->integerForKey(own), round);
                defaults->setObject(Array::withObjects({Number::numberWithInteger(t)}), u"shared");
                const auto shared = defaults->arrayForKey(u"shared");
                ASSERT_TRUE(shared);
                EXPECT_EQ(shared->count(), 1u);
                if (round % 500 == 0) {
                    EXPECT_TRUE(defaults->synchronize());
                }
                (void)defaults->dictionaryRepresentation();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(defaults->synchronize());
    const auto saved = open()->dictionaryRepresentation();
    EXPECT_EQ(saved->count(), static_cast<std::size_t>(kThreads + 1));
    EXPECT_TRUE(isEqual(saved, defaults->dictionaryRepresentation()));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(defaults->integerForKey(u"own-" + String::withUTF8(std::to_string(t))->units()), kRounds - 1);
}

TEST_F(Defaults, ValuesSurviveAProcessRestart) {
    const auto standard = UserDefaults::standardUserDefaults();
    standard->setInteger(3, u"from parent");
    standard->setInteger(-5, u"negative");
    UserDefaults::resetStandardUserDefaults();

    // The child reads what this process saved, writes values of its own
    // and ends normally without synchronizing.
    ASSERT_EQ(testing_support::runTestInChild("DefaultsChild.ReadsAndWritesAcrossARestart",
                                              {std::string(kChildVariable) + "=1"}),
              0);
    const auto reloaded = UserDefaults::standardUserDefaults();
    EXPECT_EQ(reloaded->integerForKey(u"from parent"), 3);
    EXPECT_EQ(reloaded->integerForKey(u"negative"), -5);
    EXPECT_EQ(reloaded->integerForKey(u"child saw parent"), 3);
    EXPECT_EQ(utf8(reloaded->stringForKey(u"from child")), "hello");
}

// Run as a child by the test above; skipped otherwise.
TEST(DefaultsChild, ReadsAndWritesAcrossARestart) {
    if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs only as a child of ValuesSurviveAProcessRestart";
    const auto standard = UserDefaults::standardUserDefaults();
    standard->setInteger(standard->integerForKey(u"from parent"), u"child saw parent");
    standard->setObject(u"hello"_s, u"from child");
}
