// Running library scenarios in child processes: the parent's runner, and
// the child test that starts the library and records what happens.
#include "basalt/LibraryScenario.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "platform/appkit/ScriptedAlertPresenter.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/SystemLog.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/Unicode.hpp"
#include "support/ChildTest.hpp"

namespace library_scenario {

namespace {

constexpr const char* kScenarioVariable = "PELLORAY_SCENARIO";
constexpr const char* kArgumentVariable = "PELLORAY_SCENARIO_ARGUMENT";
constexpr const char* kFolderVariable = "PELLORAY_SCENARIO_FOLDER";
constexpr const char* kPressesVariable = "PELLORAY_SCENARIO_PRESSES";
constexpr const char* kNoStartVariable = "PELLORAY_SCENARIO_WITHOUT_START";

// Records are separated by a record separator, fields by a unit separator.
constexpr char kRecordEnd = '\x1e';
constexpr char kFieldEnd = '\x1f';

std::map<std::string, Scenario>& scenarios() {
    static std::map<std::string, Scenario> registered;
    return registered;
}

// Appends one record to file at once, so it is there however the process
// ends.
void appendRecord(const std::filesystem::path& file, const std::string& record) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string bytes = record + kRecordEnd;
    [[maybe_unused]] const auto written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) pieces.push_back(piece);
    return pieces;
}

std::vector<std::string> readRecords(const std::filesystem::path& file) {
    return split(testing_support::readFile(file), kRecordEnd);
}

// Answers from the script and writes down each alert with its answer.
class RecordingPresenter final : public ns::AlertPresenter {
public:
    RecordingPresenter(std::vector<std::size_t> presses, std::filesystem::path file)
        : presses_(std::move(presses)), file_(std::move(file)) {}

    std::size_t present(const ns::AlertContent& alert) override {
        const std::size_t press = next_ < presses_.size() ? presses_[next_++] : 1;
        std::string record = ns::unicode::encodeUTF8(alert.messageText) + kFieldEnd +
                             ns::unicode::encodeUTF8(alert.informativeText) + kFieldEnd + std::to_string(press);
        for (const auto& button : alert.buttons) record += kFieldEnd + ns::unicode::encodeUTF8(button);
        appendRecord(file_, record);
        return press - 1;
    }

private:
    std::vector<std::size_t> presses_;
    std::size_t next_ = 0;
    std::filesystem::path file_;
};

std::vector<std::size_t> pressesFrom(const char* text) {
    std::vector<std::size_t> presses;
    for (const auto& piece : split(text ? text : "", ','))
        if (!piece.empty()) presses.push_back(std::stoul(piece));
    return presses;
}

}  // namespace

bool registerScenario(const std::string& name, Scenario scenario) {
    scenarios()[name] = std::move(scenario);
    return true;
}

Outcome Runner::run(const std::string& scenario, const std::string& argument, const Settings& settings) const {
    test_bundle::writeInfo(bundle_, settings.info);
    std::filesystem::create_directories(home_);
    for (const char* file : {"alerts", "opened", "log"}) std::filesystem::remove(folder_ / file);
    std::string presses;
    for (const auto press : settings.presses) presses += std::to_string(press) + ",";

    // The settings' variables come first: the first of two with one name
    // counts.
    std::vector<std::string> variables = settings.variables;
    variables.insert(variables.end(), {
                                          std::string(kScenarioVariable) + "=" + scenario,
                                          std::string(kArgumentVariable) + "=" + argument,
                                          std::string(kFolderVariable) + "=" + folder_.path().string(),
                                          std::string(kPressesVariable) + "=" + presses,
                                          "HOME=" + home_.string(),
                                          "XDG_DATA_HOME=",
                                          "XDG_CONFIG_HOME=",
                                      });
    if (!settings.startsLibrary) variables.push_back(std::string(kNoStartVariable) + "=1");

    Outcome outcome;
    outcome.status = testing_support::runTestInChild("LibraryScenarioChild.Runs", variables);
    for (const auto& record : readRecords(folder_ / "alerts")) {
        const auto fields = split(record, kFieldEnd);
        if (fields.size() < 3) continue;
        outcome.alerts.push_back({fields[0], fields[1], {fields.begin() + 3, fields.end()}, std::stoul(fields[2])});
    }
    outcome.opened = readRecords(folder_ / "opened");
    outcome.log = readRecords(folder_ / "log");
    return outcome;
}

// The child's side: skipped unless a runner started it.
TEST(LibraryScenarioChild, Runs) {
    const char* name = std::getenv(kScenarioVariable);
    if (!name) GTEST_SKIP() << "runs only as a child of a library scenario";
    const std::filesystem::path folder = std::getenv(kFolderVariable);
    const auto found = scenarios().find(name);
    ASSERT_NE(found, scenarios().end()) << "no scenario " << name;

    ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8((folder / "Scenario.app").string())));
    ns::AlertPresenter::setCurrent(
        std::make_shared<RecordingPresenter>(pressesFrom(std::getenv(kPressesVariable)), folder / "alerts"));
    ns::Workspace::sharedWorkspace()->setURLOpener([folder](const ns::Ref<ns::URL>& url) {
        appendRecord(folder / "opened", ns::utf8(url->absoluteString()));
        return true;
    });
    ns::setSystemLogSink(
        [folder](const ns::SystemLogEntry& entry) { appendRecord(folder / "log", std::string(entry.message)); });

    if (!std::getenv(kNoStartVariable)) basalt::Basalt::init();
    found->second(std::getenv(kArgumentVariable));
}

}  // namespace library_scenario
