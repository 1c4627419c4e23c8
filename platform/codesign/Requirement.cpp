// Decoding, encoding and printing binary code requirements.
#include "platform/codesign/Requirement.hpp"

#include <algorithm>

#include "platform/codesign/SuperBlob.hpp"

namespace ns::codesign {

namespace {

constexpr std::uint32_t kOperationMask = 0x00ffffff;
constexpr std::uint32_t kSkippableFlag = 0x40000000;
constexpr std::size_t kRequirementHeaderSize = 12;  // magic, length, kind

class ExpressionDecoder {
public:
    explicit ExpressionDecoder(ByteView bytes) : reader_(bytes) {}

    std::optional<RequirementExpression> expression(std::size_t depth) {
        if (depth > requirement::kMaximumDepth || ++nodes_ > requirement::kMaximumNodes) {
            return std::nullopt;
        }
        const auto raw = u32();
        if (!raw) {
            return std::nullopt;
        }
        RequirementExpression node;
        node.op = static_cast<RequirementOp>(*raw & kOperationMask);
        if (!operands(node, depth)) {
            if ((*raw & kSkippableFlag) != 0 && !isKnown(*raw & kOperationMask)) {
                node = RequirementExpression{};
                node.op = RequirementOp::SkippedUnknown;
                return data() ? std::optional(node) : std::nullopt;
            }
            return std::nullopt;
        }
        return node;
    }

    bool atEnd() const { return position_ == reader_.size(); }

private:
    static bool isKnown(std::uint32_t op) { return op <= static_cast<std::uint32_t>(RequirementOp::LegacyDeveloperId); }

    bool operands(RequirementExpression& node, std::size_t depth) {
        switch (node.op) {
            case RequirementOp::False:
            case RequirementOp::True:
            case RequirementOp::AppleAnchor:
            case RequirementOp::AppleGenericAnchor:
            case RequirementOp::TrustedCertificates:
            case RequirementOp::Notarized:
            case RequirementOp::LegacyDeveloperId: return true;
            case RequirementOp::Identifier:
            case RequirementOp::NamedAnchor:
            case RequirementOp::NamedCode: return text(node.key);
            case RequirementOp::CodeDirectoryHash: return bytes(node.data);
            case RequirementOp::AnchorHash: return slot(node) && bytes(node.data);
            case RequirementOp::InfoKeyValue: return text(node.key) && text(node.value);
            case RequirementOp::And:
            case RequirementOp::Or: return child(node, depth) && child(node, depth);
            case RequirementOp::Not: return child(node, depth);
            case RequirementOp::InfoKeyField:
            case RequirementOp::EntitlementField: return text(node.key) && match(node.match);
            case RequirementOp::CertificateField: return slot(node) && text(node.key) && match(node.match);
            case RequirementOp::CertificateGeneric:
            case RequirementOp::CertificatePolicy:
            case RequirementOp::CertificateFieldDate: return slot(node) && bytes(node.data) && match(node.match);
            case RequirementOp::TrustedCertificate: return slot(node);
            case RequirementOp::Platform: return number(node.number);
            case RequirementOp::SkippedUnknown: break;
        }
        return false;
    }

    bool child(RequirementExpression& node, std::size_t depth) {
        auto operand = expression(depth + 1);
        if (!operand) {
            return false;
        }
        node.operands.push_back(std::move(*operand));
        return true;
    }

    bool slot(RequirementExpression& node) { return number(node.certificateSlot); }

    bool number(std::int32_t& into) {
        const auto value = u32();
        into = value ? static_cast<std::int32_t>(*value) : 0;
        return value.has_value();
    }

    bool match(Match& into) {
        const auto op = u32();
        if (!op || *op > static_cast<std::uint32_t>(MatchOp::Absent)) {
            return false;
        }
        into.op = static_cast<MatchOp>(*op);
        switch (into.op) {
            case MatchOp::Exists:
            case MatchOp::Absent: return true;
            case MatchOp::On:
            case MatchOp::Before:
            case MatchOp::After:
            case MatchOp::OnOrBefore:
            case MatchOp::OnOrAfter: {
                const auto time = reader_.u64(position_);
                position_ += 8;
                into.timestamp = time ? static_cast<std::int64_t>(*time) : 0;
                return time.has_value();
            }
            default: return text(into.value);
        }
    }

