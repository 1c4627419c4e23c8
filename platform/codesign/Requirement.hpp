// Code requirements in their binary form: the requirement set blob of a
// signature, one requirement's expression tree, and its text form as the
// requirement language writes it. Decoding bounds depth and size, so a
// hostile blob cannot recurse or allocate without limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

enum class RequirementOp : std::uint32_t {
    False = 0,
    True = 1,
    Identifier = 2,
    AppleAnchor = 3,
    AnchorHash = 4,
    InfoKeyValue = 5,
    And = 6,
    Or = 7,
    CodeDirectoryHash = 8,
    Not = 9,
    InfoKeyField = 10,
    CertificateField = 11,
    TrustedCertificate = 12,
    TrustedCertificates = 13,
    CertificateGeneric = 14,
    AppleGenericAnchor = 15,
    EntitlementField = 16,
    CertificatePolicy = 17,
    NamedAnchor = 18,
    NamedCode = 19,
    Platform = 20,
    Notarized = 21,
    CertificateFieldDate = 22,
    LegacyDeveloperId = 23,
    // An operation this decoder does not know that its encoder marked as
    // skippable: it evaluates to false.
    SkippedUnknown = 0xffffff,
};

enum class MatchOp : std::uint32_t {
    Exists = 0,
    Equal = 1,
    Contains = 2,
    BeginsWith = 3,
    EndsWith = 4,
    LessThan = 5,
    GreaterThan = 6,
    LessEqual = 7,
    GreaterEqual = 8,
    On = 9,
    Before = 10,
    After = 11,
    OnOrBefore = 12,
    OnOrAfter = 13,
    Absent = 14,
};

struct Match {
    MatchOp op = MatchOp::Exists;
    std::string value;           // string operand
    std::int64_t timestamp = 0;  // date operand, seconds from 2001-01-01
};

struct RequirementExpression {
    RequirementOp op = RequirementOp::False;
    std::vector<RequirementExpression> operands;  // And, Or, Not
    std::string key;                   // identifier, info or entitlement key, field name, anchor or code name
    Bytes data;                        // a hash, or an object identifier's DER content
    std::string value;                 // InfoKeyValue's value
    std::int32_t certificateSlot = 0;  // 0 leaf, 1.. up the chain, -1 the anchor, -2 below it ...
    std::int32_t number = 0;           // Platform
    Match match;
};

struct Requirement {
    std::uint32_t kind = 0;  // 1: an expression
    RequirementExpression expression;
};

namespace requirement {
inline constexpr std::uint32_t kKindExpression = 1;
inline constexpr std::uint32_t kTypeHost = 1;
inline constexpr std::uint32_t kTypeGuest = 2;
inline constexpr std::uint32_t kTypeDesignated = 3;
inline constexpr std::uint32_t kTypeLibrary = 4;
inline constexpr std::uint32_t kTypePlugin = 5;
inline constexpr std::size_t kMaximumDepth = 128;
inline constexpr std::size_t kMaximumNodes = 4096;
}  // namespace requirement

// One requirement of a requirement set: its type (3: designated) and its blob.
struct RequirementSetEntry {
    std::uint32_t type = 0;
    ByteView blob;
};

// A requirement blob (magic 0xfade0c00); fails when malformed.
Result<Requirement> decodeRequirement(ByteView blobBytes);
// The entries of a requirement set blob (magic 0xfade0c01), in its order;
// fails when the set or the header of any requirement in it is malformed.
Result<std::vector<RequirementSetEntry>> readRequirementSet(ByteView requirementSet);
// The first requirement of the given type; absent when the set has none.
std::optional<ByteView> requirementOfType(const std::vector<RequirementSetEntry>& entries, std::uint32_t type);
// "host", "guest", "designated", "library", "plugin", or the number.
std::string requirementTypeName(std::uint32_t type);

std::string requirementText(const RequirementExpression& expression);
std::string objectIdentifierText(ByteView derContent);

// Encoders for the signer: an empty requirement set, one requirement, and a
// requirement set of (type, requirement blob) entries.
Bytes emptyRequirementSet();
Bytes encodeRequirement(const RequirementExpression& expression);
Bytes requirementSetOf(const std::vector<std::pair<std::uint32_t, Bytes>>& requirements);

}  // namespace ns::codesign
