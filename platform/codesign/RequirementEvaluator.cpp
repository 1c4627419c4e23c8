// Requirement evaluation.
#include "platform/codesign/RequirementEvaluator.hpp"

#include <algorithm>

namespace ns::codesign {

namespace {

const Certificate* certificateAt(const RequirementContext& context, std::int32_t slot) {
    if (context.chain == nullptr) {
        return nullptr;
    }
    const auto count = static_cast<std::int64_t>(context.chain->size());
    const std::int64_t index = slot >= 0 ? slot : count + slot;
    return index >= 0 && index < count ? &(*context.chain)[static_cast<std::size_t>(index)] : nullptr;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool valueMatches(std::string_view value, const Match& match) {
    switch (match.op) {
        case MatchOp::Exists: return true;
        case MatchOp::Equal: return value == match.value;
        case MatchOp::Contains: return value.find(match.value) != std::string_view::npos;
        case MatchOp::BeginsWith: return startsWith(value, match.value);
        case MatchOp::EndsWith: return endsWith(value, match.value);
        case MatchOp::LessThan: return compareNaturally(value, match.value) < 0;
        case MatchOp::GreaterThan: return compareNaturally(value, match.value) > 0;
        case MatchOp::LessEqual: return compareNaturally(value, match.value) <= 0;
        case MatchOp::GreaterEqual: return compareNaturally(value, match.value) >= 0;
        default: return false;  // date matches and absence are decided before values are compared
    }
}

bool anyValueMatches(const std::vector<std::string>& values, const Match& match) {
    if (match.op == MatchOp::Absent) {
        return values.empty();
    }
    return std::any_of(values.begin(), values.end(),
                       [&](const std::string& value) { return valueMatches(value, match); });
}

// The texts a property-list value offers to a match: a string itself, a
// boolean as "true" or "false", a number in decimal, each item of an array.
void collectTexts(plist_t node, std::vector<std::string>& into, int depth = 0) {
    if (node == nullptr || depth > 2) {
        return;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: into.emplace_back(*stringValue(node)); break;
        case PLIST_BOOLEAN: into.emplace_back(*boolValue(node) ? "true" : "false"); break;
        case PLIST_UINT: {
            std::uint64_t number = 0;
            plist_get_uint_val(node, &number);
            into.push_back(std::to_string(number));
            break;
        }
        case PLIST_ARRAY:
            for (std::uint32_t index = 0; index < plist_array_get_size(node); ++index) {
                collectTexts(plist_array_get_item(node, index), into, depth + 1);
            }
            break;
        default: into.emplace_back(); break;  // present, but no text to compare
    }
}

bool propertyMatches(plist_t dictionary, const std::string& key, const Match& match) {
    plist_t value = dictionaryItem(dictionary, key);
    if (match.op == MatchOp::Exists || match.op == MatchOp::Absent) {
        return (value != nullptr) == (match.op == MatchOp::Exists);
    }
    std::vector<std::string> texts;
    collectTexts(value, texts);
    return anyValueMatches(texts, match);
}

bool certificateFieldMatches(const Certificate* certificate, const std::string& field, const Match& match) {
    if (certificate == nullptr) {
        return false;
    }
    if (startsWith(field, "subject.")) {
        return anyValueMatches(certificate->subjectValues(field.substr(8)), match);
    }
    if (startsWith(field, "issuer.")) {
        return anyValueMatches(certificate->issuerValues(field.substr(7)), match);
    }
    if (field == "email") {
        return anyValueMatches(certificate->subjectValues("E"), match);
    }
    return false;
}

// Extensions and policies are matched for presence only; their values have no
// text form a requirement could compare.
bool presenceMatches(bool present, const Match& match) {
    if (match.op == MatchOp::Exists) return present;
    if (match.op == MatchOp::Absent) return !present;
    return false;
}

bool anchoredAtApple(const RequirementContext& context) { return context.chain != nullptr && !context.chain->empty(); }

bool hashMatches(const RequirementContext& context, ByteView wanted) {
    return std::any_of(context.codeDirectoryHashes.begin(), context.codeDirectoryHashes.end(), [&](const Bytes& hash) {
        return wanted.size() <= hash.size() && !wanted.empty() &&
               std::equal(wanted.begin(), wanted.end(), hash.begin());
    });
}

}  // namespace

int compareNaturally(std::string_view left, std::string_view right) {
    std::size_t i = 0;
    std::size_t j = 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            const std::size_t leftStart = i;
            const std::size_t rightStart = j;
            while (i < left.size() && isDigit(left[i])) ++i;
            while (j < right.size() && isDigit(right[j])) ++j;
            auto a = left.substr(leftStart, i - leftStart);
            auto b = right.substr(rightStart, j - rightStart);
            a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
            b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
            if (a.size() != b.size()) {
                return a.size() < b.size() ? -1 : 1;
            }
            if (const int order = a.compare(b); order != 0) {
                return order < 0 ? -1 : 1;
            }
            continue;
        }
        if (left[i] != right[j]) {
            return static_cast<unsigned char>(left[i]) < static_cast<unsigned char>(right[j]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i == left.size() && j == right.size()) {
        return 0;
    }
    return i == left.size() ? -1 : 1;
}

bool satisfies(const RequirementExpression& node, const RequirementContext& context) {
    switch (node.op) {
        case RequirementOp::True: return true;
        case RequirementOp::And: return satisfies(node.operands[0], context) && satisfies(node.operands[1], context);
        case RequirementOp::Or: return satisfies(node.operands[0], context) || satisfies(node.operands[1], context);
        case RequirementOp::Not: return !satisfies(node.operands[0], context);
        case RequirementOp::Identifier: return context.identifier == node.key;
        case RequirementOp::CodeDirectoryHash: return hashMatches(context, node.data);
        case RequirementOp::AppleGenericAnchor: return anchoredAtApple(context);
        case RequirementOp::AppleAnchor: {
            const Certificate* leaf = certificateAt(context, 0);
            const auto organisations = leaf ? leaf->subjectValues("O") : std::vector<std::string>{};
            return anchoredAtApple(context) &&
                   std::find(organisations.begin(), organisations.end(), "Apple Inc.") != organisations.end();
        }
        case RequirementOp::AnchorHash: {
            const Certificate* certificate = certificateAt(context, node.certificateSlot);
            return certificate != nullptr && certificate->sha1Fingerprint() == node.data;
        }
        case RequirementOp::InfoKeyValue: return stringValue(dictionaryItem(context.infoPlist, node.key)) == node.value;
        case RequirementOp::InfoKeyField: return propertyMatches(context.infoPlist, node.key, node.match);
        case RequirementOp::EntitlementField: return propertyMatches(context.entitlements, node.key, node.match);
        case RequirementOp::CertificateField:
            return certificateFieldMatches(certificateAt(context, node.certificateSlot), node.key, node.match);
        case RequirementOp::CertificateGeneric: {
            const Certificate* certificate = certificateAt(context, node.certificateSlot);
            return certificate != nullptr &&
                   presenceMatches(certificate->hasExtension(objectIdentifierText(node.data)), node.match);
        }
        case RequirementOp::CertificatePolicy: {
            const Certificate* certificate = certificateAt(context, node.certificateSlot);
            return certificate != nullptr &&
                   presenceMatches(certificate->hasPolicy(objectIdentifierText(node.data)), node.match);
        }
        case RequirementOp::Platform: return context.platform == node.number;
        case RequirementOp::False:
        case RequirementOp::TrustedCertificate:
        case RequirementOp::TrustedCertificates:
        case RequirementOp::NamedAnchor:
        case RequirementOp::NamedCode:
        case RequirementOp::Notarized:
        case RequirementOp::CertificateFieldDate:
        case RequirementOp::LegacyDeveloperId:
        case RequirementOp::SkippedUnknown: return false;
    }
    return false;
}

}  // namespace ns::codesign
