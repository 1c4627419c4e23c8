// Don't-warn-again alerts: the keys they read, what the check box stores,
// which records keep them silent, the version variant after an update, and
// the call from another thread.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "Basalt/Foundation+Halvern.hpp"
#include "basalt/TestBundle.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ScriptedAlertPresenter.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

class DontWarnAgain : public ::testing::Test {
protected:
    void SetUp() override {
        ns::UserDefaults::resetStandardUserDefaults();
        hv = std::make_shared<Basalt>(Basalt::Construction{});
        setVersion("2.1");
    }
    void TearDown() override {
        hv = nullptr;
        ns::Bundle::setMainBundle(nullptr);
        ns::AlertPresenter::setCurrent(nullptr);
        ns::UserDefaults::resetStandardUserDefaults();
    }

    void setVersion(const std::string& version) {
        const auto app = folder_ / ("App " + version + ".app");
        test_bundle::writeInfo(app, {{"CFBundleShortVersionString", version}});
        ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8(app.string())));
    }

    // Calls alert with the identifier, the box ticked or not, and answers how
    // many alerts were shown.
    template <class Alert>
    std::size_t warn(Alert alert, const char16_t* identifier, bool tick) {
        const auto presenter = ns::ScriptedAlertPresenter::install({{.suppressed = tick}});
        alert(ns::String::withUnits(identifier), u"Slow network"_s, u"Downloads may take long."_s, u"OK"_s,
              u"Do not warn me again"_s);
        return presenter->shown().size();
    }

    testing_support::TemporaryFolder folder_;
    testing_support::ScopedVariable home_{"HOME", (folder_ / "home").string()};
};

TEST_F(DontWarnAgain, TheAlertShowsItsTextsOneButtonAndTheCheckBox) {
    const auto presenter = ns::ScriptedAlertPresenter::install();
    const auto activations = ns::Application::sharedApplication()->activationCount();
    alert_dontwarnagain_ever(u"net"_s, u"Slow network"_s, u"Downloads may take long."_s, u"Understood"_s,
                             u"Do not warn me again"_s);
    const auto shown = presenter->shown().at(0).alert;
    EXPECT_EQ(shown.messageText, u"Slow network");
    EXPECT_EQ(shown.informativeText, u"Downloads may take long.");
    EXPECT_EQ(shown.buttons, std::vector<std::u16string>{u"Understood"});
    ASSERT_NE(shown.suppressionButton, nullptr);
    EXPECT_EQ(ns::utf8(shown.suppressionButton->title()), "Do not warn me again");
    EXPECT_EQ(shown.accessoryView, nullptr);
    EXPECT_EQ(ns::Application::sharedApplication()->activationCount(), activations + 1);
}

TEST_F(DontWarnAgain, TheBoxDecidesWhetherTheKeyKeepsTheAlertSilent) {
    using Variant = void (*)(const ns::Ref<ns::String>&, const ns::Ref<ns::String>&, const ns::Ref<ns::String>&,
                             const ns::Ref<ns::String>&, const ns::Ref<ns::String>&);
    const struct {
        Variant alert;
        const char16_t* key;
    } variants[] = {
        {alert_dontwarnagain_ever, u"_slow_net_asked"},
        {alert_dontwarnagain_version, u"_slow_net_2.1_asked"},
    };
    for (const auto& variant : variants) {
        const auto key = ns::String::withUnits(variant.key);
        EXPECT_EQ(warn(variant.alert, u"slow_net", false), 1u);
        EXPECT_NE(defaultObject(key), nullptr) << ns::utf8(key);
        EXPECT_EQ(defaultInt(key), 0);
        EXPECT_EQ(warn(variant.alert, u"slow_net", true), 1u);  // 0 shows it again
        EXPECT_EQ(defaultInt(key), 1);
        EXPECT_EQ(warn(variant.alert, u"slow_net", false), 0u);
        setDefaultInt(key, 5);  // any record but 0 keeps it silent
        EXPECT_EQ(warn(variant.alert, u"slow_net", false), 0u);
        EXPECT_EQ(defaultInt(key), 5);
    }
}

TEST_F(DontWarnAgain, AfterAnUpdateOnlyTheVersionVariantShowsAgain) {
    EXPECT_EQ(warn(alert_dontwarnagain_version, u"tip", true), 1u);
    EXPECT_EQ(warn(alert_dontwarnagain_ever, u"tip", true), 1u);
    setVersion("2.2");
    EXPECT_EQ(warn(alert_dontwarnagain_version, u"tip", false), 1u);
    EXPECT_EQ(warn(alert_dontwarnagain_ever, u"tip", false), 0u);
    EXPECT_EQ(defaultInt(u"_tip_2.1_asked"_s), 1);  // the earlier version's record stays
    EXPECT_EQ(defaultInt(u"_tip_2.2_asked"_s), 0);
}

TEST_F(DontWarnAgain, FromAnotherThreadTheCallReturnsAndTheAlertComesLater) {
    const auto presenter = ns::ScriptedAlertPresenter::install({{.suppressed = true}});
    std::atomic<bool> returned{false};
    std::thread other([&] {
        alert_dontwarnagain_ever(u"later"_s, u"T"_s, u"M"_s, u"OK"_s, u"Never again"_s);
        returned = true;
    });
    other.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(presenter->shown().empty());
    EXPECT_TRUE(ns::RunLoop::mainRunLoop()->runUntil([&] { return defaultInt(u"_later_asked"_s) == 1; },
                                                     std::chrono::seconds(10)));
    EXPECT_EQ(presenter->shown().size(), 1u);
}

}  // namespace
