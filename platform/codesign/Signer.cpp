// Signing files and bundles.
#include "platform/codesign/Signer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/CodeLocation.hpp"
#include "platform/codesign/Entitlements.hpp"
#include "platform/codesign/ImageSigner.hpp"
#include "platform/codesign/MachO.hpp"
#include "platform/codesign/ResourceSealer.hpp"
#include "platform/codesign/SignedImage.hpp"

namespace ns::codesign {

namespace {

constexpr std::uint64_t kMaximumSignableSize = std::uint64_t{4} << 30;
constexpr std::uint64_t kMaximumEntitlementsSize = 1u << 20;

SigningOutcome failed(std::string message) {
    SigningOutcome outcome;
    outcome.message = std::move(message);
    return outcome;
}

SigningOutcome succeeded(bool replaced, std::string description, std::string identifier) {
    SigningOutcome outcome;
    outcome.succeeded = true;
    outcome.replacedSignature = replaced;
    outcome.description = std::move(description);
    outcome.identifier = std::move(identifier);
    return outcome;
}

// Writes bytes over path through a temporary file in the same folder, keeping
// path's permissions.
bool replaceFile(const std::string& path, ByteView bytes, mode_t mode) {
    const std::string temporary = path + ".cstemp";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (descriptor < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result <= 0) {
            break;
        }
        written += static_cast<std::size_t>(result);
    }
    const bool complete = written == bytes.size() && ::fchmod(descriptor, mode) == 0 && ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!complete || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

mode_t modeOf(const std::string& path, mode_t fallback) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : fallback;
}

struct Entitlements {
    Bytes blob;
    std::optional<Bytes> derBlob;
};

std::optional<Entitlements> readEntitlements(const std::string& path) {
    const auto bytes = readWholeFile(path, kMaximumEntitlementsSize);
    const Plist parsed = bytes ? parsePlist(*bytes) : nullptr;
    if (!isDictionary(parsed.get())) {
        return std::nullopt;
    }
    // XML is kept as written, since the blob's text is what readers print back.
    const bool isXml = textOf(*bytes).find("<?xml") != std::string_view::npos ||
                       textOf(*bytes).find("<plist") != std::string_view::npos;
    Entitlements entitlements;
    entitlements.blob = makeEntitlementsBlob(isXml ? textOf(*bytes) : std::string_view(plistToXml(parsed.get())));
    if (const auto der = derFromEntitlements(parsed.get())) {
        entitlements.derBlob = makeDerEntitlementsBlob(*der);
    }
    return entitlements;
}

std::uint64_t alignUp(std::uint64_t value, std::uint32_t alignmentLog2) {
    const std::uint64_t alignment = std::uint64_t{1} << alignmentLog2;
    return (value + alignment - 1) / alignment * alignment;
}

// A universal file around signed slices, each at its alignment.
std::optional<Bytes> assembleUniversal(const SliceTable& table, const std::vector<Bytes>& slices) {
    const std::size_t entrySize = table.wideHeader ? fat::kArch64Size : fat::kArch32Size;
    Bytes out;
    appendBigEndian32(out, table.wideHeader ? fat::kMagic64 : fat::kMagic32);
    appendBigEndian32(out, static_cast<std::uint32_t>(slices.size()));
    std::uint64_t offset = fat::kHeaderSize + slices.size() * entrySize;
    std::vector<std::uint64_t> offsets;
    for (std::size_t index = 0; index < slices.size(); ++index) {
        offset = alignUp(offset, table.slices[index].alignment);
        offsets.push_back(offset);
        offset += slices[index].size();
    }
    if (!table.wideHeader && offset > UINT32_MAX) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < slices.size(); ++index) {
        const Slice& slice = table.slices[index];
        appendBigEndian32(out, slice.cpuType);
        appendBigEndian32(out, slice.cpuSubtype);
        if (table.wideHeader) {
            appendBigEndian64(out, offsets[index]);
            appendBigEndian64(out, slices[index].size());
            appendBigEndian32(out, slice.alignment);
            appendBigEndian32(out, 0);
        } else {
            appendBigEndian32(out, static_cast<std::uint32_t>(offsets[index]));
            appendBigEndian32(out, static_cast<std::uint32_t>(slices[index].size()));
            appendBigEndian32(out, slice.alignment);
        }
    }
    for (std::size_t index = 0; index < slices.size(); ++index) {
        out.resize(static_cast<std::size_t>(offsets[index]), 0);
        append(out, slices[index]);
    }
    return out;
}

class FileSigner {
public:
    FileSigner(const std::string& path, const SigningOptions& options) : path_(path), options_(options) {}

    // Reads the file; a failure message when it cannot be signed as asked.
    std::optional<std::string> load() {
        const auto file = BinaryFile::open(path_);
        if (!file || file->size() > kMaximumSignableSize) {
            return "cannot read the file to sign";
        }
        auto table = readSlices(*file);
        if (!table || table->kind == BinaryKind::NotMachO) {
            return "code object is not a Mach-O file";
        }
        table_ = std::move(*table);
        for (const auto& slice : table_.slices) {
            const auto image = readMachOImage(*file, slice);
            if (!image) {
                return "main executable failed strict validation";
            }
            alreadySigned_ = alreadySigned_ || image->codeSignature.has_value();
        }
        if (alreadySigned_ && !options_.force) {
            return "is already signed";
        }
        auto bytes = file->read(0, file->size());
        if (!bytes) {
            return "cannot read the file to sign";
        }
        bytes_ = std::move(*bytes);
        return std::nullopt;
    }

