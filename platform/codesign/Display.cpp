// Reading what "codesign -d" shows.
#include "platform/codesign/Display.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/codesign/CodeLocation.hpp"
#include "platform/codesign/Entitlements.hpp"
#include "platform/codesign/SignedImage.hpp"

namespace ns::codesign {

namespace {

std::uint32_t nativeCpuType() {
#if defined(__aarch64__)
    return macho::kCpuArm64;
#else
    return macho::kCpuX86_64;
#endif
}

const Slice& preferredSlice(const SliceTable& table) {
    for (const auto& slice : table.slices) {
        if (slice.cpuType == nativeCpuType()) {
            return slice;
        }
    }
    return table.slices.front();
}

DisplayedCode problem(Verdict verdict, std::string executable = {}, std::string architecture = {}) {
    DisplayedCode shown;
    shown.problem = verdict;
    shown.executable = std::move(executable);
    shown.architecture = std::move(architecture);
    return shown;
}

void readEntitlements(const SignedImage& image, DisplayedCode& shown) {
    if (const auto xmlBlob = image.blob(slot::kEntitlements)) {
        if (const auto text = entitlementsPayload(*xmlBlob, blob::kEntitlements)) {
            shown.entitlementsXml = std::string(textOf(*text));
            shown.entitlementsBlob = Bytes(xmlBlob->begin(), xmlBlob->end());
        }
        return;
    }
    if (const auto derBlob = image.blob(slot::kDerEntitlements)) {
        const auto der = entitlementsPayload(*derBlob, blob::kDerEntitlements);
        const Plist entitlements = der ? entitlementsFromDer(*der) : nullptr;
        if (entitlements) {
            shown.entitlementsXml = plistToXml(entitlements.get());
            shown.entitlementsBlob = makeEntitlementsBlob(*shown.entitlementsXml);
        }
    }
}

std::string flagNames(std::uint32_t flags) {
    const std::pair<std::uint32_t, const char*> known[] = {{directory::kFlagAdhoc, "adhoc"},
                                                           {directory::kFlagRuntime, "runtime"},
                                                           {directory::kFlagLinkerSigned, "linker-signed"}};
    std::string names;
    for (const auto& [flag, name] : known) {
        if ((flags & flag) != 0) {
            names += (names.empty() ? "" : ",") + std::string(name);
        }
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", flags);
    return std::string(hex) + (names.empty() ? "(none)" : "(" + names + ")");
}

std::vector<std::string> summaryOf(const SignedImage& image, const SliceTable& table, bool bundle) {
    const CodeDirectory& directory = image.strongestDirectory();
    std::string architectures;
    for (const auto& slice : table.slices) {
        architectures += (architectures.empty() ? "" : " ") + architectureName(slice.cpuType, slice.cpuSubtype);
    }
    char version[16];
    std::snprintf(version, sizeof version, "%x", directory.version);
    const auto wrapper = image.blob(slot::kSignature);
    const std::size_t signatureSize = wrapper ? wrapper->size() - std::min(wrapper->size(), blob::kHeaderSize) : 0;
    return {
        "Identifier=" + directory.identifier,
        std::string("Format=") + (bundle ? "app bundle with " : "") +
            (table.kind == BinaryKind::Universal ? "Mach-O universal (" : "Mach-O thin (") + architectures + ")",
        std::string("CodeDirectory v=") + version + " size=" + std::to_string(directory.bytes.size()) +
            " flags=" + flagNames(directory.flags) + " hashes=" + std::to_string(directory.codeSlotCount) + "+" +
            std::to_string(directory.specialSlotCount) + " location=embedded",
        signatureSize == 0 ? "Signature=adhoc" : "Signature size=" + std::to_string(signatureSize),
        "TeamIdentifier=" + (directory.teamIdentifier.empty() ? std::string("not set") : directory.teamIdentifier),
    };
}

}  // namespace

DisplayedCode displayCode(const std::string& path) {
    const CodeLocation location = locateCode(path);
    if (location.problem == LocationProblem::NoSuchFile) {
        return problem(Verdict::NoSuchFile);
    }
    if (location.problem == LocationProblem::BundleFormatUnrecognized) {
        return problem(Verdict::BundleFormatUnrecognized);
    }
    const std::string executable = absolutePath(location.executablePath);
    const auto file = BinaryFile::open(location.executablePath);
    const auto table = file ? readSlices(*file) : std::nullopt;
    if (!table) {
        return problem(file ? Verdict::StrictValidationFailed : Verdict::NotSigned, executable);
    }
    if (table->kind == BinaryKind::NotMachO) {
        return problem(Verdict::NotSigned, executable);
    }
    const Slice& slice = preferredSlice(*table);
    const std::string architecture =
        table->kind == BinaryKind::Universal ? architectureName(slice.cpuType, slice.cpuSubtype) : "";
    auto reading = readSignedImage(*file, slice);
    switch (reading.problem) {
        case ImageProblem::Malformed: return problem(Verdict::StrictValidationFailed, executable, architecture);
        case ImageProblem::NotSigned: return problem(Verdict::NotSigned, executable, architecture);
        case ImageProblem::InvalidSignature: return problem(Verdict::InvalidSignature, executable, architecture);
        case ImageProblem::None: break;
    }
    DisplayedCode shown;
    shown.executable = executable;
    readEntitlements(*reading.signedImage, shown);
    shown.summary = summaryOf(*reading.signedImage, *table, location.bundle.has_value());
    return shown;
}

}  // namespace ns::codesign
