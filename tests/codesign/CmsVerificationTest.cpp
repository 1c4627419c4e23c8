// Signatures with a certificate chain: the CMS signature, the chain to the
// anchor, the signing time certificates are judged at, and designated
// requirements of the Developer ID kind. The hierarchy is made at test time
// and trusted in place of Apple's root.
#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "TestPki.hpp"
#include "platform/codesign/SignedImage.hpp"
#include "platform/codesign/Signer.hpp"
#include "platform/codesign/Verifier.hpp"

using namespace ns::codesign;
using fixtures::TemporaryFolder;
using fixtures::TestPki;

namespace {

// Takes the encoded contents of an object identifier, without the tag and length bytes that
// precede them in a certificate. Nothing here converts dotted notation, so callers pass bytes
// already encoded.
Bytes oid(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }

// identifier "<id>" and anchor apple generic and certificate 1[field.…6.2.6]
// and certificate leaf[field.…6.1.13] and certificate leaf[subject.OU] = team
RequirementExpression developerIdRequirement(const std::string& identifier, const std::string& team) {
    auto node = [](RequirementOp op) {
        RequirementExpression expression;
        expression.op = op;
        return expression;
    };
    // And joins two operands, so five conditions are nested to the right: identifier and (anchor
    // and (intermediate and (leaf and unit))).
    auto both = [&](RequirementExpression left, RequirementExpression right) {
        RequirementExpression expression = node(RequirementOp::And);
        expression.operands = {std::move(left), std::move(right)};
        return expression;
    };
    RequirementExpression ident = node(RequirementOp::Identifier);
    ident.key = identifier;
    RequirementExpression intermediate = node(RequirementOp::CertificateGeneric);
    // Slot 1 is the certificate that issued the leaf. The two leaf conditions below set no slot
    // and rely on the default.
    intermediate.certificateSlot = 1;
    intermediate.data = oid({0x2a, 0x86, 0x48, 0x86, 0xf7, 0x63, 0x64, 0x06, 0x02, 0x06});
    RequirementExpression leaf = node(RequirementOp::CertificateGeneric);
    leaf.data = oid({0x2a, 0x86, 0x48, 0x86, 0xf7, 0x63, 0x64, 0x06, 0x01, 0x0d});
    RequirementExpression unit = node(RequirementOp::CertificateField);
    unit.key = "subject.OU";
    unit.match = {MatchOp::Equal, team, 0};
    return both(ident, both(node(RequirementOp::AppleGenericAnchor), both(intermediate, both(leaf, unit))));
}

// Keeps the path together with options that trust the test hierarchy. Verifying the path without
// these options falls back on the real trust policy.
struct SignedTool {
    std::string path;
    VerificationOptions options;
};

SignedTool signTool(const TemporaryFolder& folder, const TestPki& pki, const SigningIdentity& identity,
                    std::optional<RequirementExpression> requirement = std::nullopt,
                    std::vector<HashType> hashTypes = {HashType::Sha256}) {
    // The name is fixed, so a second call with the same folder overwrites the first tool, and both
    // results then point at the newer file.
    SignedTool tool{folder / "tool", {}};
    fixtures::writeTinyExecutable(tool.path);
    SigningOptions options;
    options.identity = &identity;
    options.identifier = "com.example.tool";
    // With no requirement given, the field keeps its default and the choice is left to the signer.
    if (requirement) {
        options.requirements = {{requirement::kTypeDesignated, std::move(*requirement)}};
    }
    options.hashTypes = std::move(hashTypes);
    options.flags = directory::kFlagRuntime;
    const auto outcome = signCode(tool.path, options);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one. A failed signing is therefore recorded and the test goes on.
    EXPECT_TRUE(outcome.ok()) << fixtures::reasonOf(outcome);
    tool.options.policy = pki.policy();
    return tool;
}

}  // namespace

TEST(CmsSignature, ADeveloperIdStyleSignatureVerifies) {
    TemporaryFolder folder;
    const TestPki pki;
    const auto identity = pki.identity();
    const auto tool = signTool(folder, pki, identity, developerIdRequirement("com.example.tool", pki.team()));
    const auto result = verifyCode(tool.path, tool.options);
    EXPECT_EQ(result.verdict, Verdict::Valid) << result.reason;

    // The same code fails a requirement naming another team, and the real
    // trust policy does not know this hierarchy's root.
    const auto otherTeam = signTool(folder, pki, identity, developerIdRequirement("com.example.tool", "OTHERTEAM1"));
    EXPECT_EQ(verifyCode(otherTeam.path, otherTeam.options).verdict, Verdict::RequirementNotSatisfied);
    // Both results share one path, so this reads the tool that names the other team. The verdict
    // is still about trust, which shows that the chain is judged before the requirement.
    EXPECT_EQ(verifyCode(tool.path).verdict, Verdict::CertificateNotTrusted);
}

