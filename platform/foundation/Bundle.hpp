// Bundles: folders in the macOS layout (X.app/Contents/{Info.plist, MacOS,
// Resources, Frameworks, PlugIns}), or flat folders with an Info.plist at the
// top. The main bundle is found from the running executable's path.
#pragma once

#include <mutex>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

class Dictionary;
class URL;

class Bundle final : public Object {
public:
    // The bundle at path as given; bundleWithPath checks and completes it.
    explicit Bundle(Ref<String> path);

    // The bundle of the running executable: the X.app (or .appex) folder
    // when the executable is X.app/Contents/MacOS/name, else the folder that
    // holds the executable.
    static Ref<Bundle> mainBundle();
    // A host that runs an extension's code in its own process makes the
    // extension's bundle the main one, as the system does for extensions.
    // Absent goes back to the bundle of the running executable.
    static void setMainBundle(Ref<Bundle> bundle);
    // Absent when path is not a folder. A relative path is taken from the
    // current folder.
    static Ref<Bundle> bundleWithPath(const Ref<String>& path);

    const Ref<String>& bundlePath() const noexcept { return path_; }
    Ref<URL> bundleURL() const;
    // The parsed Info.plist, read once; an empty dictionary when there is
    // none or it is unusable. Only a regular file is read, so a FIFO or a
    // device in its place cannot stall the reader.
    Ref<Dictionary> infoDictionary() const;
    Ref<Object> objectForInfoDictionaryKey(std::u16string_view key) const;
    Ref<String> bundleIdentifier() const;
    // Contents/MacOS/<CFBundleExecutable> (or <CFBundleExecutable> at the
    // top of a flat bundle); absent without a usable name: a text that is
    // not empty, not "." or "..", and holds no "/".
    Ref<String> executablePath() const;
    Ref<String> resourcePath() const;
    Ref<String> privateFrameworksPath() const;
    Ref<String> builtInPlugInsPath() const;
    // The resource name.type in the resources folder; absent when missing.
    Ref<String> pathForResource(const Ref<String>& name, const Ref<String>& type) const;
    Ref<URL> URLForResource(const Ref<String>& name, const Ref<String>& type) const;

    std::string_view className() const override;
    Ref<String> description() const override;

private:
    Ref<String> path_;
    // Contents/ for the macOS layout, the bundle folder itself when flat.
    Ref<String> contents_;
    mutable std::once_flag infoLoaded_;
    mutable Ref<Dictionary> info_;
};

}  // namespace ns
