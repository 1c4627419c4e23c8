// Reading what "codesign -d" shows.
#include "platform/codesign/Display.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/codesign/CmsSignature.hpp"
#include "platform/codesign/DesignatedRequirement.hpp"
#include "platform/codesign/Entitlements.hpp"
#include "platform/codesign/ImageCheck.hpp"
#include "platform/codesign/ResourceSeal.hpp"

namespace ns::codesign {

namespace {

DisplayedCode problem(Verdict verdict, std::string reason, std::string executable = {}, std::string architecture = {}) {
    DisplayedCode shown;
    shown.problem = verdict;
    shown.reason = std::move(reason);
    shown.executable = std::move(executable);
    shown.architecture = std::move(architecture);
    return shown;
}

std::string hexNumber(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%jx", static_cast<std::uintmax_t>(value));
    return text;
}

std::string flagNames(std::uint32_t flags) {
    const std::pair<std::uint32_t, const char*> known[] = {
        {0x1, "host"},
        {directory::kFlagAdhoc, "adhoc"},
        {0x100, "hard"},
        {0x200, "kill"},
        {0x400, "expires"},
        {0x800, "restrict"},
        {0x1000, "enforcement"},
        {0x2000, "library-validation"},
        {directory::kFlagRuntime, "runtime"},
        {directory::kFlagLinkerSigned, "linker-signed"},
    };
    std::string names;
    for (const auto& [flag, name] : known) {
        if ((flags & flag) != 0) {
            names += (names.empty() ? "" : ",") + std::string(name);
        }
    }
    return "0x" + hexNumber(flags) + (names.empty() ? "(none)" : "(" + names + ")");
}

std::string hashTypeName(HashType type) {
    switch (type) {
        case HashType::Sha1: return "sha1";
        case HashType::Sha256: return "sha256";
        case HashType::Sha256Truncated: return "sha256-truncated";
        case HashType::Sha384: return "sha384";
        case HashType::None: break;
    }
    return "none";
}

// "Jan 10, 2023 at 11:30:38 AM", in local time, as the platform prints dates.
std::string dateText(std::time_t time) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    localtime_r(&time, &parts);
    const int hour = parts.tm_hour % 12 == 0 ? 12 : parts.tm_hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%s %d, %d at %d:%02d:%02d %s", kMonths[parts.tm_mon], parts.tm_mday,
                  parts.tm_year + 1900, hour, parts.tm_min, parts.tm_sec, parts.tm_hour < 12 ? "AM" : "PM");
    return text;
}

std::string versionText(std::uint32_t packed) {
    return std::to_string(packed >> 16) + "." + std::to_string((packed >> 8) & 0xff) + "." +
           std::to_string(packed & 0xff);
}

// Builds the description of one image.
class ImageDescriber {
public:
    ImageDescriber(const CodeLocation& location, const CodeImages& images, const SignedImage& image,
                   const DisplayOptions& options, std::string format)
        : location_(location), images_(images), image_(image), options_(options), format_(std::move(format)) {}

    DisplayedImage describe() {
        shown_.architecture = image_.architecture();
        if (options_.verbosity >= 1) {
            summarize();
        }
        if (options_.requirements) {
            requirementLines();
        }
        if (options_.entitlements) {
            entitlements();
        }
        return std::move(shown_);
    }

private:
    void line(int verbosity, std::string text) {
        if (verbosity <= options_.verbosity) {
            shown_.lines.push_back({verbosity, std::move(text)});
        }
    }

    void summarize() {
        const CodeDirectory& primary = image_.directories.front();
        const CodeDirectory& strongest = image_.strongestDirectory();
        line(1, "Identifier=" + primary.identifier);
        line(1, "Format=" + format_);
        line(1, "CodeDirectory v=" + hexNumber(primary.version) + " size=" + std::to_string(primary.bytes.size()) +
                    " flags=" + flagNames(primary.flags) + " hashes=" + std::to_string(primary.codeSlotCount) + "+" +
                    std::to_string(primary.specialSlotCount) + " location=embedded");
        if (primary.platform != 0) {
            line(1, "Platform identifier=" + std::to_string(primary.platform));
        }
        if (options_.verbosity >= 3) {
            hashes(strongest);
        }
        signature();
        infoPlist(strongest);
        line(1, "TeamIdentifier=" + (primary.teamIdentifier.empty() ? std::string("not set") : primary.teamIdentifier));
        if (strongest.runtimeVersion != 0) {
            line(1, "Runtime Version=" + versionText(strongest.runtimeVersion));
        }
        sealedResources(strongest);
        internalRequirements();
    }

