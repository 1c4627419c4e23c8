// The emblem each registered badge image is shown by.
#include <gtest/gtest.h>

#include "integrations/nautilus/EmblemName.hpp"
#include "platform/foundation/String.hpp"

namespace {

using pelloray::nautilus::emblemNameForImage;

TEST(EmblemName, IsTheImagesNameWithoutItsExtensionAfterThePrefix) {
    const struct {
        const char* image;
        const char* emblem;
    } cases[] = {
        {"file:///opt/p/bin/Pelloray.app/Contents/PlugIns/PellorayExt.appex/Contents/Resources/green.svg",
         "emblem-pelloray-green"},
        {"file:///r/yellow.png", "emblem-pelloray-yellow"},
        {"file:///r/red", "emblem-pelloray-red"},
        {"file:///r/two.dots.svg", "emblem-pelloray-two.dots"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(emblemNameForImage(ns::URL::URLWithString(ns::String::withUTF8(each.image))), each.emblem)
            << each.image;
}

TEST(EmblemName, ABadgeWithoutAnImageHasNone) { EXPECT_EQ(emblemNameForImage(nullptr), ""); }

}  // namespace
