// Fixture helpers for the code-signing tests.
#include "Fixtures.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/codesign/CodesignTool.hpp"
#include "platform/codesign/TinyMachO.hpp"

extern char** environ;

namespace fixtures {

void writeBytes(const std::string& path, const Bytes& bytes) {
    writeFile(path, std::string(ns::codesign::textOf(bytes)));
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

Bytes readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void changeByte(const std::string& path, std::int64_t offset, std::uint8_t delta) {
    Bytes bytes = readBytes(path);
    const auto at = static_cast<std::size_t>(offset < 0 ? static_cast<std::int64_t>(bytes.size()) + offset : offset);
    bytes.at(at) = static_cast<std::uint8_t>(bytes.at(at) + delta);
    writeBytes(path, bytes);
}

std::string entitlementsPlist(bool sandboxed) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n<dict>\n") +
           (sandboxed ? "\t<key>com.apple.security.app-sandbox</key>\n\t<true/>\n" : "") +
           "\t<key>com.apple.security.network.client</key>\n\t<true/>\n</dict>\n</plist>\n";
}

std::string infoPlist(const std::string& executable, const std::string& identifier) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleExecutable</key>\n\t<string>" +
           executable +
           "</string>\n"
           "\t<key>CFBundleIdentifier</key>\n\t<string>" +
           identifier +
           "</string>\n"
           "\t<key>CFBundleShortVersionString</key>\n\t<string>1.2.10</string>\n"
           "</dict>\n</plist>\n";
}

void writeTinyExecutable(const std::string& path, std::uint32_t cpuType) {
    ns::codesign::TinyMachOOptions options;
    options.cpuType = cpuType;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeBytes(path, ns::codesign::buildTinyMachO(options));
}

std::string makeBundle(const TemporaryFolder& folder, const BundleShape& shape) {
    std::string bundle = folder / (shape.name + ".app");
    writeFile(bundle + "/Contents/Info.plist", infoPlist(shape.name, shape.identifier));
    const std::string executable = bundle + "/Contents/MacOS/" + shape.name;
    if (shape.universal) {
        ns::codesign::TinyMachOOptions options;
        const Bytes intel = ns::codesign::buildTinyMachO(options);
        options.cpuType = ns::codesign::macho::kCpuArm64;
        const Bytes arm = ns::codesign::buildTinyMachO(options);
        std::filesystem::create_directories(bundle + "/Contents/MacOS");
        writeBytes(executable, ns::codesign::buildUniversalBinary({intel, arm}));
    } else {
        writeTinyExecutable(executable);
    }
    writeFile(bundle + "/Contents/Resources/Readme.txt", "Read me first.\n");
    if (shape.withLocalization) {
        writeFile(bundle + "/Contents/Resources/en.lproj/Localizable.strings", "\"hello\" = \"Hello\";\n");
    }
    if (shape.withLink) {
        std::filesystem::create_symlink("Readme.txt", bundle + "/Contents/Resources/Latest.txt");
    }
    return bundle;
}

namespace {

std::string drain(int descriptor) {
    std::string collected;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0) {
        collected.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return collected;
}

}  // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    int outputPipe[2];
    int errorPipe[2];
    if (::pipe2(outputPipe, O_CLOEXEC) != 0 || ::pipe2(errorPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outputPipe[1]);
    ::close(errorPipe[1]);
    ProgramRun run;
    std::string errors;
    std::thread errorReader([&] { errors = drain(errorPipe[0]); });
    run.output = drain(outputPipe[0]);
    errorReader.join();
    run.errors = std::move(errors);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProgramRun runCodesignProgram(const std::vector<std::string>& arguments) {
    return runProgram(CODESIGN_PROGRAM, arguments);
}

ProgramRun runTool(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    ProgramRun run;
    run.status = ns::codesign::runCodesign(arguments, out, err);
    run.output = out.str();
    run.errors = err.str();
    return run;
}

std::optional<std::string> machOLinker() {
    for (const char* candidate : {"/usr/bin/ld64.lld", "/usr/bin/ld64.lld-14", "/usr/lib/llvm-14/bin/ld64.lld"}) {
        if (::access(candidate, X_OK) == 0) {
            return std::string(candidate);
        }
    }
    return std::nullopt;
}

}  // namespace fixtures
