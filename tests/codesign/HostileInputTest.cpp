// Hostile and damaged signed files: every answer is a verdict, never a crash
// or a hang, whichever byte is cut off or changed.
#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "TestPki.hpp"
#include "platform/codesign/Display.hpp"
#include "platform/codesign/SignedImage.hpp"
#include "platform/codesign/Signer.hpp"
#include "platform/codesign/TinyMachO.hpp"
#include "platform/codesign/Verifier.hpp"

using namespace ns::codesign;
using fixtures::TemporaryFolder;

namespace {

Bytes signedUniversal(const TemporaryFolder& folder, const SigningIdentity* identity = nullptr) {
    TinyMachOOptions options;
    const Bytes intel = buildTinyMachO(options);
    options.cpuType = macho::kCpuArm64;
    const std::string path = folder / "signed";
    fixtures::writeBytes(path, buildUniversalBinary({intel, buildTinyMachO(options)}));
    fixtures::writeFile(folder / "e.plist", fixtures::entitlementsPlist(true));
    SigningOptions signing;
    signing.entitlementsPath = folder / "e.plist";
    signing.identity = identity;
    EXPECT_TRUE(signCode(path, signing).ok());
    return fixtures::readBytes(path);
}

}  // namespace

TEST(HostileInput, TruncatedFilesGetAVerdict) {
    TemporaryFolder folder;
    const Bytes original = signedUniversal(folder);
    const std::string path = folder / "cut";
    for (std::size_t length = 0; length < original.size(); length += length < 64 ? 1 : 997) {
        fixtures::writeBytes(path, Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length)));
        const Verdict verdict = verifyCode(path).verdict;
        EXPECT_NE(verdict, Verdict::Valid) << length;
        displayCode(path);
    }
}

TEST(HostileInput, DamagedSignatureFieldsGetAVerdict) {
    // Signed with a chain, so that every byte of the code directory is sealed
    // by the CMS signature (ad-hoc code directories vouch only for themselves).
    TemporaryFolder folder;
    const fixtures::TestPki pki;
    const auto identity = pki.identity();
    const Bytes original = signedUniversal(folder, &identity);
    const std::string path = folder / "damaged";
    fixtures::writeBytes(path, original);
    VerificationOptions options;
    options.policy = pki.policy();
    ASSERT_EQ(verifyCode(path, options).verdict, Verdict::Valid);
    const auto file = BinaryFile::open(path);
    const auto slice = readSlices(*file)->slices.front();
    const auto reading = readSignedImage(*file, slice);
    ASSERT_EQ(reading.problem, ImageProblem::None);
    const std::uint64_t signatureStart = slice.offset + reading.signedImage->machO->codeSignature->dataOffset;
    const auto directoryEnd =
        static_cast<std::uint64_t>(reading.signedImage->blobs.find(slot::kCodeDirectory)->bytes.data() +
                                   reading.signedImage->blobs.find(slot::kCodeDirectory)->bytes.size() -
                                   reading.signedImage->signatureArea.data());
    // Every byte of the super blob header, its index and the code directory,
    // set to values that make lengths and offsets lie. (The super blob's own
    // length may grow into the room reserved after it: that seals nothing.)
    for (std::uint64_t at = signatureStart; at < signatureStart + directoryEnd; ++at) {
        if (at >= signatureStart + 4 && at < signatureStart + 8) {
            continue;
        }
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xff}, std::uint8_t{0x7f}}) {
            Bytes damaged = original;
            if (damaged[at] == value) {
                continue;
            }
            damaged[at] = value;
            fixtures::writeBytes(path, damaged);
            EXPECT_NE(verifyCode(path, options).verdict, Verdict::Valid) << at << " " << int{value};
        }
    }
}

TEST(HostileInput, DamagedHeadersGetAVerdict) {
    TemporaryFolder folder;
    const Bytes original = signedUniversal(folder);
    const std::string path = folder / "damaged";
    const auto table = readSliceTable(original, original.size());
    const std::uint64_t tableEnd = fat::kHeaderSize + table->slices.size() * fat::kArch32Size;
    // The universal header is sealed by nothing; damage to it must only never crash.
    for (std::uint64_t at = 0; at < tableEnd; ++at) {
        Bytes damaged = original;
        damaged[at] ^= 0xff;
        fixtures::writeBytes(path, damaged);
        verifyCode(path);
        displayCode(path);
    }
    // The slice's header and load commands lie in its first page, whose hash catches any change.
    const std::uint64_t start = table->slices.front().offset;
    for (std::uint64_t at = start; at < start + 0x300; ++at) {
        Bytes damaged = original;
        damaged[at] ^= 0xff;
        fixtures::writeBytes(path, damaged);
        EXPECT_NE(verifyCode(path).verdict, Verdict::Valid) << at;
    }
}
