// Bundles: the paths of both layouts, what makes a CFBundleExecutable
// unusable, unusable Info.plist files, and the main bundle of a program that
// runs from inside X.app/Contents/MacOS.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/ChildTest.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;

namespace {

constexpr const char* kReportVariable = "PELLORAY_BUNDLE_TEST_REPORT";

class Bundles : public ::testing::Test {
protected:
    std::string path(const std::string& relative) const { return folder_ / relative; }

    void writeFile(const std::string& relative, std::string_view bytes) const {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        std::ofstream(path(relative), std::ios::binary) << bytes;
    }

    void writeInfo(const std::string& bundle, const Ref<Dictionary>& info,
                   std::string_view contents = "Contents/") const {
        writeFile(bundle + "/" + std::string(contents) + "Info.plist",
                  PropertyListSerialization::dataWithPropertyList(info, PropertyListFormat::XML, nullptr)->view());
    }

    Ref<Bundle> bundle(const std::string& relative) const {
        return Bundle::bundleWithPath(String::withUTF8(path(relative)));
    }

    const testing_support::TemporaryFolder folder_{"bundles-"};
};

Ref<Dictionary> info(const Ref<Object>& executable, std::u16string_view identifier = u"com.example.app") {
    auto entries = MutableDictionary::dictionary();
    entries->setObject(String::withUnits(identifier), u"CFBundleIdentifier");
    if (executable) entries->setObject(executable, u"CFBundleExecutable");
    return entries;
}

}  // namespace

TEST_F(Bundles, PathsOfTheApplicationLayout) {
    writeInfo("My App.app", info(u"My App"_s));
    writeFile("My App.app/Contents/MacOS/My App", "binary");
    writeFile("My App.app/Contents/Resources/icon.png", "png");
    const auto app = bundle("My App.app");
    ASSERT_TRUE(app);
    const auto root = path("My App.app");
    EXPECT_EQ(utf8(app->bundlePath()), root);
    EXPECT_EQ(utf8(app->bundleIdentifier()), "com.example.app");
    EXPECT_EQ(utf8(app->executablePath()), root + "/Contents/MacOS/My App");
    EXPECT_EQ(utf8(app->resourcePath()), root + "/Contents/Resources");
    EXPECT_EQ(utf8(app->privateFrameworksPath()), root + "/Contents/Frameworks");
    EXPECT_EQ(utf8(app->builtInPlugInsPath()), root + "/Contents/PlugIns");
    EXPECT_EQ(utf8(app->pathForResource(u"icon"_s, u"png"_s)), root + "/Contents/Resources/icon.png");
    EXPECT_FALSE(app->pathForResource(u"icon"_s, u"gif"_s));
    EXPECT_TRUE(isEqual(app->URLForResource(u"icon"_s, u"png"_s),
                        URL::fileURLWithPath(app->pathForResource(u"icon"_s, u"png"_s))));
    EXPECT_TRUE(app->bundleURL()->hasDirectoryPath());
    EXPECT_EQ(utf8(app->bundleURL()->path()), root);
}

TEST_F(Bundles, PathsOfAFlatBundle) {
    writeInfo("Flat", info(u"tool"_s), "");
    const auto flat = bundle("Flat");
    ASSERT_TRUE(flat);
    EXPECT_EQ(utf8(flat->executablePath()), path("Flat/tool"));
    EXPECT_EQ(utf8(flat->resourcePath()), path("Flat"));
    EXPECT_EQ(utf8(flat->bundleIdentifier()), "com.example.app");
}

TEST_F(Bundles, ExecutableNamesThatCannotNameAFileGiveNoPath) {
    const Ref<Object> unusable[] = {
        nullptr, u""_s, u"."_s, u".."_s, u"/"_s, u"a/b"_s, u"../../x"_s, u"/bin/sh"_s, Number::numberWithInteger(5)};
    int index = 0;
    for (const auto& name : unusable) {
        const auto folder = "Bad" + std::to_string(index++) + ".app";
        writeInfo(folder, info(name));
        const auto app = bundle(folder);
        ASSERT_TRUE(app);
        EXPECT_FALSE(app->executablePath()) << (name ? utf8(name->description()) : "missing");
    }
    writeInfo("Good.app", info(u"..name with dots.."_s));
    EXPECT_EQ(utf8(bundle("Good.app")->executablePath()), path("Good.app/Contents/MacOS/..name with dots.."));
}