    void hashes(const CodeDirectory& strongest) {
        line(3, "Hash type=" + hashTypeName(strongest.hashType) + " size=" + std::to_string(strongest.hashSize));
        std::string choices;
        for (const auto& directory : image_.directories) {
            const std::string name = hashTypeName(directory.hashType);
            line(3, "CandidateCDHash " + name + "=" + hexString(directory.truncatedHash()));
            line(3, "CandidateCDHashFull " + name + "=" + hexString(directory.hash()));
            choices += (choices.empty() ? "" : ",") + name;
        }
        line(3, "Hash choices=" + choices);
        line(4, strongest.pageSizeLog2 == 0 ? std::string("Page size=none")
                                            : "Page size=" + std::to_string(strongest.pageSize()));
        line(3, "CDHash=" + hexString(strongest.truncatedHash()));
    }

    void signature() {
        const auto wrapper = image_.blob(slot::kSignature);
        const ByteView cms =
            wrapper && wrapper->size() > blob::kHeaderSize ? wrapper->subspan(blob::kHeaderSize) : ByteView{};
        if (cms.empty()) {
            line(1, "Signature=adhoc");
            return;
        }
        line(1, "Signature size=" + std::to_string(cms.size()));
        const CmsDescription description = describeCmsSignature(cms, options_.policy);
        for (const auto& certificate : description.certificates) {
            line(2, "Authority=" + certificate.commonName());
        }
        if (description.timestamp) {
            line(1, "Timestamp=" + dateText(*description.timestamp));
        } else if (description.signingTime) {
            line(1, "Signed Time=" + dateText(*description.signingTime));
        }
    }

    void infoPlist(const CodeDirectory& strongest) {
        const ByteView slot = strongest.specialSlot(slot::kInfoPlist);
        Plist embedded;
        plist_t plist = nullptr;
        if (location_.bundle) {
            plist = location_.bundle->infoPlist.get();
        } else if (images_.file() != nullptr) {
            if (const auto bytes = embeddedInfoPlist(*images_.file(), image_)) {
                embedded = parsePlist(*bytes);
                plist = embedded.get();
            }
        }
        if (slot.empty() || isEmptySlot(slot) || !isDictionary(plist)) {
            line(1, "Info.plist=not bound");
            return;
        }
        line(1, "Info.plist entries=" + std::to_string(plist_dict_get_size(plist)));
    }

    void sealedResources(const CodeDirectory& strongest) {
        const ByteView slot = strongest.specialSlot(slot::kResourceDirectory);
        const auto bytes = location_.bundle && !slot.empty() && !isEmptySlot(slot)
                               ? readWholeFile(location_.bundle->codeResourcesPath, seal::kMaximumBytes)
                               : Result<Bytes>(fail("not sealed"));
        const auto seal = bytes ? readResourceSeal(*bytes) : Result<ResourceSeal>(bytes.failure());
        if (!seal) {
            line(1, "Sealed Resources=none");
            return;
        }
        line(1, "Sealed Resources version=" + std::string(seal->legacy ? "1" : "2") + " rules=" +
                    std::to_string(seal->rules.count()) + " files=" + std::to_string(seal->resources.size()));
    }

    void internalRequirements() {
        const auto blob = image_.blob(slot::kRequirements);
        const auto entries = blob ? readRequirementSet(*blob) : Result<std::vector<RequirementSetEntry>>(fail(""));
        if (!entries) {
            line(1, "Internal requirements=none");
            return;
        }
        line(1, "Internal requirements count=" + std::to_string(entries->size()) +
                    " size=" + std::to_string(blob->size()));
    }

