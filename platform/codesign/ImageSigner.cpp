// Building the signature of one image and placing it.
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

// What a signature covers: the code's pages up to the limit, and for a
// Mach-O image the extent of its executable segment.
struct SignedCode {
    PageSource pages;
    std::uint64_t codeLimit = 0;
    std::uint64_t executableSegmentBase = 0;
    std::uint64_t executableSegmentLimit = 0;
    std::uint64_t executableSegmentFlags = 0;
};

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

// Every blob of the signature in slot order: the code directories, the
// requirements and entitlements, and the CMS signature.
Result<SignatureComponents> signatureBlobs(const ImageSigningInputs& inputs, const SignedCode& code) {
    SignatureComponents directories;
    std::vector<SignedDirectory> signedDirectories;
    for (std::size_t index = 0; index < inputs.hashTypes.size(); ++index) {
        const HashType type = inputs.hashTypes[index];
        auto pages = hashPages(code.pages, PageLayout{0, code.codeLimit, kPageSize, type});
        if (!pages) {
            return fail("the code pages could not be hashed: " + pages.reason());
        }
        CodeDirectoryContents contents;
        contents.identifier = inputs.identifier;
        contents.flags = inputs.flags | (inputs.identity ? 0 : directory::kFlagAdhoc);
        contents.hashType = type;
        contents.codeLimit = code.codeLimit;
        contents.specialSlots = specialSlots(inputs, type);
        for (std::size_t at = 0; at < pages->size(); at += digestLength(type)) {
            contents.codeSlots.emplace_back(pages->begin() + static_cast<std::ptrdiff_t>(at),
                                            pages->begin() + static_cast<std::ptrdiff_t>(at + digestLength(type)));
        }
        contents.executableSegmentBase = code.executableSegmentBase;
        contents.executableSegmentLimit = code.executableSegmentLimit;
        contents.executableSegmentFlags = code.executableSegmentFlags;
        Bytes built = buildCodeDirectory(contents);
        signedDirectories.push_back({type, Hasher::digest(type, built)});
        directories.emplace_back(index == 0
                                     ? slot::kCodeDirectory
                                     : slot::kFirstAlternateCodeDirectory + static_cast<std::uint32_t>(index) - 1,
                                 std::move(built));
    }
    Bytes cms;
    if (inputs.identity) {
        auto signature = signCodeDirectories(*inputs.identity, directories.front().second, signedDirectories);
        if (!signature) {
            return signature.failure();
        }
        cms = std::move(*signature);
    }
    SignatureComponents blobs;
    blobs.push_back(std::move(directories.front()));
    auto fixed = fixedBlobs(inputs);
    blobs.insert(blobs.end(), std::make_move_iterator(fixed.begin()), std::make_move_iterator(fixed.end()));
    blobs.insert(blobs.end(), std::make_move_iterator(directories.begin() + 1),
                 std::make_move_iterator(directories.end()));
    blobs.emplace_back(slot::kSignature, makeBlob(blob::kWrapper, cms));
    return blobs;
}

PageSource pagesOf(ByteView bytes) {
    return [bytes](std::uint64_t offset, std::span<std::uint8_t> into) -> Result<void> {
        if (!fitsWithin(offset, into.size(), bytes.size())) {
            return fail("a page lies past the end of the image");
        }
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return {};
    };
}

}  // namespace

Result<Bytes> signImage(Bytes image, const ImageSigningInputs& given) {
    const auto parsed = parseMachOImage(image, image.size());
    if (!parsed) {
        return fail("the Mach-O file is malformed: " + parsed.reason());
    }
    ImageSigningInputs inputs = given;
    if (!inputs.infoPlist) {
        inputs.infoPlist = embeddedInfoPlist(image, *parsed);
    }
    const std::uint64_t codeLimit = signatureOffsetFor(*parsed);
    const std::size_t reserved = reservedSize(inputs, codeLimit);
    if (auto prepared = prepareForSignature(image, *parsed, codeLimit, static_cast<std::uint32_t>(reserved));
        !prepared) {
        return prepared.failure();
    }
    const Segment* text = parsed->segment("__TEXT");
    SignedCode code;
    code.pages = pagesOf(image);
    code.codeLimit = codeLimit;
    code.executableSegmentBase = text ? text->fileOffset : 0;
    code.executableSegmentLimit = text ? text->fileSize : 0;
    code.executableSegmentFlags =
        parsed->fileType == macho::kFileTypeExecute ? directory::kExecutableSegmentMainBinary : 0;
    auto blobs = signatureBlobs(inputs, code);
    if (!blobs) {
        return blobs.failure();
    }
    const Bytes superBlob = buildSuperBlob(*blobs);
    if (superBlob.size() > reserved) {
        return fail("the signature outgrew the room reserved for it");
    }
    append(image, superBlob);
    image.resize(image.size() + reserved - superBlob.size(), 0);
    return image;
}

Result<SignatureComponents> signDetached(const BinaryFile* file, const ImageSigningInputs& inputs) {
    SignedCode code;
    if (file != nullptr) {
        code.codeLimit = file->size();
        code.pages = [file](std::uint64_t offset, std::span<std::uint8_t> into) { return file->readAt(offset, into); };
    }
    return signatureBlobs(inputs, code);
}

}  // namespace ns::codesign
