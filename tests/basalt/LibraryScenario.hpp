// Scenarios that run with the library started, each in a fresh child
// process of this test program, so that every one can start the library
// with a main bundle of its own and may end its process (a fatal alert, a
// damaged bundle, an uncaught exception).
//
// The test process owns the folder the child works in: a home folder, the
// main bundle (Scenario.app) and the files where the child records, as it
// goes, every alert it shows with the button pressed, every URL it hands to
// the workspace and every message that reaches the system log. Alerts are
// answered from a script; URLs are recorded instead of being opened.
//
// A scenario is a function registered by name:
//
//     LIBRARY_SCENARIO(OpenChoice) { basalt::hv->openURL(std::stoi(argument)); }
//
// and run from a test:
//
//     library_scenario::Runner runner;
//     const auto outcome = runner.run("OpenChoice", "3", {.info = {{"CFBundleName", "Pelloray"}}});
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basalt/TestBundle.hpp"
#include "support/TemporaryFolder.hpp"

namespace library_scenario {

using Scenario = std::function<void(const std::string& argument)>;
bool registerScenario(const std::string& name, Scenario scenario);

struct ShownAlert {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    std::size_t pressed;  // counted from 1
};

struct Outcome {
    int status = -1;  // the child's exit status; -1 when it could not run or died by a signal
    std::vector<ShownAlert> alerts;
    std::vector<std::string> opened;
    std::vector<std::string> log;
};

struct Settings {
    test_bundle::InfoEntries info = {};       // the main bundle's Info.plist
    std::vector<std::size_t> presses = {};    // one per alert, from 1; then the default button
    std::vector<std::string> variables = {};  // more of the child's environment, "NAME=value"
    bool startsLibrary = true;                // false: the scenario runs before start-up
};

class Runner {
public:
    const std::filesystem::path& home() const { return home_; }
    const std::filesystem::path& bundle() const { return bundle_; }

    // Lays out the bundle's Info.plist, runs the scenario in a child, and
    // answers what it recorded.
    Outcome run(const std::string& scenario, const std::string& argument, const Settings& settings) const;

private:
    testing_support::TemporaryFolder folder_;
    std::filesystem::path home_ = folder_ / "home";
    std::filesystem::path bundle_ = folder_ / "Scenario.app";
};

}  // namespace library_scenario

#define LIBRARY_SCENARIO(name)                                                                                       \
    static void name##Scenario(const std::string& argument);                                                         \
    [[maybe_unused]] static const bool name##Registered = library_scenario::registerScenario(#name, name##Scenario); \
    static void name##Scenario([[maybe_unused]] const std::string& argument)
