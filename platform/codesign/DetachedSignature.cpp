// Reading and writing signature components as extended attributes or files.
#include "platform/codesign/DetachedSignature.hpp"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/codesign/AtomicFile.hpp"
#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/SignedImage.hpp"
#include "platform/codesign/SuperBlob.hpp"

namespace ns::codesign {

namespace {

// Every slot a detached signature may hold, in slot order.
std::vector<std::uint32_t> storedSlots() {
    std::vector<std::uint32_t> slots{slot::kCodeDirectory, slot::kRequirements, slot::kEntitlements,
                                     slot::kDerEntitlements};
    for (std::uint32_t alternate = slot::kFirstAlternateCodeDirectory; alternate < slot::kAlternateCodeDirectoryLimit;
         ++alternate) {
        slots.push_back(alternate);
    }
    slots.push_back(slot::kSignature);
    return slots;
}

Result<std::optional<Bytes>> readAttribute(const std::string& path, const std::string& name) {
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) {
        if (errno == ENODATA || errno == ENOTSUP) {
            return std::optional<Bytes>();
        }
        return systemFailure("cannot read the attribute " + name + " of " + path);
    }
    if (static_cast<std::uint64_t>(size) > image::kMaximumSignatureSize) {
        return fail("the attribute " + name + " of " + path + " is too large to be a signature");
    }
    Bytes value(static_cast<std::size_t>(size));
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0) {
        return systemFailure("cannot read the attribute " + name + " of " + path);
    }
    value.resize(static_cast<std::size_t>(got));
    return std::optional<Bytes>(std::move(value));
}

Result<std::optional<Bytes>> readComponentFile(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) {
        return std::optional<Bytes>();
    }
    auto bytes = readWholeFile(path, image::kMaximumSignatureSize);
    if (!bytes) {
        return bytes.failure();
    }
    return std::optional<Bytes>(std::move(*bytes));
}

}  // namespace

std::string componentName(std::uint32_t slot) {
    switch (slot) {
        case slot::kCodeDirectory: return "CodeDirectory";
        case slot::kRequirements: return "CodeRequirements";
        case slot::kEntitlements: return "CodeEntitlements";
        case slot::kDerEntitlements: return "CodeEntitlementsDER";
        case slot::kSignature: return "CodeSignature";
        default: break;
    }
    if (slot >= slot::kFirstAlternateCodeDirectory && slot < slot::kAlternateCodeDirectoryLimit) {
        // The platform's own name for an alternate code directory.
        return "CodeRequirements-" + std::to_string(slot - slot::kFirstAlternateCodeDirectory + 1);
    }
    return {};
}

DetachedSignature DetachedSignature::inAttributesOf(std::string path) {
    return DetachedSignature(Place::Attributes, std::move(path));
}

DetachedSignature DetachedSignature::inFolder(std::string folder) {
    return DetachedSignature(Place::Folder, std::move(folder));
}

DetachedSignature DetachedSignature::ofBundleExecutable(std::string path, std::string signatureFolder) {
    return DetachedSignature(Place::Attributes, std::move(path), std::move(signatureFolder));
}

Result<SignatureComponents> DetachedSignature::read() const {
    auto here = readHere();
    if (!here || !here->empty() || overflowFolder_.empty()) {
        return here;
    }
    return inFolder(overflowFolder_).read();
}

Result<SignatureComponents> DetachedSignature::readHere() const {
    SignatureComponents components;
    for (const std::uint32_t slot : storedSlots()) {
        const std::string name = componentName(slot);
        auto value = place_ == Place::Attributes ? readAttribute(path_, kSignatureAttributePrefix + name)
                                                 : readComponentFile(path_ + "/" + name);
        if (!value) {
            return value.failure();
        }
        if (*value) {
            components.emplace_back(slot, std::move(**value));
        }
    }
    return components;
}

bool DetachedSignature::present() const {
    return presentHere() || (!overflowFolder_.empty() && inFolder(overflowFolder_).present());
}

bool DetachedSignature::presentHere() const {
    const std::string name = componentName(slot::kCodeDirectory);
    if (place_ == Place::Attributes) {
        return ::getxattr(path_.c_str(), (kSignatureAttributePrefix + name).c_str(), nullptr, 0) >= 0;
    }
    struct stat status {};
    return ::lstat((path_ + "/" + name).c_str(), &status) == 0;
}

Result<void> DetachedSignature::removeComponent(const std::string& name) const {
    if (place_ == Place::Attributes) {
        const std::string attribute = kSignatureAttributePrefix + name;
        if (::removexattr(path_.c_str(), attribute.c_str()) != 0 && errno != ENODATA && errno != ENOTSUP) {
            return systemFailure("cannot remove the attribute " + attribute + " of " + path_);
        }
        return {};
    }
    const std::string file = path_ + "/" + name;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return systemFailure("cannot remove " + file);
    }
    return {};
}

Result<void> DetachedSignature::remove() const {
    if (auto removed = removeHere(); !removed || overflowFolder_.empty()) {
        return removed;
    }
    return inFolder(overflowFolder_).remove();
}

Result<void> DetachedSignature::removeHere() const {
    for (const std::uint32_t slot : storedSlots()) {
        if (auto removed = removeComponent(componentName(slot)); !removed) {
            return removed;
        }
    }
    return {};
}

Result<void> DetachedSignature::write(const SignatureComponents& components) const {
    auto previous = read();
    if (!previous) {
        return previous.failure();
    }
    auto written = writeOver(components);
    if (!written) {
        (void)writeOver(*previous);  // what was there before comes back, as far as it fits again
    }
    return written;
}

Result<void> DetachedSignature::writeOver(const SignatureComponents& components) const {
    if (auto removed = remove(); !removed) {
        return removed;
    }
    bool tooLarge = false;
    auto written = writeHere(components, &tooLarge);
    if (written || !tooLarge || overflowFolder_.empty()) {
        return written;
    }
    if (auto removed = removeHere(); !removed) {
        return removed;
    }
    return inFolder(overflowFolder_).writeHere(components);
}

Result<void> DetachedSignature::writeHere(const SignatureComponents& components, bool* tooLarge) const {
    for (const auto& [slot, bytes] : components) {
        const std::string name = componentName(slot);
        if (place_ == Place::Attributes) {
            const std::string attribute = kSignatureAttributePrefix + name;
            if (::setxattr(path_.c_str(), attribute.c_str(), bytes.data(), bytes.size(), 0) != 0) {
                if (tooLarge != nullptr) {
                    *tooLarge = errno == E2BIG || errno == ENOSPC || errno == ERANGE;
                }
                return systemFailure("cannot keep the signature in the extended attribute " + attribute + " of " +
                                     path_ + " (the file system must hold user attributes of this size)");
            }
        } else if (auto written = replaceFile(path_ + "/" + name, bytes, 0644); !written) {
            return written;
        }
    }
    return {};
}

}  // namespace ns::codesign
