// Named images and their look-up among registered names and bundle
// resources.
#include "platform/appkit/Image.hpp"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

constexpr std::u16string_view kImageTypes[] = {u"png",  u"svg", u"tiff", u"tif", u"jpg",
                                               u"jpeg", u"gif", u"icns", u"pdf"};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::u16string, Ref<Image>> images;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

bool isRegularFile(const Ref<String>& path) {
    const auto representation = ns::fileSystemRepresentation(path);
    struct stat status {};
    return representation && stat(representation->c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

Ref<Image> bundleResourceNamed(const Ref<String>& name) {
    const auto main = Bundle::mainBundle();
    if (!main) return nullptr;
    for (const auto type : kImageTypes) {
        if (auto path = main->pathForResource(name, String::withUnits(type))) return std::make_shared<Image>(path);
    }
    return nullptr;
}

}  // namespace

Image::Image(Ref<String> path) : path_(std::move(path)) {}

Ref<Image> Image::imageWithContentsOfFile(const Ref<String>& path) {
    return isRegularFile(path) ? std::make_shared<Image>(path) : nullptr;
}

Ref<Image> Image::imageNamed(const Ref<String>& name) {
    if (!name) return nullptr;
    {
        auto& known = registry();
        const std::lock_guard lock(known.mutex);
        if (const auto found = known.images.find(name->units()); found != known.images.end()) return found->second;
    }
    auto image = bundleResourceNamed(name);
    if (image) image->name_ = name;
    return image;
}

void Image::setName(const Ref<String>& name) {
    auto& known = registry();
    const std::lock_guard lock(known.mutex);
    if (name_) known.images.erase(name_->units());
    name_ = name;
    if (name_) known.images[name_->units()] = std::static_pointer_cast<Image>(self());
}

std::string_view Image::className() const { return "NSImage"; }

Ref<String> Image::description() const {
    return String::withUTF8Lossy("<NSImage " + utf8(name_) + " " + utf8(path_) + ">");
}

}  // namespace ns
