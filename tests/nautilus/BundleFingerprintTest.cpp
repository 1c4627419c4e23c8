// A bundle's fingerprint changes with each part its verdict is keyed by,
// and only then.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "integrations/nautilus/BundleFingerprint.hpp"
#include "support/TemporaryFolder.hpp"

namespace {

using pelloray::nautilus::fingerprintOf;
namespace fs = std::filesystem;

// Builds two parts the tests treat as keyed, Info.plist and the executable, and a Readme they
// treat as outside the key. The parent folders come from writeFile, since nothing here creates
// them.
void makeBundle(const fs::path& bundle) {
    testing_support::writeFile(bundle / "Contents/Info.plist", "<plist><dict/></plist>\n");
    testing_support::writeFile(bundle / "Contents/MacOS/Sample", "binary");
    testing_support::writeFile(bundle / "Contents/Resources/Readme.txt", "read me");
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// next fingerprint is taken.
void append(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::app) << bytes; }

TEST(BundleFingerprint, ChangesWithWhatTheVerdictIsKeyedBy) {
    const struct {
        const char* what;
        std::function<void(const fs::path& bundle)> change;
    } cases[] = {
        {"Info.plist written", [](const fs::path& b) { append(b / "Contents/Info.plist", "<!-- -->"); }},
        {"Info.plist replaced by the same bytes",
         [](const fs::path& b) {
             // The new file is written while the old one still exists, so it is a distinct file
             // with equal bytes. A fingerprint made from content alone would fail this case.
             testing_support::writeFile(b / "Info.plist.new", testing_support::readFile(b / "Contents/Info.plist"));
             fs::rename(b / "Info.plist.new", b / "Contents/Info.plist");
         }},
        {"Info.plist removed", [](const fs::path& b) { fs::remove(b / "Contents/Info.plist"); }},
        {"executable grown", [](const fs::path& b) { append(b / "Contents/MacOS/Sample", "more"); }},
        {"executable renamed",
         [](const fs::path& b) { fs::rename(b / "Contents/MacOS/Sample", b / "Contents/MacOS/Other"); }},
        {"executable added", [](const fs::path& b) { testing_support::writeFile(b / "Contents/MacOS/Helper", "x"); }},
        {"bundle replaced by a copy",
         [](const fs::path& b) {
             // Copying comes first for the same reason. The suffix is added to the string to give
             // a sibling, Sample.app.copy, where operator/ would put the copy inside the bundle.
             fs::copy(b, b.string() + ".copy", fs::copy_options::recursive);
             // The rename below cannot replace a folder that still has content.
             fs::remove_all(b);
             fs::rename(b.string() + ".copy", b);
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // A fresh folder for each case keeps one change from carrying over into the next.
        testing_support::TemporaryFolder folder;
        const auto bundle = folder / "Sample.app";
        makeBundle(bundle);
        const auto before = fingerprintOf(bundle.string());
        each.change(bundle);
        EXPECT_NE(fingerprintOf(bundle.string()), before);
    }
}

TEST(BundleFingerprint, StaysWhileTheKeyedPartsStay) {
    testing_support::TemporaryFolder folder;
    const auto bundle = folder / "Sample.app";
    makeBundle(bundle);
    const auto before = fingerprintOf(bundle.string());
    // Reading the bundle, and changing what its key is not made of.
    EXPECT_FALSE(testing_support::readFile(bundle / "Contents/Info.plist").empty());
    // The file grows from 7 to 13 bytes, yet the fingerprint must hold.
    append(bundle / "Contents/Resources/Readme.txt", " again");
    EXPECT_EQ(fingerprintOf(bundle.string()), before);
    // Nothing there is a fingerprint too, not the same as a bundle's.
    EXPECT_EQ(fingerprintOf((folder / "Missing.app").string()), fingerprintOf((folder / "Gone.app").string()));
    EXPECT_NE(fingerprintOf((folder / "Missing.app").string()), before);
}

}  // namespace
