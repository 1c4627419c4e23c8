// Where the signature of code that cannot carry one inside itself is kept.
// A file that is not Mach-O (a script, a document) keeps each part of its
// signature in an extended attribute of the user namespace,
// "user.com.apple.cs.<Name>"; a bundle without code keeps them as files
// "_CodeSignature/<Name>". The main executable of a bundle that is not
// Mach-O keeps its signature in its attributes too, unless the file system
// cannot hold attributes that large (ext4 keeps about 4 KiB a file, the code
// directory of a program of a few megabytes does not fit): then it goes to
// the bundle's signature folder, where readers look when the attributes hold
// none. The names are the platform's:
//
//   CodeDirectory          the code directory (slot 0)
//   CodeRequirements       the requirement set (slot 2)
//   CodeEntitlements       the entitlements property list (slot 5)
//   CodeEntitlementsDER    the DER entitlements (slot 7)
//   CodeRequirements-1..5  the alternate code directories (slots 0x1000..0x1004)
//   CodeSignature          the CMS signature, empty for ad-hoc code (slot 0x10000)
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

using SignatureComponents = std::vector<std::pair<std::uint32_t, Bytes>>;  // (slot, blob)

inline constexpr const char* kSignatureAttributePrefix = "user.com.apple.cs.";

class DetachedSignature {
public:
    // The extended attributes of the file at path.
    static DetachedSignature inAttributesOf(std::string path);
    // The files of a bundle's signature folder.
    static DetachedSignature inFolder(std::string folder);
    // The extended attributes of a bundle's main executable, or the files of
    // the bundle's signature folder when they do not fit there.
    static DetachedSignature ofBundleExecutable(std::string path, std::string signatureFolder);

    // The components stored, in slot order; empty when none are.
    Result<SignatureComponents> read() const;
    // Replaces whatever is stored with the components given; on failure
    // what was stored is put back.
    Result<void> write(const SignatureComponents& components) const;
    // Removes every component; nothing stored is not a failure.
    Result<void> remove() const;
    // Whether a code directory is stored.
    bool present() const;

private:
    enum class Place { Attributes, Folder };
    DetachedSignature(Place place, std::string path, std::string overflowFolder = {})
        : place_(place), path_(std::move(path)), overflowFolder_(std::move(overflowFolder)) {}

    Result<SignatureComponents> readHere() const;
    bool presentHere() const;
    Result<void> removeHere() const;
    Result<void> removeComponent(const std::string& name) const;
    Result<void> writeOver(const SignatureComponents& components) const;
    // Sets *tooLarge when the attributes could not hold the components.
    Result<void> writeHere(const SignatureComponents& components, bool* tooLarge = nullptr) const;

    Place place_;
    std::string path_;
    std::string overflowFolder_;  // where attributes too large go; empty for none
};

// The name a slot's component is stored under; empty for slots that are not stored.
std::string componentName(std::uint32_t slot);

}  // namespace ns::codesign
