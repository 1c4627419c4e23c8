// Building and placing the signature of one image.
#include "platform/codesign/ImageSigner.hpp"

#include "platform/codesign/CodeDirectory.hpp"
#include "platform/codesign/MachO.hpp"
#include "platform/codesign/MachOEditor.hpp"
#include "platform/codesign/PageHasher.hpp"
#include "platform/codesign/SuperBlob.hpp"

namespace ns::codesign {

namespace {

constexpr std::uint64_t kPageSize = std::uint64_t{1} << directory::kDefaultPageSizeLog2;
constexpr std::size_t kSuperBlobOverhead = 12;
constexpr std::size_t kIndexEntrySize = 8;

// The special slots by number, each the digest of what it seals or zeros.
std::vector<Bytes> specialSlots(const ImageSigningInputs& inputs, HashType type) {
    const std::pair<std::uint32_t, const std::optional<Bytes>*> sealed[] = {
        {slot::kInfoPlist, &inputs.infoPlist},
        {slot::kResourceDirectory, &inputs.codeResources},
        {slot::kEntitlements, &inputs.entitlementsBlob},
        {slot::kDerEntitlements, &inputs.derEntitlementsBlob},
    };
    std::uint32_t count = slot::kRequirements;
    for (const auto& [index, content] : sealed) {
        if (content->has_value()) {
            count = std::max(count, index);
        }
    }
    std::vector<Bytes> slots(count, Bytes(digestLength(type), 0));
    slots[slot::kRequirements - 1] = Hasher::digest(type, inputs.requirements);
    for (const auto& [index, content] : sealed) {
        if (content->has_value()) {
            slots[index - 1] = Hasher::digest(type, **content);
        }
    }
    return slots;
}

std::vector<std::pair<std::uint32_t, Bytes>> fixedBlobs(const ImageSigningInputs& inputs) {
    std::vector<std::pair<std::uint32_t, Bytes>> blobs{{slot::kRequirements, inputs.requirements}};
    if (inputs.entitlementsBlob) {
        blobs.emplace_back(slot::kEntitlements, *inputs.entitlementsBlob);
    }
    if (inputs.derEntitlementsBlob) {
        blobs.emplace_back(slot::kDerEntitlements, *inputs.derEntitlementsBlob);
    }
    return blobs;
}

std::size_t reservedSize(const ImageSigningInputs& inputs, std::uint64_t codeLimit) {
    const auto blobs = fixedBlobs(inputs);
    std::size_t size = kSuperBlobOverhead + (blobs.size() + inputs.hashTypes.size() + 1) * kIndexEntrySize;
    for (const auto& [type, bytes] : blobs) {
        size += bytes.size();
    }
    const std::uint64_t pages = (codeLimit + kPageSize - 1) / kPageSize;
    for (const HashType type : inputs.hashTypes) {
        size += codeDirectorySize(inputs.identifier, type, specialSlots(inputs, type).size(), pages);
    }
    size += blob::kHeaderSize + (inputs.identity ? cmsSignatureReserve(*inputs.identity) : 0);
    return (size + 15) / 16 * 16;
}

// A bare executable's Info.plist lives in its __TEXT,__info_plist section.
std::optional<Bytes> embeddedInfoPlist(const Bytes& image, const MachOImage& parsed) {
    const Section* section = parsed.section("__TEXT", "__info_plist");
    if (section == nullptr || !fitsWithin(section->fileOffset, section->size, image.size())) {
        return std::nullopt;
    }
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(section->fileOffset);
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(section->size));
}

}  // namespace

std::optional<Bytes> signImage(Bytes image, const ImageSigningInputs& given, std::string& problem) {
    const auto parsed = parseMachOImage(image, image.size());
    if (!parsed) {
        problem = "the Mach-O file is malformed";
        return std::nullopt;
    }
    ImageSigningInputs inputs = given;
    if (!inputs.infoPlist) {
        inputs.infoPlist = embeddedInfoPlist(image, *parsed);
    }
    const std::uint64_t codeLimit = signatureOffsetFor(*parsed);
    const std::size_t reserved = reservedSize(inputs, codeLimit);
    if (!prepareForSignature(image, *parsed, codeLimit, static_cast<std::uint32_t>(reserved), problem)) {
        return std::nullopt;
    }
    const Segment* text = parsed->segment("__TEXT");
    std::vector<std::pair<std::uint32_t, Bytes>> blobs;
    std::vector<SignedDirectory> signedDirectories;
    for (std::size_t index = 0; index < inputs.hashTypes.size(); ++index) {
        const HashType type = inputs.hashTypes[index];
        const auto pages = hashPages(ByteView(image), PageLayout{0, codeLimit, kPageSize, type});
        if (!pages) {
            problem = "the code pages could not be hashed";
            return std::nullopt;
        }
        CodeDirectoryContents contents;
        contents.identifier = inputs.identifier;
        contents.flags = inputs.flags | (inputs.identity ? 0 : directory::kFlagAdhoc);
        contents.hashType = type;
        contents.codeLimit = codeLimit;
        contents.specialSlots = specialSlots(inputs, type);
        for (std::size_t at = 0; at < pages->size(); at += digestLength(type)) {
            contents.codeSlots.emplace_back(pages->begin() + static_cast<std::ptrdiff_t>(at),
                                            pages->begin() + static_cast<std::ptrdiff_t>(at + digestLength(type)));
        }
        contents.executableSegmentBase = text ? text->fileOffset : 0;
        contents.executableSegmentLimit = text ? text->fileSize : 0;
        contents.executableSegmentFlags =
            parsed->fileType == macho::kFileTypeExecute ? directory::kExecutableSegmentMainBinary : 0;
        Bytes built = buildCodeDirectory(contents);
        signedDirectories.push_back({type, Hasher::digest(type, built)});
        blobs.emplace_back(index == 0 ? slot::kCodeDirectory : slot::kFirstAlternateCodeDirectory + index - 1,
                           std::move(built));
    }
    Bytes cms;
    if (inputs.identity) {
        auto signature = signCodeDirectories(*inputs.identity, blobs.front().second, signedDirectories);
        if (!signature) {
            problem = "the identity could not sign";
            return std::nullopt;
        }
        cms = std::move(*signature);
    }
    auto fixed = fixedBlobs(inputs);
    blobs.insert(blobs.begin() + 1, fixed.begin(), fixed.end());
    blobs.emplace_back(slot::kSignature, makeBlob(blob::kWrapper, cms));
    const Bytes superBlob = buildSuperBlob(blobs);
    if (superBlob.size() > reserved) {
        problem = "the signature outgrew the room reserved for it";
        return std::nullopt;
    }
    append(image, superBlob);
    image.resize(image.size() + reserved - superBlob.size(), 0);
    return image;
}

}  // namespace ns::codesign