    std::optional<std::string> sign(ImageSigningInputs inputs) {
        std::vector<Bytes> signedSlices;
        for (const auto& slice : table_.slices) {
            std::string problem;
            const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(slice.offset);
            auto signedImage =
                signImage(Bytes(begin, begin + static_cast<std::ptrdiff_t>(slice.size)), inputs, problem);
            if (!signedImage) {
                return problem;
            }
            signedSlices.push_back(std::move(*signedImage));
        }
        const auto result = table_.kind == BinaryKind::Universal ? assembleUniversal(table_, signedSlices)
                                                                 : std::optional(std::move(signedSlices.front()));
        if (!result || !replaceFile(path_, *result, modeOf(path_, 0755))) {
            return "cannot write the signed file";
        }
        return std::nullopt;
    }

    bool alreadySigned() const { return alreadySigned_; }

    std::string description() const {
        std::string architectures;
        for (const auto& slice : table_.slices) {
            architectures += (architectures.empty() ? "" : " ") + architectureName(slice.cpuType, slice.cpuSubtype);
        }
        return std::string(table_.kind == BinaryKind::Universal ? "Mach-O universal (" : "Mach-O thin (") +
               architectures + ")";
    }

private:
    const std::string& path_;
    const SigningOptions& options_;
    SliceTable table_;
    Bytes bytes_;
    bool alreadySigned_ = false;
};

std::optional<std::string> fillCommonInputs(const SigningOptions& options, ImageSigningInputs& inputs) {
    inputs.hashTypes = options.hashTypes;
    inputs.flags = options.flags;
    inputs.identity = options.identity;
    inputs.requirements =
        options.designatedRequirement
            ? requirementSetWith(requirement::kTypeDesignated, encodeRequirement(*options.designatedRequirement))
            : emptyRequirementSet();
    if (options.entitlementsPath) {
        auto entitlements = readEntitlements(*options.entitlementsPath);
        if (!entitlements) {
            return "cannot read entitlement data from " + *options.entitlementsPath;
        }
        inputs.entitlementsBlob = std::move(entitlements->blob);
        inputs.derEntitlementsBlob = std::move(entitlements->derBlob);
    }
    return std::nullopt;
}

SigningOutcome signBundle(const BundleLayout& bundle, const SigningOptions& options) {
    FileSigner signer(bundle.executablePath, options);
    if (auto problem = signer.load()) {
        return failed(*problem);
    }
    ImageSigningInputs inputs;
    if (auto problem = fillCommonInputs(options, inputs)) {
        return failed(*problem);
    }
    const std::set<std::string> excluded = {bundle.executableRelativePath, "_CodeSignature", "CodeResources"};
    const auto seal = sealResources(bundle.contentFolder, excluded);
    std::error_code error;
    std::filesystem::create_directories(bundle.signatureFolder, error);
    if (!seal || error || !replaceFile(bundle.codeResourcesPath, viewOf(*seal), 0644)) {
        return failed("cannot seal the bundle's resources");
    }
    inputs.identifier =
        options.identifier.value_or(stringValue(dictionaryItem(bundle.infoPlist.get(), "CFBundleIdentifier"))
                                        .value_or(std::filesystem::path(bundle.executablePath).filename().string()));
    inputs.infoPlist = bundle.infoPlistBytes;
    inputs.codeResources = Bytes(seal->begin(), seal->end());
    const std::string identifier = inputs.identifier;
    if (auto problem = signer.sign(std::move(inputs))) {
        return failed(*problem);
    }
    return succeeded(signer.alreadySigned(), "bundle with " + signer.description(), identifier);
}

SigningOutcome signFile(const std::string& path, const SigningOptions& options) {
    FileSigner signer(path, options);
    if (auto problem = signer.load()) {
        return failed(*problem);
    }
    ImageSigningInputs inputs;
    if (auto problem = fillCommonInputs(options, inputs)) {
        return failed(*problem);
    }
    inputs.identifier = options.identifier.value_or(std::filesystem::path(path).filename().string());
    const std::string identifier = inputs.identifier;
    if (auto problem = signer.sign(std::move(inputs))) {
        return failed(*problem);
    }
    return succeeded(signer.alreadySigned(), signer.description(), identifier);
}

}  // namespace

SigningOutcome signCode(const std::string& path, const SigningOptions& options) {
    const CodeLocation location = locateCode(path);
    switch (location.problem) {
        case LocationProblem::NoSuchFile: return failed("No such file or directory");
        case LocationProblem::BundleFormatUnrecognized:
            return failed("bundle format unrecognized, invalid, or unsuitable");
        case LocationProblem::None: break;
    }
    return location.bundle ? signBundle(*location.bundle, options) : signFile(path, options);
}

}  // namespace ns::codesign
