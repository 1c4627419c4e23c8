// Images known by name: registered in the process, or found among the main
// bundle's resources under that name with an image file extension.
#pragma once

#include <string_view>

#include "platform/foundation/Geometry.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class Image final : public Object {
public:
    // An image backed by the file at path.
    explicit Image(Ref<String> path);

    static Ref<Image> imageWithContentsOfFile(const Ref<String>& path);  // absent when no file
    // The image registered under name, else the main bundle's resource of
    // that name; absent when there is neither.
    static Ref<Image> imageNamed(const Ref<String>& name);

    // Registers the image under name for imageNamed; absent unregisters.
    void setName(const Ref<String>& name);
    const Ref<String>& name() const noexcept { return name_; }
    const Ref<String>& path() const noexcept { return path_; }

    std::string_view className() const override;
    Ref<String> description() const override;

private:
    Ref<String> path_;
    Ref<String> name_;
};

}  // namespace ns