    std::optional<ByteView> data() {
        const auto length = u32();
        const auto content = length ? reader_.sub(position_, *length) : std::nullopt;
        if (!content) {
            return std::nullopt;
        }
        position_ += (*length + 3) & ~std::uint64_t{3};  // data is padded to four bytes
        if (position_ > reader_.size()) {
            return std::nullopt;
        }
        return content;
    }

    bool bytes(Bytes& into) {
        const auto content = data();
        if (content) {
            into.assign(content->begin(), content->end());
        }
        return content.has_value();
    }

    bool text(std::string& into) {
        const auto content = data();
        if (content) {
            into = std::string(textOf(*content));
        }
        return content.has_value();
    }

    std::optional<std::uint32_t> u32() {
        const auto value = reader_.u32(position_);
        position_ += 4;
        return value;
    }

    ByteReader reader_;
    std::uint64_t position_ = 0;
    std::size_t nodes_ = 0;
};

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char character : text) {
        if (character == '"' || character == '\\') {
            out.push_back('\\');
        }
        out.push_back(character);
    }
    return out + "\"";
}

// A value as the requirement language writes it: bare when it is a plain
// word of letters and digits, quoted otherwise.
std::string valueText(std::string_view text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char character) {
        return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
               (character >= '0' && character <= '9');
    });
    return plain ? std::string(text) : quoted(text);
}

std::string slotText(std::int32_t slot) {
    if (slot == 0) return "leaf";
    if (slot == -1) return "root";
    return std::to_string(slot);
}

std::string matchText(const Match& match) {
    switch (match.op) {
        case MatchOp::Exists: return " /* exists */";
        case MatchOp::Absent: return " absent";
        case MatchOp::Equal: return " = " + valueText(match.value);
        case MatchOp::Contains: return " ~ " + valueText(match.value);
        case MatchOp::BeginsWith: return " = " + quoted(match.value + "*");
        case MatchOp::EndsWith: return " = " + quoted("*" + match.value);
        case MatchOp::LessThan: return " < " + valueText(match.value);
        case MatchOp::GreaterThan: return " > " + valueText(match.value);
        case MatchOp::LessEqual: return " <= " + valueText(match.value);
        case MatchOp::GreaterEqual: return " >= " + valueText(match.value);
        case MatchOp::On: return " = timestamp " + std::to_string(match.timestamp);
        case MatchOp::Before: return " < timestamp " + std::to_string(match.timestamp);
        case MatchOp::After: return " > timestamp " + std::to_string(match.timestamp);
        case MatchOp::OnOrBefore: return " <= timestamp " + std::to_string(match.timestamp);
        case MatchOp::OnOrAfter: return " >= timestamp " + std::to_string(match.timestamp);
    }
    return "";
}

std::string operandText(const RequirementExpression& operand, RequirementOp parent) {
    const bool needsParentheses = (operand.op == RequirementOp::Or && parent != RequirementOp::Or) ||
                                  (operand.op == RequirementOp::And && parent == RequirementOp::Not);
    const std::string text = requirementText(operand);
    return needsParentheses ? "(" + text + ")" : text;
}

std::string certificateText(const RequirementExpression& node, std::string_view fieldPrefix) {
    return "certificate " + slotText(node.certificateSlot) + "[" + std::string(fieldPrefix) +
           objectIdentifierText(node.data) + "]" + matchText(node.match);
}

void appendData(Bytes& out, ByteView data) {
    appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    append(out, data);
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
}

void appendMatch(Bytes& out, const Match& match) {
    appendBigEndian32(out, static_cast<std::uint32_t>(match.op));
    if (match.op != MatchOp::Exists && match.op != MatchOp::Absent) {
        appendData(out, viewOf(match.value));
    }
}

