// The verdict key: path, Info.plist digest and executable size, and the
// bundles for which no key can be formed.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "extension/BadgeFixture.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"

using testing_support::writeFile;

namespace {

// The SHA-1 of this exact Info.plist, computed once with sha1sum.
constexpr const char* kInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>CFBundleExecutable</key><string>Calculator</string></dict></plist>\n";
constexpr const char* kInfoPlistSHA1 = "9cddab0ae8e434fc82b1585941c844fcf9c2eae3";

std::string plistNaming(const std::string& executableElement) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleExecutable</key>" +
           executableElement + "</dict></plist>\n";
}

class VerdictKey : public BadgeFixture {
protected:
    std::filesystem::path bundle() const { return apps_ / "Calculator.app"; }
    ns::Ref<ns::String> key() const { return pelloray::bundleVersionOf(urlOf(bundle())).key; }
};

TEST_F(VerdictKey, IsPathThenInfoPlistDigestThenExecutableSize) {
    writeFile(bundle() / "Contents/Info.plist", kInfoPlist);
    writeFile(bundle() / "Contents/MacOS/Calculator", std::string(1234, 'x'));
    EXPECT_EQ(ns::utf8(key()), bundle().string() + kInfoPlistSHA1 + "1234");
    EXPECT_EQ(ns::utf8(makeExtension()->hashNameForApp(urlOf(bundle()))), ns::utf8(key()));
}

TEST_F(VerdictKey, ComesFromABinaryInfoPlistAlike) {
    const auto value = ns::PropertyListSerialization::propertyListWithData(
        ns::Data::withString(plistNaming("<string>Calcul&amp;ator</string>")), ns::PropertyListMutability::Immutable,
        nullptr, nullptr);
    const auto binary =
        ns::PropertyListSerialization::dataWithPropertyList(value, ns::PropertyListFormat::Binary, nullptr);
    ASSERT_TRUE(binary);
    writeFile(bundle() / "Contents/Info.plist", std::string(binary->view()));
    writeFile(bundle() / "Contents/MacOS/Calcul&ator", std::string(77, 'x'));
    const auto version = pelloray::bundleVersionOf(urlOf(bundle()));
    ASSERT_TRUE(version.key);
    EXPECT_TRUE(ns::utf8(version.key).ends_with("77"));
    EXPECT_EQ(version.executable, "Calcul&ator");
}

TEST_F(VerdictKey, MissingExecutableCountsAsSizeZero) {
    writeFile(bundle() / "Contents/Info.plist", kInfoPlist);
    EXPECT_EQ(ns::utf8(key()), bundle().string() + kInfoPlistSHA1 + "0");
}

TEST_F(VerdictKey, LinkedExecutableCountsAsTheLinkItself) {
    writeFile(bundle() / "Contents/Info.plist", kInfoPlist);
    writeFile(apps_ / "big", std::string(5000, 'x'));
    std::filesystem::create_directories(bundle() / "Contents/MacOS");
    std::filesystem::create_symlink(apps_ / "big", bundle() / "Contents/MacOS/Calculator");
    const auto linkSize = std::to_string((apps_ / "big").string().size());
    EXPECT_EQ(ns::utf8(key()), bundle().string() + kInfoPlistSHA1 + linkSize);
}

TEST_F(VerdictKey, CannotBeFormedWithoutAUsableInfoPlist) {
    const std::pair<const char*, std::string> cases[] = {
        {"not a property list", "hello"},
        {"not a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"no executable entry", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
        {"executable not text", plistNaming("<integer>3</integer>")},
        {"executable outside MacOS", plistNaming("<string>../../../../etc/passwd</string>")},
        {"executable in a sub-folder", plistNaming("<string>a/b</string>")},
        {"executable is the folder", plistNaming("<string>.</string>")},
        {"executable is the parent", plistNaming("<string>..</string>")},
        {"executable only below the top level",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Nested</key><dict><key>CFBundleExecutable</key>"
         "<string>Calculator</string></dict></dict></plist>"},
        {"a document cut short", std::string(kInfoPlist).substr(0, 100)},
    };
    for (const auto& [why, contents] : cases) {
        writeFile(bundle() / "Contents/Info.plist", contents);
        EXPECT_EQ(key(), nullptr) << why;
    }
    std::filesystem::remove(bundle() / "Contents/Info.plist");
    EXPECT_EQ(key(), nullptr) << "no Info.plist";
}

TEST_F(VerdictKey, InfoPlistIsReadUpToALimit) {
    writeFile(bundle() / "Contents/MacOS/Calculator", "x");
    const auto info = bundle() / "Contents/Info.plist";
    // The largest Info.plist read, its document padded with white space.
    std::string atLimit = kInfoPlist;
    atLimit.resize(pelloray::kMaximumInfoPlistBytes, ' ');
    writeFile(info, atLimit);
    EXPECT_TRUE(key());
    writeFile(info, atLimit + " ");
    EXPECT_EQ(key(), nullptr) << "one byte beyond the limit";
    // Six gigabytes that take no room on disk must not be read at all.
    writeFile(info, kInfoPlist);
    std::filesystem::resize_file(info, std::uint64_t{6} << 30);
    EXPECT_EQ(key(), nullptr) << "a sparse Info.plist of 6 GB";
}

TEST_F(VerdictKey, InfoPlistThatIsNoRegularFileNeitherBlocksNorFillsMemory) {
    std::filesystem::create_directories(bundle() / "Contents");
    const auto info = bundle() / "Contents/Info.plist";
    ASSERT_EQ(mkfifo((apps_ / "fifo").c_str(), 0600), 0);

    std::filesystem::create_symlink("/dev/zero", info);
    EXPECT_EQ(key(), nullptr) << "link to an endless device";
    std::filesystem::remove(info);
    std::filesystem::create_symlink(apps_ / "fifo", info);
    EXPECT_EQ(key(), nullptr) << "link to a FIFO nobody writes";
    std::filesystem::remove(info);
    ASSERT_EQ(mkfifo(info.c_str(), 0600), 0);
    EXPECT_EQ(key(), nullptr) << "a FIFO itself";
    std::filesystem::remove(info);
    std::filesystem::create_directories(info);
    EXPECT_EQ(key(), nullptr) << "a folder";
}

}  // namespace
