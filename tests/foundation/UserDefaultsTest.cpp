// The preference store: what each reader makes of each kind of stored value,
// the writers, unchangeable copies, persistence through the file and its
// journal, damaged and unreadable files, failed saves, and many threads and
// processes at once. HOME points at a fresh folder in every test.
//
// Tests that need a second process run a test of this program in a child
// (the DefaultsChild tests, which do nothing unless a parent started them).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/SystemLog.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/ChildTest.hpp"
#include "support/Sanitizers.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;
using testing_support::readFile;
using testing_support::runTestInChild;
using testing_support::writeFile;

namespace {

constexpr const char* kDomain = "com.example.test";
// What a child test is to do; unset, the child tests skip.
constexpr const char* kChildRole = "PELLORAY_DEFAULTS_CHILD";
// A child that cannot set up its conditions ends with this status.
constexpr int kChildCannotSetUp = 77;

std::string preferencesFolder() { return std::string(std::getenv("HOME")) + "/Library/Preferences"; }
std::string fileOf(const std::string& domain = kDomain) { return preferencesFolder() + "/" + domain + ".plist"; }
std::string journalOf(const std::string& domain = kDomain) { return fileOf(domain) + ".journal"; }

Ref<UserDefaults> openStore(const std::string& domain = kDomain) {
    return std::make_shared<UserDefaults>(String::withUTF8(domain), String::withUTF8(fileOf(domain)));
}

std::string childVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isChild(const std::string& role) { return childVariable(kChildRole) == role; }

std::string role(const std::string& name) { return std::string(kChildRole) + "=" + name; }

// The files of the preferences folder, sorted; only the temporary and
// set-aside ones, the domain's journal and lock file left out.
std::vector<std::string> preferenceFiles(bool withJournalAndLock = false) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(preferencesFolder())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(preferencesFolder())) {
        const std::string name = entry.path().filename();
        if (withJournalAndLock || !(name.ends_with(".journal") || name.ends_with(".lock"))) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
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

Ref<String> text(const std::string& utf8) { return String::withUTF8(utf8); }
std::u16string key(const std::string& utf8) { return String::withUTF8(utf8)->units(); }

// Keys and a text holding U+0000, as a log record or a verdict could.
const std::u16string kNulKey(u"nul\0key", 7);
const std::u16string kNulText(u"text\0with\0nul", 13);

// Standard error into an unnamed file, which stays readable whatever
// privileges the process gives up meanwhile.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    ~StandardErrorCapture() { std::fclose(file_); }

    std::string finish() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::rewind(file_);
        std::string captured;
        for (int c = 0; (c = std::fgetc(file_)) != EOF;) captured.push_back(static_cast<char>(c));
        return captured;
    }

private:
    std::FILE* file_;
    int saved_;
};

class Defaults : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::resetStandardUserDefaults(); }
    void TearDown() override { UserDefaults::resetStandardUserDefaults(); }

    testing_support::TemporaryFolder home_;
    testing_support::ScopedVariable homeVariable_{"HOME", home_.path().string()};
};

// The n keys a writer child writes, and their values.
std::u16string writtenKey(const std::string& prefix, int i) { return key(prefix + std::to_string(i)); }
Ref<String> writtenValue(int i, std::size_t size = 32) {
    auto value = "value " + std::to_string(i);
    value.resize(std::max(size, value.size()), '.');
    return text(value);
}

}  // namespace

