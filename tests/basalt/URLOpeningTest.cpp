// Opening a URL goes to the shared workspace, whose opener the test replaces
// with one that records.
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern/URLOpening.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

using ns::operator""_s;

namespace {

class URLOpeningTest : public testing::Test {
protected:
    void SetUp() override {
        ns::Workspace::sharedWorkspace()->setURLOpener([this](const ns::Ref<ns::URL>& url) {
            opened_.push_back(url);
            return false;  // what the desktop says is of no concern to open
        });
    }
    void TearDown() override { ns::Workspace::sharedWorkspace()->setURLOpener(nullptr); }

    std::vector<ns::Ref<ns::URL>> opened_;
};

TEST_F(URLOpeningTest, HandsTheURLToTheWorkspace) {
    const auto url = ns::URL::URLWithString(u"mailto:support@example.com?subject=Hello"_s);
    basalt::open(url);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], url);
}

TEST_F(URLOpeningTest, NoURLOpensNothing) {
    basalt::open(nullptr);
    EXPECT_TRUE(opened_.empty());
}

}  // namespace