TEST(CmsSignature, TamperingWithTheSignatureOrItsDirectoryIsCaught) {
    TemporaryFolder folder;
    const TestPki pki;
    const auto identity = pki.identity();
    const auto tool = signTool(folder, pki, identity);
    const auto file = BinaryFile::open(tool.path);
    const auto reading = readSignedImage(*file, readSlices(*file)->slices.front());
    const auto signatureArea = reading.signedImage->machO->codeSignature->dataOffset;
    // The entries are views into the signature area held by reading, so reading must stay alive as
    // long as they are used.
    const BlobEntry* cms = reading.signedImage->blobs.find(slot::kSignature);
    const BlobEntry* directory = reading.signedImage->blobs.find(slot::kCodeDirectory);
    // Turns a place in memory into a place in the file: the start of the signature area plus the
    // distance of the blob from it. With the area at 8192 and a blob 100 bytes in, the result is
    // 8292. This holds for a thin file, where the slice begins at 0.
    const auto offsetOf = [&](const BlobEntry* entry) {
        return static_cast<std::int64_t>(signatureArea +
                                         (entry->bytes.data() - reading.signedImage->signatureArea.data()));
    };
    // The signature value sits near the end of the CMS blob; the identifier inside the directory.
    const std::int64_t signatureByte = offsetOf(cms) + static_cast<std::int64_t>(cms->bytes.size()) - 10;
    const std::int64_t identifierByte = offsetOf(directory) + 90;
    for (const std::int64_t where : {signatureByte, identifierByte}) {
        // Each change is made to a fresh copy, so the second verdict cannot come from the first
        // change. One change spoils the signature value, the other the directory that the
        // signature covers.
        TemporaryFolder copyFolder;
        const std::string copy = copyFolder / "tool";
        fixtures::writeBytes(copy, fixtures::readBytes(tool.path));
        fixtures::changeByte(copy, where);
        EXPECT_EQ(verifyCode(copy, tool.options).verdict, Verdict::InvalidSignature) << where;
    }
}

TEST(CmsSignature, AlternateCodeDirectoriesMustBeVouchedFor) {
    TemporaryFolder folder;
    const TestPki pki;
    const auto identity = pki.identity();
    // The order matters: the first type fills the main slot and the second becomes the alternate.
    // SHA-256 is therefore the directory changed below.
    const auto tool = signTool(folder, pki, identity, std::nullopt, {HashType::Sha1, HashType::Sha256});
    // Shows that two directories are accepted as signed, so the later failure can only come from
    // the one changed byte.
    EXPECT_EQ(verifyCode(tool.path, tool.options).verdict, Verdict::Valid);
    // Change the alternate (SHA-256) directory's identifier: its hash is no
    // longer the one the signed attributes name.
    const auto file = BinaryFile::open(tool.path);
    const auto reading = readSignedImage(*file, readSlices(*file)->slices.front());
    const BlobEntry* alternate = reading.signedImage->blobs.find(slot::kFirstAlternateCodeDirectory);
    const auto at = reading.signedImage->machO->codeSignature->dataOffset +
                    static_cast<std::uint64_t>(alternate->bytes.data() - reading.signedImage->signatureArea.data()) +
                    90;
    fixtures::changeByte(tool.path, static_cast<std::int64_t>(at));
    // The main directory and the CMS blob are untouched, so this fails only if the verifier also
    // compares the alternate directory with the signed attributes.
    EXPECT_EQ(verifyCode(tool.path, tool.options).verdict, Verdict::InvalidSignature);
}

TEST(CmsSignature, CertificatesAreJudgedAtTheSigningTime) {
    // A leaf valid from 2012 to 2017, like an old Developer ID certificate.
    const TestPki pki({TestPki::at(2012, 3, 1), TestPki::at(2017, 3, 1)});
    // No signingTime means that the tool is signed as of now, and no timestamp means that no stamp
    // is requested.
    struct Case {
        const char* name;
        std::optional<std::time_t> signingTime;
        std::optional<std::time_t> timestamp;
        Verdict verdict;
    };
    // A stamp outranks the claimed signing time. Stamped in 2014 but claiming 2020, the leaf
    // counts as valid; stamped in 2019 but claiming 2014, it counts as expired. Without a stamp
    // the claim decides, so 2010 falls before the leaf's start in 2012.
    const Case cases[] = {
        {"stamped while the certificate was valid", TestPki::at(2014, 1, 1), TestPki::at(2014, 1, 1), Verdict::Valid},
        {"stamped while valid, claiming a later signing time", TestPki::at(2020, 1, 1), TestPki::at(2014, 1, 1),
         Verdict::Valid},
        {"stamped after the certificate expired", TestPki::at(2014, 1, 1), TestPki::at(2019, 1, 1),
         Verdict::CertificateExpired},
        {"not stamped, signing time while valid", TestPki::at(2014, 1, 1), std::nullopt, Verdict::Valid},
        {"not stamped, signed now", std::nullopt, std::nullopt, Verdict::CertificateExpired},
        {"not stamped, signed before the certificate existed", TestPki::at(2010, 1, 1), std::nullopt,
         Verdict::CertificateNotYetValid},
    };
    for (const auto& each : cases) {
        TemporaryFolder folder;
        auto identity = pki.identity(each.signingTime);
        // Must come before signTool, which signs with the identity as it stands at that moment.
        if (each.timestamp) {
            pki.stampAt(identity, *each.timestamp);
        }
        const auto tool = signTool(folder, pki, identity);
        const auto result = verifyCode(tool.path, tool.options);
        EXPECT_EQ(result.verdict, each.verdict) << each.name << ": " << result.reason;
    }
}

TEST(CmsSignature, ATimestampOverOtherDataIsIgnored) {
    const TestPki pki({TestPki::at(2012, 3, 1), TestPki::at(2017, 3, 1)});
    TemporaryFolder folder;
    auto identity = pki.identity();  // signed now, after the leaf expired
    pki.stampAt(identity, TestPki::at(2014, 1, 1));
    // A copy of the stamping function, taken before it is replaced and captured by value. A
    // wrapper that called identity.timestamp itself would end up calling itself without end.
    const auto stampValue = identity.timestamp;
    // The token imprints other bytes than our signature value, so it vouches for nothing here.
    identity.timestamp = [stampValue](ByteView) { return stampValue(viewOf("some other signature")); };
    const auto tool = signTool(folder, pki, identity);
    // The signature is not rejected as invalid; the stamp simply does not count, and the current
    // time decides. Had the 2014 stamp been accepted, the verdict would be Valid.
    EXPECT_EQ(verifyCode(tool.path, tool.options).verdict, Verdict::CertificateExpired);
}