void appendExpression(Bytes& out, const RequirementExpression& node) {
    appendBigEndian32(out, static_cast<std::uint32_t>(node.op));
    switch (node.op) {
        case RequirementOp::Identifier:
        case RequirementOp::NamedAnchor:
        case RequirementOp::NamedCode: appendData(out, viewOf(node.key)); break;
        case RequirementOp::CodeDirectoryHash: appendData(out, node.data); break;
        case RequirementOp::AnchorHash:
            appendBigEndian32(out, static_cast<std::uint32_t>(node.certificateSlot));
            appendData(out, node.data);
            break;
        case RequirementOp::InfoKeyValue:
            appendData(out, viewOf(node.key));
            appendData(out, viewOf(node.value));
            break;
        case RequirementOp::And:
        case RequirementOp::Or:
        case RequirementOp::Not:
            for (const auto& operand : node.operands) {
                appendExpression(out, operand);
            }
            break;
        case RequirementOp::InfoKeyField:
        case RequirementOp::EntitlementField:
            appendData(out, viewOf(node.key));
            appendMatch(out, node.match);
            break;
        case RequirementOp::CertificateField:
            appendBigEndian32(out, static_cast<std::uint32_t>(node.certificateSlot));
            appendData(out, viewOf(node.key));
            appendMatch(out, node.match);
            break;
        case RequirementOp::CertificateGeneric:
        case RequirementOp::CertificatePolicy:
            appendBigEndian32(out, static_cast<std::uint32_t>(node.certificateSlot));
            appendData(out, node.data);
            appendMatch(out, node.match);
            break;
        case RequirementOp::TrustedCertificate:
            appendBigEndian32(out, static_cast<std::uint32_t>(node.certificateSlot));
            break;
        case RequirementOp::Platform: appendBigEndian32(out, static_cast<std::uint32_t>(node.number)); break;
        default: break;
    }
}

}  // namespace

Result<Requirement> decodeRequirement(ByteView blobBytes) {
    const auto whole = readBlob(blobBytes, blob::kRequirement);
    if (!whole) {
        return whole.failure();
    }
    if (whole->size() < kRequirementHeaderSize) {
        return fail("a requirement is cut short");
    }
    Requirement result;
    result.kind = *ByteReader(*whole).u32(8);
    if (result.kind != requirement::kKindExpression) {
        return fail("a requirement of an unknown kind");
    }
    ExpressionDecoder decoder(whole->subspan(kRequirementHeaderSize));
    auto expression = decoder.expression(0);
    if (!expression) {
        return fail("a requirement's expression is malformed or too large");
    }
    result.expression = std::move(*expression);
    return result;
}

Result<std::vector<RequirementSetEntry>> readRequirementSet(ByteView requirementSet) {
    const auto whole = readBlob(requirementSet, blob::kRequirementSet);
    if (!whole) {
        return whole.failure();
    }
    const ByteReader reader(*whole);
    const auto count = reader.u32(8);
    if (!count || *count > (whole->size() - std::min<std::size_t>(whole->size(), 12)) / 8) {
        return fail("the requirement set's index does not fit in it");
    }
    std::vector<RequirementSetEntry> entries;
    for (std::uint32_t index = 0; index < *count; ++index) {
        const auto type = reader.u32(12 + index * 8);
        const auto offset = reader.u32(16 + index * 8);
        const auto rest =
            offset ? reader.sub(*offset, whole->size() - std::min<std::size_t>(*offset, whole->size())) : std::nullopt;
        if (!type || !rest) {
            return fail("the requirement set's index points outside it");
        }
        const auto requirementBlob = readBlob(*rest, blob::kRequirement);
        if (!requirementBlob) {
            return requirementBlob.failure();
        }
        entries.push_back({*type, *requirementBlob});
    }
    return entries;
}

std::optional<ByteView> requirementOfType(const std::vector<RequirementSetEntry>& entries, std::uint32_t type) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [type](const RequirementSetEntry& entry) { return entry.type == type; });
    return found == entries.end() ? std::nullopt : std::optional(found->blob);
}

std::string requirementTypeName(std::uint32_t type) {
    switch (type) {
        case requirement::kTypeHost: return "host";
        case requirement::kTypeGuest: return "guest";
        case requirement::kTypeDesignated: return "designated";
        case requirement::kTypeLibrary: return "library";
        case requirement::kTypePlugin: return "plugin";
        default: return std::to_string(type);
    }
}

