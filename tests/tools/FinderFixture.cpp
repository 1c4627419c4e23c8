// The finder sandbox: bundles made by make-macho and the code-signing
// stand-in, and the extension's store read as the extension reads it.
#include "FinderFixture.hpp"

#include <cstdlib>

#include "extension/VerdictKey.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/XMLText.hpp"

using ns::operator""_s;
using testing_support::writeFile;

namespace {

constexpr char16_t kExtensionDomain[] = u"com.pelloray.Pelloray.PellorayExt";

}  // namespace

Outcome run(const std::string& program, const std::vector<std::string>& arguments) {
    const testing_support::TemporaryFolder errorFolder;
    const auto errorFile = errorFolder / "errors";
    writeFile(errorFile, "");
    auto task = ns::Task::task();
    auto pipe = ns::Pipe::pipe();
    auto list = ns::MutableArray::array();
    for (const auto& argument : arguments) list->addObject(ns::String::withFileSystemRepresentation(argument));
    task->setLaunchPath(ns::String::withFileSystemRepresentation(program));
    task->setArguments(list);
    task->setStandardInput(ns::FileHandle::fileHandleForReadingAtPath(u"/dev/null"_s));
    task->setStandardOutput(pipe);
    task->setStandardError(ns::FileHandle::fileHandleForWritingAtPath(ns::String::withUTF8(errorFile.string())));
    task->launch();
    const auto output = pipe->fileHandleForReading()->readDataToEndOfFile();
    task->waitUntilExit();
    return Outcome{task->terminationStatus(), std::string(output->view()), testing_support::readFile(errorFile)};
}

void FinderFixture::SetUp() {
    setenv("HOME", home_.path().c_str(), 1);
    unsetenv("NO_COLOR");
}

std::filesystem::path FinderFixture::makeBundle(const std::string& name, const char* entitlements, bool sign,
                                                const std::string& executableName, const std::string& moreEntries) {
    auto bundle = apps_ / name;
    const std::string executable =
        executableName.empty() ? std::filesystem::path(name).stem().string() : executableName;
    writeFile(bundle / "Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleExecutable</key><string>" +
                  testing_support::xmlEscaped(executable) +
                  "</string>"
                  "<key>CFBundleIdentifier</key><string>com.example.app</string>" +
                  moreEntries + "</dict></plist>\n");
    writeFile(bundle / "Contents/Resources/Readme.txt", "sealed\n");
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    EXPECT_EQ(run(MAKE_MACHO_PROGRAM, {(bundle / "Contents/MacOS" / executable).string()}).status, 0);
    if (!sign) return bundle;
    std::vector<std::string> arguments{"--sign", "-"};
    if (entitlements) {
        writeFile(tool_ / "entitlements.plist", entitlements);
        arguments.insert(arguments.end(), {"--entitlements", (tool_ / "entitlements.plist").string()});
    }
    arguments.push_back(bundle.string());
    const auto signing = run(CODESIGN_PROGRAM, arguments);
    EXPECT_EQ(signing.status, 0) << signing.errors;
    return bundle;
}

namespace {

ns::UserDefaults extensionStore(const std::filesystem::path& home) {
    return ns::UserDefaults(
        ns::String::withUnits(kExtensionDomain),
        ns::String::withUTF8((home / "Library/Preferences/com.pelloray.Pelloray.PellorayExt.plist").string()));
}

ns::Ref<ns::String> keyOf(const std::filesystem::path& bundle) {
    auto key = pelloray::bundleVersionAt(ns::String::withFileSystemRepresentation(bundle.string())).key;
    EXPECT_TRUE(key) << bundle;
    return key;
}

}  // namespace

std::int64_t FinderFixture::recordOf(const std::filesystem::path& bundle) const {
    return extensionStore(home_.path()).integerForKey(keyOf(bundle)->view());
}

void FinderFixture::setRecord(const std::filesystem::path& bundle, std::int64_t record) const {
    auto store = extensionStore(home_.path());
    store.setInteger(record, keyOf(bundle)->view());
    ASSERT_TRUE(store.synchronize());
}
