// libFuzzer entry for the parsers of outside input: the slice table, a
// slice's Mach-O header and load commands, the super blob with its code
// directories, requirements and entitlements, the resource seal and the
// requirement language. The input is treated as a whole file, as a
// signature area, as a seal and as requirement text.
#include <cstddef>
#include <cstdint>

#include "platform/codesign/CodeDirectory.hpp"
#include "platform/codesign/Entitlements.hpp"
#include "platform/codesign/MachO.hpp"
#include "platform/codesign/Requirement.hpp"
#include "platform/codesign/RequirementParser.hpp"
#include "platform/codesign/ResourceSeal.hpp"
#include "platform/codesign/SuperBlob.hpp"
#include "platform/codesign/UniversalBinary.hpp"

using namespace ns::codesign;

namespace {

void parseSignatureArea(ByteView area) {
    const auto blobs = parseSuperBlob(area);
    if (!blobs) {
        return;
    }
    for (const BlobEntry* entry : blobs->codeDirectories()) {
        if (const auto directory = parseCodeDirectory(entry->bytes)) {
            for (std::uint32_t index = 1; index <= directory->specialSlotCount; ++index) {
                isEmptySlot(directory->specialSlot(index));
            }
            directory->codeSlots();
            directory->expectedCodeSlotCount();
        }
    }
    if (const BlobEntry* requirements = blobs->find(slot::kRequirements)) {
        if (const auto entries = readRequirementSet(requirements->bytes)) {
            for (const auto& entry : *entries) {
                if (const auto decoded = decodeRequirement(entry.blob)) {
                    requirementText(decoded->expression);
                }
            }
        }
    }
    if (const BlobEntry* der = blobs->find(slot::kDerEntitlements)) {
        if (const auto payload = entitlementsPayload(der->bytes, blob::kDerEntitlements)) {
            (void)entitlementsFromDer(*payload);
        }
    }
    if (const BlobEntry* xml = blobs->find(slot::kEntitlements)) {
        if (const auto payload = entitlementsPayload(xml->bytes, blob::kEntitlements)) {
            parsePlist(*payload);
        }
    }
}

void parseFile(ByteView file) {
    const auto table = readSliceTable(file, file.size());
    if (!table) {
        return;
    }
    for (const auto& slice : table->slices) {
        const ByteView bytes = file.subspan(slice.offset, slice.size);
        const auto image = parseMachOImage(bytes, bytes.size());
        if (image && image->codeSignature) {
            parseSignatureArea(bytes.subspan(image->codeSignature->dataOffset, image->codeSignature->dataSize));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    parseFile(input);
    parseSignatureArea(input);
    (void)readResourceSeal(input);
    (void)parseRequirement(textOf(input));
    return 0;
}