std::string objectIdentifierText(ByteView derContent) {
    if (derContent.empty()) {
        return "";
    }
    std::string text = std::to_string(std::min(derContent[0] / 40, 2)) + "." +
                       std::to_string(derContent[0] - 40 * std::min(derContent[0] / 40, 2));
    std::uint64_t arc = 0;
    for (std::size_t index = 1; index < derContent.size(); ++index) {
        if (arc > (UINT64_MAX >> 7)) {
            return text + ".?";  // an arc too large to print: never a real identifier
        }
        arc = (arc << 7) | (derContent[index] & 0x7f);
        if ((derContent[index] & 0x80) == 0) {
            text += "." + std::to_string(arc);
            arc = 0;
        }
    }
    return text;
}

std::string requirementText(const RequirementExpression& node) {
    switch (node.op) {
        case RequirementOp::False: return "never";
        case RequirementOp::True: return "always";
        case RequirementOp::Identifier: return "identifier " + valueText(node.key);
        case RequirementOp::AppleAnchor: return "anchor apple";
        case RequirementOp::AppleGenericAnchor: return "anchor apple generic";
        case RequirementOp::AnchorHash:
            return "certificate " + slotText(node.certificateSlot) + " = H\"" + hexString(node.data) + "\"";
        case RequirementOp::InfoKeyValue: return "info[" + node.key + "] = " + valueText(node.value);
        case RequirementOp::And:
        case RequirementOp::Or: {
            const char* joiner = node.op == RequirementOp::And ? " and " : " or ";
            return operandText(node.operands[0], node.op) + joiner + operandText(node.operands[1], node.op);
        }
        case RequirementOp::Not: return "! " + operandText(node.operands[0], node.op);
        case RequirementOp::CodeDirectoryHash: return "cdhash H\"" + hexString(node.data) + "\"";
        case RequirementOp::InfoKeyField: return "info [" + node.key + "]" + matchText(node.match);
        case RequirementOp::EntitlementField: return "entitlement [" + quoted(node.key) + "]" + matchText(node.match);
        case RequirementOp::CertificateField:
            return "certificate " + slotText(node.certificateSlot) + "[" + node.key + "]" + matchText(node.match);
        case RequirementOp::CertificateGeneric: return certificateText(node, "field.");
        case RequirementOp::CertificatePolicy: return certificateText(node, "policy.");
        case RequirementOp::CertificateFieldDate: return certificateText(node, "timestamp.");
        case RequirementOp::TrustedCertificate: return "certificate " + slotText(node.certificateSlot) + " trusted";
        case RequirementOp::TrustedCertificates: return "anchor trusted";
        case RequirementOp::NamedAnchor: return "anchor apple " + node.key;
        case RequirementOp::NamedCode: return "(" + node.key + ")";
        case RequirementOp::Platform: return "platform = " + std::to_string(node.number);
        case RequirementOp::Notarized: return "notarized";
        case RequirementOp::LegacyDeveloperId: return "legacy";
        case RequirementOp::SkippedUnknown: return "/* unknown operation */ never";
    }
    return "never";
}

Bytes emptyRequirementSet() { return makeBlob(blob::kRequirementSet, Bytes{0, 0, 0, 0}); }

Bytes encodeRequirement(const RequirementExpression& expression) {
    Bytes payload;
    appendBigEndian32(payload, requirement::kKindExpression);
    appendExpression(payload, expression);
    return makeBlob(blob::kRequirement, payload);
}

Bytes requirementSetOf(const std::vector<std::pair<std::uint32_t, Bytes>>& requirements) {
    Bytes payload;
    appendBigEndian32(payload, static_cast<std::uint32_t>(requirements.size()));
    std::size_t offset = 12 + requirements.size() * 8;  // the requirements follow the index
    for (const auto& [type, requirementBlob] : requirements) {
        appendBigEndian32(payload, type);
        appendBigEndian32(payload, static_cast<std::uint32_t>(offset));
        offset += requirementBlob.size();
    }
    for (const auto& [type, requirementBlob] : requirements) {
        append(payload, requirementBlob);
    }
    return makeBlob(blob::kRequirementSet, payload);
}

}  // namespace ns::codesign
