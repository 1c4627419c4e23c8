// Signing files and bundles, and taking signatures out again.
#include "platform/codesign/Signer.hpp"

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/codesign/AtomicFile.hpp"
#include "platform/codesign/CodeImages.hpp"
#include "platform/codesign/Entitlements.hpp"
#include "platform/codesign/FolderWalk.hpp"
#include "platform/codesign/ImageSigner.hpp"
#include "platform/codesign/MachOEditor.hpp"
#include "platform/codesign/NestedCode.hpp"
#include "platform/codesign/ResourceRules.hpp"
#include "platform/codesign/ResourceSealer.hpp"
#include "platform/codesign/Verifier.hpp"

namespace ns::codesign {

namespace {

constexpr std::uint64_t kMaximumSignableSize = std::uint64_t{4} << 30;
constexpr std::uint64_t kMaximumEntitlementsSize = 1u << 20;
constexpr const char* kSubcomponent = "\nIn subcomponent: ";

struct EntitlementBlobs {
    Bytes blob;
    std::optional<Bytes> derBlob;
};

Result<EntitlementBlobs> readEntitlements(const std::string& path) {
    const auto bytes = readWholeFile(path, kMaximumEntitlementsSize);
    const Plist parsed = bytes ? parsePlist(*bytes) : nullptr;
    if (!isDictionary(parsed.get())) {
        return fail("cannot read entitlement data from " + path);
    }
    // XML is kept as written, since the blob's text is what readers print back.
    const bool isXml = textOf(*bytes).find("<?xml") != std::string_view::npos ||
                       textOf(*bytes).find("<plist") != std::string_view::npos;
    EntitlementBlobs entitlements;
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

// A failure of nested code, naming the innermost code at fault.
Failure inSubcomponent(const Failure& failure, const std::string& path) {
    if (failure.reason.find(kSubcomponent) != std::string::npos) {
        return failure;
    }
    return fail(failure.reason + kSubcomponent + path);
}

// The code of one executable file: every slice of a Mach-O file, whose
// signatures live inside it, or a file of another kind, whose signature
// lives in its extended attributes (or in its bundle's signature folder,
// when it is the bundle's and the attributes cannot hold it).
class ExecutableFile {
public:
    static Result<ExecutableFile> open(const std::string& path, const std::string& bundleSignatureFolder = {}) {
        auto file = BinaryFile::open(path);
        if (!file) {
            return file.failure();
        }
        if (file->size() > kMaximumSignableSize) {
            return fail("the file is too large to sign");
        }
        auto images = CodeImages::of(path, bundleSignatureFolder, std::move(*file));
        if (!images) {
            return fail("main executable failed strict validation: " + images.reason());
        }
        return ExecutableFile(path, std::move(*images));
    }

    bool isMachO() const { return images_.format() != CodeFormat::Generic; }

    Result<bool> isSigned() const {
        if (!isMachO()) {
            return images_.detachedSignature().present();
        }
        bool signedSlice = false;
        for (std::size_t index = 0; index < images_.count(); ++index) {
            const auto image = readMachOImage(*images_.file(), images_.slice(index));
            if (!image) {
                return fail("main executable failed strict validation: " + image.reason());
            }
            signedSlice = signedSlice || image->codeSignature.has_value();
        }
        return signedSlice;
    }

    std::string description() const { return images_.description(); }

    Result<void> sign(const ImageSigningInputs& inputs) const {
        if (!isMachO()) {
            auto components = signDetached(images_.file(), inputs);
            if (!components) {
                return components.failure();
            }
            return images_.detachedSignature().write(*components);
        }
        return rewriteSlices([&inputs](Bytes slice) { return signImage(std::move(slice), inputs); });
    }

    Result<void> removeSignature() const {
        if (!isMachO()) {
            if (!images_.detachedSignature().present()) {
                return fail("code object is not signed at all");
            }
            return images_.detachedSignature().remove();
        }
        return rewriteSlices([](Bytes slice) -> Result<Bytes> {
            const auto parsed = parseMachOImage(slice, slice.size());
            if (!parsed) {
                return parsed.failure();
            }
            if (!parsed->codeSignature) {
                return slice;  // already unsigned
            }
            if (auto removed = ::ns::codesign::removeSignature(slice, *parsed); !removed) {
                return removed.failure();
            }
            return slice;
        });
    }

private:
    ExecutableFile(std::string path, CodeImages images) : path_(std::move(path)), images_(std::move(images)) {}

    // Writes the file anew with each slice changed, one slice in memory at a
    // time; a universal file's slices keep their alignment and order.
    Result<void> rewriteSlices(const std::function<Result<Bytes>(Bytes)>& change) const {
        auto writer = AtomicFileWriter::create(path_, permissionsOf(path_, 0755));
        if (!writer) {
            return writer.failure();
        }
        const bool universal = images_.format() == CodeFormat::MachOUniversal;
        const bool wide = images_.wideHeader();
        const std::size_t entrySize = wide ? fat::kArch64Size : fat::kArch32Size;
        Bytes header;
        appendBigEndian32(header, wide ? fat::kMagic64 : fat::kMagic32);
        appendBigEndian32(header, static_cast<std::uint32_t>(images_.count()));
        std::uint64_t offset = universal ? fat::kHeaderSize + images_.count() * entrySize : 0;
        for (std::size_t index = 0; index < images_.count(); ++index) {
            const Slice& slice = images_.slice(index);
            auto original = images_.file()->read(slice.offset, slice.size);
            if (!original) {
                return original.failure();
            }
            auto changed = change(std::move(*original));
            if (!changed) {
                return changed.failure();
            }
            offset = universal ? alignUp(offset, slice.alignment) : 0;
            if (!wide && offset + changed->size() > UINT32_MAX) {
                return fail("the signed file is too large for a 32-bit universal header");
            }
            if (auto written = writer->writeAt(offset, *changed); !written) {
                return written;
            }
            appendBigEndian32(header, slice.cpuType);
            appendBigEndian32(header, slice.cpuSubtype);
            if (wide) {
                appendBigEndian64(header, offset);
                appendBigEndian64(header, changed->size());
                appendBigEndian32(header, slice.alignment);
                appendBigEndian32(header, 0);
            } else {
                appendBigEndian32(header, static_cast<std::uint32_t>(offset));
                appendBigEndian32(header, static_cast<std::uint32_t>(changed->size()));
                appendBigEndian32(header, slice.alignment);
            }
            offset += changed->size();
        }
        if (universal) {
            if (auto written = writer->writeAt(0, header); !written) {
                return written;
            }
        }
        return writer->commit();
    }

    std::string path_;
    CodeImages images_;
};

Result<ImageSigningInputs> commonInputs(const SigningOptions& options) {
    ImageSigningInputs inputs;
    inputs.hashTypes = options.hashTypes;
    inputs.flags = options.flags;
    inputs.identity = options.identity;
    if (options.requirements.empty()) {
        inputs.requirements = emptyRequirementSet();
    } else {
        std::vector<std::pair<std::uint32_t, Bytes>> encoded;
        for (const auto& [type, expression] : options.requirements) {
            encoded.emplace_back(type, encodeRequirement(expression));
        }
        inputs.requirements = requirementSetOf(encoded);
    }
    if (options.entitlementsPath) {
        auto entitlements = readEntitlements(*options.entitlementsPath);
        if (!entitlements) {
            return entitlements.failure();
        }
        inputs.entitlementsBlob = std::move(entitlements->blob);
        inputs.derEntitlementsBlob = std::move(entitlements->derBlob);
    }
    return inputs;
}

// The code at path; fails, in the tool's words, when there is none or it is not a bundle after all.
Result<CodeLocation> locatedCode(const std::string& path) {
    CodeLocation location = locateCode(path);
    switch (location.problem) {
        case LocationProblem::NoSuchFile: return fail(std::string(verdictMessage(Verdict::NoSuchFile)));
        case LocationProblem::BundleFormatUnrecognized:
            return fail(std::string(verdictMessage(Verdict::BundleFormatUnrecognized)));
        case LocationProblem::None: break;
    }
    return location;
}

// The inputs of a signature once it is clear the code may be signed: it is
// not signed yet, or replacing its signature was asked for.
Result<ImageSigningInputs> inputsReplacing(const Result<bool>& signedBefore, const SigningOptions& options) {
    if (!signedBefore) {
        return signedBefore.failure();
    }
    if (*signedBefore && !options.force) {
        return fail("is already signed");
    }
    return commonInputs(options);
}

Result<SigningReport> signAt(const std::string& path, const SigningOptions& options, unsigned depth);

// Signs the nested code of a bundle before the bundle itself: bundles in the
// places nested code goes, each from the inside out, and Mach-O files there.
Result<void> signNestedCode(const BundleLayout& bundle, const SigningOptions& options, unsigned depth) {
    SigningOptions nestedOptions = options;
    nestedOptions.identifier.reset();  // nested code keeps its own identifier
    const ResourceRules rules = ResourceRules::standardRules();
    const std::set<std::string> excluded = {bundle.executableRelativePath, "_CodeSignature", "CodeResources"};
    Result<void> outcome;
    const auto signNested = [&](const std::string& path) {
        if (auto signedNested = signAt(path, nestedOptions, depth + 1); !signedNested) {
            outcome = inSubcomponent(signedNested.failure(), path);
        }
    };
    auto walked = walkFolder(bundle.contentFolder, [&](const FolderEntry& entry) {
        const ResourceRule* rule = rules.match(entry.relativePath);
        if (!outcome || excluded.count(entry.relativePath) != 0) {
            return false;
        }
        const bool nestedPlace = rule != nullptr && rule->nested && !rule->omit;
        if (entry.kind == EntryKind::Folder) {
            if (nestedPlace && isNestedBundle(entry.path)) {
                signNested(entry.path);
                return false;
            }
            return true;
        }
        if (entry.kind == EntryKind::File && nestedPlace) {
            const auto executable = ExecutableFile::open(entry.path);
            if (executable && executable->isMachO()) {
                signNested(entry.path);
            }
        }
        return false;
    });
    if (!walked) {
        return walked;
    }
    return outcome;
}

Result<SigningReport> signBundle(const BundleLayout& bundle, const SigningOptions& options, unsigned depth) {
    if (options.deep) {
        if (auto nested = signNestedCode(bundle, options, depth); !nested) {
            return nested.failure();
        }
    }
    std::optional<ExecutableFile> executable;
    Result<bool> signedBefore = DetachedSignature::inFolder(bundle.signatureFolder).present();
    if (bundle.hasCode()) {
        auto opened = ExecutableFile::open(bundle.executablePath, bundle.signatureFolder);
        if (!opened) {
            return opened.failure();
        }
        executable = std::move(*opened);
        signedBefore = executable->isSigned();
    }
    auto inputs = inputsReplacing(signedBefore, options);
    if (!inputs) {
        return inputs.failure();
    }
    const std::set<std::string> excluded = {bundle.executableRelativePath, "_CodeSignature", "CodeResources"};
    const auto seal = sealResources(bundle.contentFolder, excluded);
    if (!seal) {
        return seal.failure();
    }
    std::error_code error;
    std::filesystem::create_directories(bundle.signatureFolder, error);
    if (error) {
        return fail("cannot make " + bundle.signatureFolder + ": " + error.message());
    }
    if (auto written = replaceFile(bundle.codeResourcesPath, viewOf(*seal), 0644); !written) {
        return written.failure();
    }
    const std::string fallbackName =
        std::filesystem::path(bundle.hasCode() ? bundle.executablePath : bundle.root).stem().string();
    inputs->identifier = options.identifier.value_or(
        stringValue(dictionaryItem(bundle.infoPlist.get(), "CFBundleIdentifier")).value_or(fallbackName));
    inputs->infoPlist = bundle.infoPlistBytes;
    inputs->codeResources = Bytes(seal->begin(), seal->end());
    const std::string kind = bundle.isApplication() ? "app bundle" : "bundle";
    if (executable) {
        if (auto done = executable->sign(*inputs); !done) {
            return done.failure();
        }
        return SigningReport{*signedBefore, kind + " with " + executable->description(), inputs->identifier};
    }
    auto components = signDetached(nullptr, *inputs);
    if (!components) {
        return components.failure();
    }
    if (auto written = DetachedSignature::inFolder(bundle.signatureFolder).write(*components); !written) {
        return written.failure();
    }
    return SigningReport{*signedBefore, kind, inputs->identifier};
}

Result<SigningReport> signFile(const std::string& path, const SigningOptions& options) {
    auto executable = ExecutableFile::open(path);
    if (!executable) {
        return executable.failure();
    }
    const auto signedBefore = executable->isSigned();
    auto inputs = inputsReplacing(signedBefore, options);
    if (!inputs) {
        return inputs.failure();
    }
    inputs->identifier = options.identifier.value_or(std::filesystem::path(path).filename().string());
    if (auto done = executable->sign(*inputs); !done) {
        return done.failure();
    }
    return SigningReport{*signedBefore, executable->description(), inputs->identifier};
}

Result<SigningReport> signAt(const std::string& path, const SigningOptions& options, unsigned depth) {
    if (depth > verification::kMaximumNesting) {
        return fail("nested code is nested too deeply to be signed (more than " +
                    std::to_string(verification::kMaximumNesting) + " levels)");
    }
    const auto location = locatedCode(path);
    if (!location) {
        return location.failure();
    }
    return location->bundle ? signBundle(*location->bundle, options, depth) : signFile(path, options);
}

}  // namespace

Result<SigningReport> signCode(const std::string& path, const SigningOptions& options) {
    return signAt(path, options, 0);
}

Result<void> removeCodeSignature(const std::string& path) {
    const auto located = locatedCode(path);
    if (!located) {
        return located.failure();
    }
    const CodeLocation& location = *located;
    if (!location.bundle || location.bundle->hasCode()) {
        auto executable =
            ExecutableFile::open(location.executablePath, location.bundle ? location.bundle->signatureFolder : "");
        if (!executable) {
            return executable.failure();
        }
        const auto signedBefore = executable->isSigned();
        if (!signedBefore || !*signedBefore) {
            return signedBefore ? fail(std::string(verdictMessage(Verdict::NotSigned))) : signedBefore.failure();
        }
        if (auto removed = executable->removeSignature(); !removed) {
            return removed;
        }
    }
    if (!location.bundle) {
        return {};
    }
    const BundleLayout& bundle = *location.bundle;
    const DetachedSignature detached = DetachedSignature::inFolder(bundle.signatureFolder);
    if (!bundle.hasCode()) {
        if (!detached.present()) {
            return fail(std::string(verdictMessage(Verdict::NotSigned)));
        }
        if (auto removed = detached.remove(); !removed) {
            return removed;
        }
    }
    std::error_code error;
    std::filesystem::remove(bundle.codeResourcesPath, error);
    if (error) {
        return fail("cannot remove " + bundle.codeResourcesPath + ": " + error.message());
    }
    std::filesystem::remove(bundle.signatureFolder, error);  // only when nothing else is in it
    return {};
}

}  // namespace ns::codesign