TEST_F(Bundles, UnusableInfoPlistsGiveAnEmptyDictionary) {
    writeFile("Garbage.app/Contents/Info.plist", "<plist><dict><key>a</key></dict></plist>");
    writeFile("List.app/Contents/Info.plist", "<plist><array><string>x</string></array></plist>");
    std::filesystem::create_directories(path("Missing.app/Contents"));
    std::filesystem::create_directories(path("Folder.app/Contents/Info.plist"));
    std::filesystem::create_directories(path("Fifo.app/Contents"));
    ASSERT_EQ(::mkfifo(path("Fifo.app/Contents/Info.plist").c_str(), 0600), 0);
    for (const auto* name : {"Garbage.app", "List.app", "Missing.app", "Folder.app", "Fifo.app"}) {
        const auto app = bundle(name);
        ASSERT_TRUE(app) << name;
        ASSERT_TRUE(app->infoDictionary()) << name;
        EXPECT_EQ(app->infoDictionary()->count(), 0u) << name;
        EXPECT_FALSE(app->bundleIdentifier()) << name;
        EXPECT_FALSE(app->executablePath()) << name;
    }
}

TEST_F(Bundles, InfoPlistIsReadOnce) {
    writeInfo("Once.app", info(u"first"_s));
    const auto app = bundle("Once.app");
    EXPECT_EQ(utf8(app->executablePath()), path("Once.app/Contents/MacOS/first"));
    writeInfo("Once.app", info(u"second"_s));
    EXPECT_EQ(utf8(app->executablePath()), path("Once.app/Contents/MacOS/first"));
    EXPECT_EQ(utf8(bundle("Once.app")->executablePath()), path("Once.app/Contents/MacOS/second"));
}

TEST_F(Bundles, OnlyFoldersAreBundles) {
    writeFile("plain-file", "x");
    EXPECT_FALSE(bundle("plain-file"));
    EXPECT_FALSE(bundle("missing"));
    EXPECT_FALSE(Bundle::bundleWithPath(nullptr));
    std::filesystem::create_directories(path("Relative.app"));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    const auto relative = Bundle::bundleWithPath(u"./Relative.app/"_s);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(relative);
    EXPECT_EQ(utf8(relative->bundlePath()), std::filesystem::canonical(path("Relative.app")).string());
}

TEST_F(Bundles, MainBundleIsTheApplicationAroundTheExecutable) {
    writeInfo("Host.app", info(u"Runner"_s, u"com.example.host"));
    const auto executable = path("Host.app/Contents/MacOS/Runner");
    std::filesystem::create_directories(path("Host.app/Contents/MacOS"));
    std::filesystem::copy_file(std::filesystem::canonical("/proc/self/exe"), executable);
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
    const auto report = path("report");
    ASSERT_EQ(testing_support::runTestInChild("BundleChild.ReportsItsMainBundle",
                                              {std::string(kReportVariable) + "=" + report}, executable),
              0);
    std::ifstream in(report);
    std::string bundlePath, identifier;
    std::getline(in, bundlePath);
    std::getline(in, identifier);
    EXPECT_EQ(bundlePath, std::filesystem::canonical(path("Host.app")).string());
    EXPECT_EQ(identifier, "com.example.host");
}

TEST_F(Bundles, MainBundleOfAPlainExecutableIsItsFolderUnlessAHostChoosesOne) {
    const auto executableFolder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    EXPECT_EQ(utf8(Bundle::mainBundle()->bundlePath()), executableFolder);
    std::filesystem::create_directories(path("Extension.appex"));
    const auto extension = bundle("Extension.appex");
    Bundle::setMainBundle(extension);
    EXPECT_EQ(Bundle::mainBundle(), extension);
    EXPECT_EQ(utf8(extension->description()), "NSBundle <" + path("Extension.appex") + "> (loaded)");
    Bundle::setMainBundle(nullptr);
    EXPECT_EQ(utf8(Bundle::mainBundle()->bundlePath()), executableFolder);
}

// Run as a child by the test above, from inside a bundle; skipped otherwise.
TEST(BundleChild, ReportsItsMainBundle) {
    const char* report = std::getenv(kReportVariable);
    if (!report) GTEST_SKIP() << "runs only as a child of MainBundleIsTheApplicationAroundTheExecutable";
    const auto main = Bundle::mainBundle();
    std::ofstream(report) << utf8(main->bundlePath()) << "\n" << utf8(main->bundleIdentifier()) << "\n";
}
