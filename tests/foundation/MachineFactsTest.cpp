// The machine's model from DMI tables laid out by the test, the system's
// version text, and the system-value call over them.
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/foundation/MachineFacts.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;

namespace {

TEST(MachineModel, IsTheProductNameFollowedByARealVersion) {
    const struct {
        const char* name;
        const char* version;
        const char* model;
    } cases[] = {
        {"Standard PC (Q35 + ICH9, 2009)\n", "pc-q35-7.2\n", "Standard PC (Q35 + ICH9, 2009) pc-q35-7.2"},
        {"ThinkPad X1\n", "Not Specified\n", "ThinkPad X1"},
        {"OptiPlex 7090\n", "\n", "OptiPlex 7090"},
        {"HP Z2\n", "HP Z2\n", "HP Z2"},
        {"  Spaced \n", " 1.0 \n", "Spaced 1.0"},
        {"", "1.0\n", ""},
    };
    for (const auto& c : cases) {
        const testing_support::TemporaryFolder dmi;
        if (*c.name) testing_support::writeFile(dmi / "product_name", c.name);
        testing_support::writeFile(dmi / "product_version", c.version);
        EXPECT_EQ(machineModel(dmi.path()), c.model) << c.name;
    }
    EXPECT_EQ(machineModel("/nonexistent"), "");
}

TEST(OperatingSystemVersion, HasThePlatformsShape) {
    EXPECT_EQ(operatingSystemVersion("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION_CODENAME=bookworm\n",
                                     "6.1.0-18-amd64"),
              "Version 12 (Build 6.1.0-18-amd64)");
    EXPECT_EQ(operatingSystemVersion("ID=debian\nVERSION_CODENAME=trixie\n", "6.12.1"),
              "Version trixie (Build 6.12.1)");
    EXPECT_EQ(operatingSystemVersion("VERSION_ID='24.04'\n", "6.8.0"), "Version 24.04 (Build 6.8.0)");
    EXPECT_EQ(operatingSystemVersion("", "6.8.0"), "Version unknown (Build 6.8.0)");
    EXPECT_EQ(operatingSystemVersion("MY_VERSION_ID=9\n", "1"), "Version unknown (Build 1)");
}

TEST(SystemValues, OnlyTheHardwareModelIsKnownAndItIsNeverCutSilently) {
    std::size_t size = 0;
    ASSERT_EQ(sysctlbyname("hw.model", nullptr, &size, nullptr, 0), 0);
    EXPECT_EQ(size, machineModel().size() + 1);

    char buffer[256];
    size = sizeof buffer;
    ASSERT_EQ(sysctlbyname("hw.model", buffer, &size, nullptr, 0), 0);
    EXPECT_EQ(std::string(buffer), machineModel());

    char tiny[1];
    size = sizeof tiny;
    const int answer = sysctlbyname("hw.model", tiny, &size, nullptr, 0);
    if (!machineModel().empty()) {
        EXPECT_EQ(answer, -1);
        EXPECT_EQ(errno, ENOMEM);
        EXPECT_EQ(size, 1u);
    }

    size = sizeof buffer;
    EXPECT_EQ(sysctlbyname("hw.ncpu", buffer, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(sysctlbyname("hw.model", nullptr, nullptr, "x", 1), -1);
    EXPECT_EQ(errno, EPERM);
}

}  // namespace