    // Each requirement of the set as "type => text", and the designated
    // requirement implied when the set holds none.
    void requirementLines() {
        if (const auto blob = image_.blob(slot::kRequirements)) {
            shown_.requirementsBlob = Bytes(blob->begin(), blob->end());
            for (const auto& entry : readRequirementSet(*blob).valueOr({})) {
                const auto decoded = decodeRequirement(entry.blob);
                shown_.requirementLines.push_back(
                    requirementTypeName(entry.type) + " => " +
                    (decoded ? requirementText(decoded->expression) : "/* malformed requirement */ never"));
            }
        }
        const auto designated = designatedRequirementOf(image_);
        if (designated && designated->implicit) {
            shown_.requirementLines.push_back("# designated => " + requirementText(designated->expression));
        }
    }

    void entitlements() {
        if (const auto xmlBlob = image_.blob(slot::kEntitlements)) {
            if (const auto text = entitlementsPayload(*xmlBlob, blob::kEntitlements)) {
                shown_.entitlementsXml = std::string(textOf(*text));
                shown_.entitlementsBlob = Bytes(xmlBlob->begin(), xmlBlob->end());
            }
            return;
        }
        if (const auto derBlob = image_.blob(slot::kDerEntitlements)) {
            const auto der = entitlementsPayload(*derBlob, blob::kDerEntitlements);
            const auto converted = der ? entitlementsFromDer(*der) : Result<Plist>(der.failure());
            if (converted) {
                shown_.entitlementsXml = plistToXml(converted->get());
                shown_.entitlementsBlob = makeEntitlementsBlob(*shown_.entitlementsXml);
            }
        }
    }

    const CodeLocation& location_;
    const CodeImages& images_;
    const SignedImage& image_;
    const DisplayOptions& options_;
    std::string format_;
    DisplayedImage shown_;
};

Verdict verdictFor(ImageProblem imageProblem) {
    switch (imageProblem) {
        case ImageProblem::Malformed: return Verdict::StrictValidationFailed;
        case ImageProblem::NotSigned: return Verdict::NotSigned;
        case ImageProblem::InvalidSignature:
        case ImageProblem::None: break;
    }
    return Verdict::InvalidSignature;
}

std::vector<std::size_t> shownImages(const CodeImages& images, const DisplayOptions& options) {
    const bool machO = images.format() == CodeFormat::MachOThin || images.format() == CodeFormat::MachOUniversal;
    if (!machO) {
        return {0};
    }
    std::vector<std::size_t> shown;
    for (std::size_t index = 0; index < images.count(); ++index) {
        if (options.allArchitectures || (options.architecture && options.architecture->matches(images.slice(index)))) {
            shown.push_back(index);
        }
    }
    if (!options.allArchitectures && !options.architecture) {
        shown.push_back(images.nativeIndex());
    }
    if (options.architecture && shown.size() > 1) {
        shown.resize(1);
    }
    return shown;
}

}  // namespace

DisplayedCode displayCode(const std::string& path, const DisplayOptions& options) {
    const CodeLocation location = locateCode(path);
    if (location.problem == LocationProblem::NoSuchFile) {
        return problem(Verdict::NoSuchFile, location.reason);
    }
    if (location.problem == LocationProblem::BundleFormatUnrecognized) {
        return problem(Verdict::BundleFormatUnrecognized, location.reason);
    }
    const std::string executable = absolutePath(location.executablePath.empty() ? path : location.executablePath);
    std::optional<BinaryFile> file;
    if (!location.executablePath.empty()) {
        auto opened = BinaryFile::open(location.executablePath);
        if (!opened) {
            return problem(Verdict::NotSigned, opened.reason(), executable);
        }
        file = std::move(*opened);
    }
    const auto images = CodeImages::of(location, std::move(file));
    if (!images) {
        return problem(Verdict::StrictValidationFailed, images.reason(), executable);
    }
    const auto selected = shownImages(*images, options);
    if (selected.empty()) {
        return problem(Verdict::NoSuchArchitecture, "no slice of the architecture asked for", executable);
    }
    DisplayedCode shown;
    shown.executable = executable;
    const std::string format = formatDescription(location.bundle, *images);
    for (const std::size_t index : selected) {
        auto reading = images->read(index);
        if (reading.problem != ImageProblem::None) {
            const bool universal = images->format() == CodeFormat::MachOUniversal;
            return problem(verdictFor(reading.problem), reading.reason, executable,
                           universal ? images->architecture(index) : "");
        }
        shown.images.push_back(ImageDescriber(location, *images, *reading.signedImage, options, format).describe());
    }
    return shown;
}

}  // namespace ns::codesign