TEST_F(Defaults, EachReaderReadsEachKindOfValue) {
    const auto home = home_.path().string();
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
    const auto defaults = openStore();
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
    const auto defaults = openStore();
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

    std::filesystem::create_directories(home_ / "Existing Folder");
    const Ref<URL> urls[] = {
        URL::fileURLWithPath(u"/Applications/\u00dcber App.app"_s, false),
        URL::fileURLWithPath(String::withUTF8((home_ / "Existing Folder").string())),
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
    const auto defaults = openStore();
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
    const auto defaults = openStore();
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

TEST_F(Defaults, EveryKindOfValueIsFoldedIntoTheFileAndComesBack) {
    const auto everyKind = Dictionary::withEntries({
        {u"text"_s, u"t\u00e9xt"_s},
        {String::withUnits(kNulKey), String::withUnits(kNulText)},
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
        const auto defaults = openStore();
        for (const auto& [key, value] : everyKind->entries()) defaults->setObject(value, cast<String>(key)->view());
        defaults->setInteger(1, u"removed again");
        defaults->removeObjectForKey(u"removed again");
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_TRUE(isEqual(openStore()->dictionaryRepresentation(), everyKind)) << "from the journal";
    }
    // The store has gone, and with it the journal into the file.
    EXPECT_TRUE(readFile(fileOf()).starts_with("bplist00"));
    EXPECT_TRUE(isEqual(storedPropertyList(fileOf()), everyKind));
    EXPECT_EQ(std::filesystem::file_size(journalOf()), 16u);
    EXPECT_TRUE(isEqual(openStore()->dictionaryRepresentation(), everyKind));
    EXPECT_EQ(preferenceFiles(true),
              (std::vector<std::string>{"com.example.test.plist", "com.example.test.plist.journal",
                                        "com.example.test.plist.lock"}));
}

TEST_F(Defaults, TheJournalIsFoldedIntoTheFileAsItGrows) {
    constexpr int kWrites = 800;  // 2 kB each: the journal passes 1 MiB on the way
    const auto defaults = openStore();
    for (int i = 0; i < kWrites; ++i) defaults->setObject(writtenValue(i, 2048), writtenKey("key ", i));
    const auto folded = cast<Dictionary>(storedPropertyList(fileOf()));
    ASSERT_TRUE(folded) << "nothing was folded";
    EXPECT_GT(folded->count(), 400u);
    EXPECT_LT(std::filesystem::file_size(journalOf()),
              std::max<std::uintmax_t>(std::filesystem::file_size(fileOf()), 1 << 20) + 4096);
    const auto reopened = openStore()->dictionaryRepresentation();
    ASSERT_EQ(reopened->count(), static_cast<std::size_t>(kWrites));
    for (int i = 0; i < kWrites; i += 97)
        EXPECT_TRUE(isEqual(reopened->objectForKey(writtenKey("key ", i)), writtenValue(i, 2048))) << i;
}

TEST_F(Defaults, AWriteIsInTheJournalBeforeTheSetterReturns) {
    const auto defaults = openStore();
    defaults->setInteger(7, u"at once");
    EXPECT_EQ(openStore()->integerForKey(u"at once"), 7) << "another store reads it without a synchronize";
    EXPECT_FALSE(std::filesystem::exists(fileOf())) << "nothing is folded yet";

    // Reset, the standard store is made anew and reads what the old one wrote.
    const auto standard = UserDefaults::standardUserDefaults();
    EXPECT_EQ(standard, UserDefaults::standardUserDefaults());
    EXPECT_EQ(utf8(standard->filePath()), fileOf(utf8(standard->domain())));
    standard->setObject(u"kept"_s, u"on reset");
    UserDefaults::resetStandardUserDefaults();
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
    for (const auto& c : cases) {
        std::filesystem::remove_all(preferencesFolder());
        writeFile(fileOf(), c.bytes);

        testing::internal::CaptureStderr();
        {
            const auto defaults = openStore();
            EXPECT_EQ(defaults->dictionaryRepresentation()->count(), 0u) << c.label;
            defaults->setInteger(1, u"fresh");
            EXPECT_TRUE(defaults->synchronize()) << c.label;
            defaults->setInteger(2, u"fresh");
            EXPECT_TRUE(defaults->synchronize()) << c.label;
        }
        const auto reports = testing::internal::GetCapturedStderr();
        EXPECT_EQ(occurrences(reports, "is damaged"), 1u) << c.label << ": " << reports;
        EXPECT_NE(reports.find(fileOf()), std::string::npos) << c.label;

        const auto names = preferenceFiles();
        ASSERT_EQ(names.size(), 2u) << c.label;
        EXPECT_EQ(names[0], "com.example.test.plist");
        EXPECT_TRUE(names[1].starts_with("com.example.test.plist.damaged-")) << names[1];
        EXPECT_EQ(readFile(preferencesFolder() + "/" + names[1]), c.bytes) << c.label;
        EXPECT_EQ(openStore()->integerForKey(u"fresh"), 2) << c.label;
    }
}

TEST_F(Defaults, SomethingElseInThePlaceOfTheFileIsSetAsideToo) {
    std::filesystem::create_directories(fileOf() + "/inside");
    testing::internal::CaptureStderr();
    const auto defaults = openStore();
    defaults->setBool(true, u"saved");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(occurrences(testing::internal::GetCapturedStderr(), "is damaged"), 1u);
    const auto names = preferenceFiles();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(preferencesFolder() + "/" + names[0] + "/inside"));
    EXPECT_TRUE(openStore()->boolForKey(u"saved"));
}

TEST_F(Defaults, ADamagedFileThatCannotBeSetAsideIsLeftAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
    writeFile(fileOf(), "damaged");
    ASSERT_EQ(::chmod(preferencesFolder().c_str(), 0500), 0);
    testing::internal::CaptureStderr();
    const auto defaults = openStore();
    defaults->setInteger(1, u"key");
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_EQ(defaults->integerForKey(u"key"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be set aside"), std::string::npos);
    ::chmod(preferencesFolder().c_str(), 0700);
    EXPECT_EQ(readFile(fileOf()), "damaged");
}

TEST_F(Defaults, ManyThreadsReadAndWriteAtOnce) {
    constexpr int kThreads = 32;
    constexpr int kRounds = 2000;
    const auto defaults = openStore();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto own = key("own-" + std::to_string(t));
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
    const auto saved = openStore()->dictionaryRepresentation();
    EXPECT_EQ(saved->count(), static_cast<std::size_t>(kThreads + 1));
    EXPECT_TRUE(isEqual(saved, defaults->dictionaryRepresentation()));
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(defaults->integerForKey(key("own-" + std::to_string(t))), kRounds - 1);
}

TEST_F(Defaults, ValuesSurviveAProcessRestart) {
    const auto standard = UserDefaults::standardUserDefaults();
    standard->setInteger(3, u"from parent");
    standard->setInteger(-5, u"negative");
    UserDefaults::resetStandardUserDefaults();

    // The child reads what this process saved, writes values of its own
    // and ends normally without synchronizing.
    ASSERT_EQ(runTestInChild("DefaultsChild.ReadsAndWritesAcrossARestart", {role("restart")}), 0);
    const auto reloaded = UserDefaults::standardUserDefaults();
    EXPECT_EQ(reloaded->integerForKey(u"from parent"), 3);
    EXPECT_EQ(reloaded->integerForKey(u"negative"), -5);
    EXPECT_EQ(reloaded->integerForKey(u"child saw parent"), 3);
    EXPECT_EQ(utf8(reloaded->stringForKey(u"from child")), "hello");
}

TEST_F(Defaults, AWriteSurvivesWhateverEndsItsProcessRightAfter) {
    const char* endings[] = {"return", "exit", "abort", "kill"};
    for (const char* ending : endings) {
        const int status =
            runTestInChild("DefaultsChild.WritesKeysThenEnds",
                           {role("write keys"), "PELLORAY_DEFAULTS_PREFIX=" + std::string(ending) + " ",
                            "PELLORAY_DEFAULTS_COUNT=3", "PELLORAY_DEFAULTS_ENDING=" + std::string(ending)});
        EXPECT_EQ(status, std::string(ending) == "return" || std::string(ending) == "exit" ? 0 : -1) << ending;
        const auto defaults = openStore();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(isEqual(defaults->objectForKey(writtenKey(std::string(ending) + " ", i)), writtenValue(i)))
                << ending << " " << i;
    }
}

TEST_F(Defaults, EightProcessesWritingAtOnceLoseNothing) {
    constexpr int kProcesses = 8;
    std::vector<std::thread> parents;
    std::vector<int> statuses(kProcesses, -1);
    for (int p = 0; p < kProcesses; ++p)
        parents.emplace_back([&, p] {
            statuses[p] = runTestInChild("DefaultsChild.WritesItsShareOfKeys",
                                         {role("share"), "PELLORAY_DEFAULTS_WRITER=" + std::to_string(p)});
        });
    for (auto& parent : parents) parent.join();
    for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(statuses[p], 0) << "writer " << p;

    // The last process to end folded every write into the file.
    const auto folded = cast<Dictionary>(storedPropertyList(fileOf()));
    ASSERT_TRUE(folded);
    const auto stored = openStore()->dictionaryRepresentation();
    EXPECT_EQ(stored->count(), static_cast<std::size_t>(kProcesses * 200));
    EXPECT_TRUE(isEqual(folded, stored));
    std::size_t missing = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < 200; ++i)
            if (!isEqual(stored->objectForKey(writtenKey("writer " + std::to_string(p) + " key ", i)),
                         writtenValue(i, 1024)))
                ++missing;
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(preferenceFiles(), std::vector<std::string>{"com.example.test.plist"}) << "temporary files left";
}

TEST_F(Defaults, WritesOfOtherProcessesAreSeenOnSynchronizeAndWithinASecond) {
    const auto reader = openStore();
    EXPECT_FALSE(reader->objectForKey(u"seen on synchronize 0"));
    const auto writeInChild = [](const std::string& prefix) {
        return runTestInChild("DefaultsChild.WritesKeysThenEnds",
                              {role("write keys"), "PELLORAY_DEFAULTS_PREFIX=" + prefix, "PELLORAY_DEFAULTS_COUNT=1",
                               "PELLORAY_DEFAULTS_ENDING=exit"});
    };
    ASSERT_EQ(writeInChild("seen on synchronize "), 0);
    EXPECT_TRUE(reader->synchronize());
    EXPECT_TRUE(isEqual(reader->objectForKey(u"seen on synchronize 0"), writtenValue(0)));

    ASSERT_EQ(writeInChild("seen by reading "), 0);
    const auto start = std::chrono::steady_clock::now();
    while (!reader->objectForKey(u"seen by reading 0") &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(isEqual(reader->objectForKey(u"seen by reading 0"), writtenValue(0)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// A process that reserved room in the journal and ended before writing
// into it leaves a gap, inside the file or past its end; records written
// before and after it are read all the same. (Two stores of one process
// share a domain as two processes do.)
TEST_F(Defaults, RoomReservedButNeverWrittenHidesNothing) {
    const auto reserve = [](const std::string& domain, std::uint64_t bytes) {
        // The lock file's page: "defslck1", the journal's identity, its end.
        const FileDescriptor lock(::open((fileOf(domain) + ".lock").c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(lock.valid());
        void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, lock.get(), 0);
        ASSERT_NE(page, MAP_FAILED);
        std::atomic_ref<std::uint64_t>(static_cast<std::uint64_t*>(page)[2]).fetch_add(bytes);
        ::munmap(page, 4096);
    };
    struct Case {
        const char* label;
        std::uint64_t room;
    };
    const Case cases[] = {{"inside the file", 100}, {"past its end", 4 << 20}};
    for (const auto& c : cases) {
        const auto domain = std::string("com.example.gap ") + c.label;
        const auto reader = openStore(domain);
        const auto writer = openStore(domain);
        writer->setObject(u"written before the gap"_s, u"earlier");
        reserve(domain, c.room);
        EXPECT_TRUE(reader->synchronize()) << c.label;
        EXPECT_TRUE(isEqual(reader->objectForKey(u"earlier"), u"written before the gap"_s)) << c.label;
        writer->setObject(u"written after the gap"_s, u"later");
        EXPECT_TRUE(reader->synchronize()) << c.label;
        EXPECT_TRUE(isEqual(reader->objectForKey(u"later"), u"written after the gap"_s)) << c.label;
        writer->setObject(u"and read without a synchronize"_s, u"later still");
        const auto start = std::chrono::steady_clock::now();
        while (!reader->objectForKey(u"later still") &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(isEqual(reader->objectForKey(u"later still"), u"and read without a synchronize"_s)) << c.label;
        EXPECT_LT(std::filesystem::file_size(journalOf(domain)), 1u << 20) << c.label << ": the room is given back";
    }
}

TEST_F(Defaults, KeysAndTextsHoldingNulSurviveARestart) {
    for (const char* ending : {"exit", "return"}) {  // only in the journal, or folded into the file
        std::filesystem::remove_all(preferencesFolder());
        ASSERT_EQ(runTestInChild("DefaultsChild.WritesTextsHoldingNul",
                                 {role("nul"), "PELLORAY_DEFAULTS_ENDING=" + std::string(ending)}),
                  0)
            << ending;
        const auto defaults = openStore();
        EXPECT_TRUE(isEqual(defaults->objectForKey(kNulKey), String::withUnits(kNulText))) << ending;
        EXPECT_TRUE(isEqual(defaults->objectForKey(u"inside"),
                            Dictionary::withEntries({{String::withUnits(kNulKey), String::withUnits(kNulText)}})))
            << ending;
        EXPECT_EQ(defaults->integerForKey(u"written after"), 5) << ending;
        EXPECT_EQ(defaults->dictionaryRepresentation()->count(), 3u) << ending;
    }
    EXPECT_TRUE(
        isEqual(cast<Dictionary>(storedPropertyList(fileOf()))->objectForKey(kNulKey), String::withUnits(kNulText)))
        << "the file of record holds it too";
}

TEST_F(Defaults, ADamagedJournalTailHidesNothingElse) {
    // The journal: a 16-byte header, three records of equal length (a
    // 16-byte frame whose second field is the payload's length, and the
    // payload), then zeros up to the room it holds in reserve.
    struct Journal {
        std::string bytes;
        std::size_t used;    // header and records
        std::size_t record;  // the length of one
    };
    struct Case {
        const char* label;
        std::function<void(Journal&)> damage;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"cut inside the last record", [](Journal& j) { j.bytes.resize(j.used - 5); }, {0, 1}},
        {"last record changed", [](Journal& j) { j.bytes[j.used - 3] ^= 0x40; }, {0, 1}},
        {"frame of the last record changed", [](Journal& j) { j.bytes[16 + 2 * j.record + 5] ^= 1; }, {0, 1}},
        {"garbage after the last record",
         [](Journal& j) { j.bytes.replace(j.used, 15, "\xE5\xA1\xC0\xD3 torn rest"); },
         {0, 1, 2}},
        {"zeros only after the last record", [](Journal& j) { j.bytes.resize(j.used + 4096, '\0'); }, {0, 1, 2}},
        {"a record in the middle changed", [](Journal& j) { j.bytes[16 + j.record + j.record / 2] ^= 0x40; }, {0, 2}},
    };
    int round = 0;
    for (const auto& c : cases) {
        const auto domain = "com.example.torn" + std::to_string(round++);
        ASSERT_EQ(
            runTestInChild("DefaultsChild.WritesKeysThenEnds",
                           {role("write keys"), "PELLORAY_DEFAULTS_DOMAIN=" + domain, "PELLORAY_DEFAULTS_PREFIX=key ",
                            "PELLORAY_DEFAULTS_COUNT=3", "PELLORAY_DEFAULTS_ENDING=exit"}),
            0);
        Journal journal{readFile(journalOf(domain)), 0, 0};
        std::uint32_t payload = 0;
        for (int i = 3; i >= 0; --i) payload = payload << 8 | static_cast<std::uint8_t>(journal.bytes[16 + 4 + i]);
        journal.record = 16 + payload;
        journal.used = 16 + 3 * journal.record;
        ASSERT_LE(journal.used, journal.bytes.size()) << c.label;
        c.damage(journal);
        writeFile(journalOf(domain), journal.bytes);

        {
            const auto defaults = openStore(domain);
            for (int i = 0; i < 3; ++i) {
                const bool kept = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
                EXPECT_EQ(isEqual(defaults->objectForKey(writtenKey("key ", i)), writtenValue(i)), kept)
                    << c.label << ": key " << i;
            }
            defaults->setObject(u"written after the damage"_s, u"later");
            EXPECT_TRUE(defaults->synchronize()) << c.label;
            EXPECT_TRUE(isEqual(openStore(domain)->objectForKey(u"later"), u"written after the damage"_s)) << c.label;
        }
        EXPECT_EQ(openStore(domain)->dictionaryRepresentation()->count(), c.kept.size() + 1) << c.label;
    }
}

TEST_F(Defaults, TemporaryFilesOfEndedProcessesAreRemovedOnLoad) {
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const auto temporary = [](const std::string& name, pid_t writer) {
        return preferencesFolder() + "/." + name + ".tmp-" + std::to_string(writer) + "-0123456789abcdef";
    };
    const std::string ours = std::string(kDomain) + ".plist";
    writeFile(temporary(ours, ended), std::string(4096, 'x'));    // a fold that was killed
    writeFile(temporary(ours, 1), "of a process still at work");  // pid 1 never ends
    writeFile(temporary("com.example.other.plist", ended), "another domain's");
    writeFile(preferencesFolder() + "/notes.tmp-" + std::to_string(ended), "not ours at all");

    (void)openStore();
    EXPECT_FALSE(std::filesystem::exists(temporary(ours, ended)));
    EXPECT_TRUE(std::filesystem::exists(temporary(ours, 1)));
    EXPECT_TRUE(std::filesystem::exists(temporary("com.example.other.plist", ended)));
    EXPECT_TRUE(std::filesystem::exists(preferencesFolder() + "/notes.tmp-" + std::to_string(ended)));
}

TEST_F(Defaults, AFileThatCannotBeReadNowIsLeftAlone) {
    const auto original = Dictionary::withEntries({{u"verdict"_s, Number::numberWithInteger(3)}});
    writeFile(
        fileOf(),
        std::string(
            PropertyListSerialization::dataWithPropertyList(original, PropertyListFormat::Binary, nullptr)->view()));
    const auto before = readFile(fileOf());
    for (const char* condition : {"out of descriptors", "no access"}) {
        // The sanitizers need descriptors of their own (support/Sanitizers.hpp).
        if (std::string(condition) == "out of descriptors" && testing_support::kUnderSanitizers) continue;
        // Without privileges a mode of 000 refuses reading; a privileged
        // child gives them up instead.
        if (std::string(condition) == "no access" && ::geteuid() != 0) ::chmod(fileOf().c_str(), 0);
        EXPECT_EQ(runTestInChild("DefaultsChild.CannotReadTheFile",
                                 {role("unreadable"), "PELLORAY_DEFAULTS_CONDITION=" + std::string(condition)}),
                  0)
            << condition;
        ::chmod(fileOf().c_str(), 0600);
        EXPECT_EQ(readFile(fileOf()), before) << condition;
        EXPECT_EQ(preferenceFiles(), std::vector<std::string>{"com.example.test.plist"}) << condition;
        EXPECT_TRUE(isEqual(openStore()->dictionaryRepresentation(), original)) << condition;
    }
}

TEST_F(Defaults, AFullOrReadOnlyDiskIsReportedAndNothingIsClaimedSaved) {
    {
        const auto defaults = openStore();
        defaults->setInteger(3, u"verdict");
    }
    const auto before = readFile(fileOf());
    for (const char* condition : {"full", "read-only"}) {
        const int status = runTestInChild(
            "DefaultsChild.CannotSave", {role("cannot save"), "PELLORAY_DEFAULTS_CONDITION=" + std::string(condition)});
        if (status == kChildCannotSetUp) GTEST_SKIP() << "mounting needs privileges and mount namespaces";
        EXPECT_EQ(status, 0) << condition;
        EXPECT_EQ(readFile(fileOf()), before) << condition;  // the child's disk was its own
    }
}

// Run as children by the tests above; skipped otherwise.

TEST(DefaultsChild, ReadsAndWritesAcrossARestart) {
    if (!isChild("restart")) GTEST_SKIP() << "runs only as a child of ValuesSurviveAProcessRestart";
    const auto standard = UserDefaults::standardUserDefaults();
    standard->setInteger(standard->integerForKey(u"from parent"), u"child saw parent");
    standard->setObject(u"hello"_s, u"from child");
}

TEST(DefaultsChild, WritesKeysThenEnds) {
    if (!isChild("write keys")) GTEST_SKIP() << "runs only as a child";
    const auto domain = childVariable("PELLORAY_DEFAULTS_DOMAIN");
    const auto defaults = openStore(domain.empty() ? kDomain : domain);
    const auto prefix = childVariable("PELLORAY_DEFAULTS_PREFIX");
    const int count = std::atoi(childVariable("PELLORAY_DEFAULTS_COUNT").c_str());
    for (int i = 0; i < count; ++i) defaults->setObject(writtenValue(i), writtenKey(prefix, i));
    // No synchronize: the setter's append is all there is.
    const auto ending = childVariable("PELLORAY_DEFAULTS_ENDING");
    if (ending == "exit") ::_exit(0);  // no exit handlers, no fold
    if (ending == "abort") std::abort();
    if (ending == "kill") ::raise(SIGKILL);
}

TEST(DefaultsChild, WritesItsShareOfKeys) {
    if (!isChild("share")) GTEST_SKIP() << "runs only as a child";
    const auto prefix = "writer " + childVariable("PELLORAY_DEFAULTS_WRITER") + " key ";
    const auto defaults = openStore();
    for (int i = 0; i < 200; ++i) {
        defaults->setObject(writtenValue(i, 1024), writtenKey(prefix, i));
        if (i % 50 == 49) {
            EXPECT_TRUE(defaults->synchronize());
            EXPECT_TRUE(isEqual(defaults->objectForKey(writtenKey(prefix, i - 25)), writtenValue(i - 25, 1024)));
        }
    }
}

TEST(DefaultsChild, WritesTextsHoldingNul) {
    if (!isChild("nul")) GTEST_SKIP() << "runs only as a child";
    const auto defaults = openStore();
    defaults->setObject(String::withUnits(kNulText), kNulKey);
    defaults->setObject(Dictionary::withEntries({{String::withUnits(kNulKey), String::withUnits(kNulText)}}),
                        u"inside");
    defaults->setInteger(5, u"written after");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(defaults->unsavedKeys()->count(), 0u);
    if (childVariable("PELLORAY_DEFAULTS_ENDING") == "exit") ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(DefaultsChild, CannotReadTheFile) {
    if (!isChild("unreadable")) GTEST_SKIP() << "runs only as a child";
    const auto condition = childVariable("PELLORAY_DEFAULTS_CONDITION");
    StandardErrorCapture capture;
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    if (condition == "out of descriptors") {
        // Every descriptor this process may have is in use.
        rlimit none = original;
        const auto listed =
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
        none.rlim_cur = static_cast<rlim_t>(listed - 1);  // the listing's own descriptor is closed again
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    } else if (::geteuid() == 0) {
        ASSERT_EQ(::setgid(65534), 0);
        ASSERT_EQ(::setuid(65534), 0);
    }
    const auto defaults = openStore();
    ::setrlimit(RLIMIT_NOFILE, &original);

    EXPECT_EQ(defaults->dictionaryRepresentation()->count(), 0u);
    defaults->setInteger(1, u"written meanwhile");
    EXPECT_EQ(defaults->integerForKey(u"written meanwhile"), 1);
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_TRUE(isEqual(defaults->unsavedKeys(), Array::withObjects({u"written meanwhile"_s})));
    const auto reports = capture.finish();
    EXPECT_EQ(occurrences(reports, "cannot be read right now"), 1u) << reports;
    EXPECT_EQ(occurrences(reports, "\n"), 1u) << reports;  // nothing else reported
}

TEST(DefaultsChild, CannotSave) {
    if (!isChild("cannot save")) GTEST_SKIP() << "runs only as a child";
    const auto condition = childVariable("PELLORAY_DEFAULTS_CONDITION");
    const auto folder = preferencesFolder();
    const bool full = condition == "full";
    // A disk of the child's own: a tiny memory file system, or the folder
    // bound over itself read-only.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        (full ? ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0
              : ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                    ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0))
        ::_exit(kChildCannotSetUp);

    const auto defaults = openStore();
    const std::string filler = folder + "/filler";
    if (full) {
        defaults->setInteger(3, u"verdict");
        ASSERT_TRUE(defaults->synchronize());
        const std::string block(4096, 'x');
        std::ofstream out(filler, std::ios::binary);
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
    }
    ASSERT_EQ(defaults->integerForKey(u"verdict"), 3);

    // More than the room the journal holds in reserve.
    constexpr int kWrites = 30;
    constexpr std::size_t kLarge = 5000;
    std::vector<std::string> logged;
    setSystemLogSink([&](const SystemLogEntry& entry) { logged.emplace_back(entry.message); });
    testing::internal::CaptureStderr();
    for (int i = 0; i < kWrites; ++i) defaults->setObject(writtenValue(i, kLarge), writtenKey("unsaved ", i));
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_FALSE(defaults->synchronize());
    const auto unsaved = defaults->unsavedKeys();
    EXPECT_TRUE(unsaved->containsObject(String::withUnits(writtenKey("unsaved ", kWrites - 1))));
    EXPECT_EQ(unsaved->count(), full ? unsaved->count() : static_cast<std::size_t>(kWrites));
    for (const auto& key : *unsaved)
        EXPECT_TRUE(utf8(cast<String>(key)).starts_with("unsaved ")) << utf8(cast<String>(key));
    EXPECT_TRUE(
        isEqual(defaults->objectForKey(writtenKey("unsaved ", kWrites - 1)), writtenValue(kWrites - 1, kLarge)));
    const auto reports = testing::internal::GetCapturedStderr();
    setSystemLogSink({});
    EXPECT_EQ(occurrences(reports, "could not be saved"), 1u) << reports;
    EXPECT_NE(reports.find(full ? "No space left on device" : "Read-only file system"), std::string::npos) << reports;
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0] + "\n", reports);

    if (full) {  // room again: the next synchronize saves everything
        std::filesystem::remove(filler);
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_EQ(defaults->unsavedKeys()->count(), 0u);
        const auto reopened = openStore();
        for (int i = 0; i < kWrites; ++i)
            EXPECT_TRUE(isEqual(reopened->objectForKey(writtenKey("unsaved ", i)), writtenValue(i, kLarge))) << i;
    }
}
