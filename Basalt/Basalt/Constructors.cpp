// The value constructors that are not templates.
#include "Basalt/Basalt/Constructors.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Basalt/Basalt/Library.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/StandardPaths.hpp"
#include "platform/foundation/Value.hpp"

namespace basalt {

namespace {

constexpr double kRandomMaximum = 2147483647.0;

}  // namespace

ns::Ref<ns::String> makeDescription(const ns::Ref<ns::Object>& object, const ns::Ref<ns::Array>& keys) {
    auto text = ns::MutableString::withString(u"");
    if (!keys) return text;
    for (const auto& key : *keys) {
        const auto name = ns::cast<ns::String>(key);
        const auto value = object && name ? object->valueForKey(*name) : nullptr;
        text->appendString(makeString("\n%@: %@", key, value)->view());
    }
    return std::static_pointer_cast<ns::String>(text->copy());
}

ns::Ref<ns::String> makeTempFolder() {
    const auto identifier = bundle ? bundle->bundleIdentifier() : nullptr;
    if (!identifier || !fileManager) return nullptr;
    const auto templatePath = ns::NSTemporaryDirectory()->stringByAppendingPathComponent(identifier->view());
    if (!templatePath->canBeConvertedToUTF8()) return nullptr;
    const std::string representation = templatePath->UTF8String() + ".XXXXXX";
    if (representation.find('\0') != std::string::npos) return nullptr;
    std::vector<char> buffer(representation.begin(), representation.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return nullptr;
    return fileManager->stringWithFileSystemRepresentation(buffer.data(), std::strlen(buffer.data()));
}

ns::Ref<ns::Value> makeRectValue(double x, double y, double width, double height) {
    return ns::Value::valueWithRect(ns::makeRect(x, y, width, height));
}

ns::Ref<ns::Color> makeColor(double red, double green, double blue, double alpha) {
    return ns::Color::colorWithCalibratedRed(red, green, blue, alpha);
}

ns::Ref<ns::Color> makeColor255(double red, double green, double blue, double alpha) {
    return makeColor(red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0);
}

double generateRandomFloatBetween(double a, double b) {
    const auto r = static_cast<double>(random());
    return a + (r / kRandomMaximum) * (b - a);
}

std::int32_t generateRandomIntBetween(std::int32_t a, std::int32_t b) {
    // The span is computed in 64 bits: b - a of two 32-bit numbers can leave
    // the 32-bit range (for INT32_MIN and INT32_MAX, say).
    const std::int64_t difference = static_cast<std::int64_t>(b) - a;
    const std::int64_t span = difference >= 0 ? difference + 1 : difference - 1;
    const auto r = static_cast<double>(random());
    auto offset = static_cast<std::int64_t>((r / kRandomMaximum) * static_cast<double>(span));
    if (offset == span) offset = 0;  // only when random() gave its maximum
    return static_cast<std::int32_t>(a + offset);
}

}  // namespace basalt
