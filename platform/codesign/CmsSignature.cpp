// CMS signature checks with OpenSSL: the signature itself, its attributes,
// the timestamp token and the certificate chain.
#include "platform/codesign/CmsSignature.hpp"

#include <algorithm>
#include <memory>

#include <openssl/cms.h>
#include <openssl/objects.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/codesign/Crypto.hpp"
#include "platform/codesign/Der.hpp"
#include "platform/codesign/Plist.hpp"

namespace ns::codesign {

namespace {

constexpr const char* kCodeDirectoryHashesPlistOid = "1.2.840.113635.100.9.1";
constexpr const char* kCodeDirectoryHashesOid = "1.2.840.113635.100.9.2";
constexpr std::size_t kMaximumAttributePlistBytes = 1u << 20;
// Real signatures carry three or four certificates; many more would only make
// chain building search.
constexpr std::size_t kMaximumCertificates = 32;

struct OpenSslDeleter {
    void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
    void operator()(TS_TST_INFO* info) const { TS_TST_INFO_free(info); }
    void operator()(ASN1_OBJECT* object) const { ASN1_OBJECT_free(object); }
};
template <class T>
using Owned = std::unique_ptr<T, OpenSslDeleter>;

Owned<CMS_ContentInfo> decodeCms(ByteView der) {
    const unsigned char* cursor = der.data();
    Owned<CMS_ContentInfo> cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
    if (cms && OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        return nullptr;
    }
    return cms;
}

std::optional<std::time_t> timeOf(const ASN1_TIME* time) {
    std::tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
        return std::nullopt;
    }
    return timegm(&parts);
}

std::vector<Certificate> certificatesOf(CMS_ContentInfo* cms) {
    std::vector<Certificate> certificates;
    Owned<STACK_OF(X509)> stack(CMS_get1_certs(cms));
    for (int index = 0; stack && index < sk_X509_num(stack.get()); ++index) {
        certificates.push_back(Certificate::retaining(sk_X509_value(stack.get(), index)));
    }
    return certificates;
}

struct Signer {
    CMS_SignerInfo* info;
    Certificate certificate;
};

// Verifies the CMS signature bytes themselves (not the signer's chain) and
// answers the one signer and its certificate.
Result<Signer> verifySigner(CMS_ContentInfo* cms, BIO* detachedContent, BIO* output) {
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    if (signers == nullptr || sk_CMS_SignerInfo_num(signers) != 1) {
        return fail("the signature must have exactly one signer");
    }
    if (CMS_verify(cms, nullptr, nullptr, detachedContent, output, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        return fail("the signature does not match what it signs");
    }
    // CMS_get0_signers lends its certificates in a stack of its own: only the stack is ours.
    STACK_OF(X509)* signerCertificates = CMS_get0_signers(cms);
    X509* leaf = signerCertificates != nullptr && sk_X509_num(signerCertificates) == 1
                     ? sk_X509_value(signerCertificates, 0)
                     : nullptr;
    Result<Signer> result =
        leaf != nullptr ? Result<Signer>(Signer{sk_CMS_SignerInfo_value(signers, 0), Certificate::retaining(leaf)})
                        : Result<Signer>(fail("the signer's certificate is missing"));
    sk_X509_free(signerCertificates);
    return result;
}

const ASN1_TYPE* signedAttributeValue(CMS_SignerInfo* signer, const ASN1_OBJECT* type, int valueIndex) {
    const int index = CMS_signed_get_attr_by_OBJ(signer, type, -1);
    X509_ATTRIBUTE* attribute = index >= 0 ? CMS_signed_get_attr(signer, index) : nullptr;
    return attribute != nullptr ? X509_ATTRIBUTE_get0_type(attribute, valueIndex) : nullptr;
}

int signedAttributeCount(CMS_SignerInfo* signer, const ASN1_OBJECT* type) {
    const int index = CMS_signed_get_attr_by_OBJ(signer, type, -1);
    X509_ATTRIBUTE* attribute = index >= 0 ? CMS_signed_get_attr(signer, index) : nullptr;
    return attribute != nullptr ? X509_ATTRIBUTE_count(attribute) : 0;
}

std::optional<std::time_t> signingTimeOf(CMS_SignerInfo* signer) {
    const ASN1_TYPE* value = signedAttributeValue(signer, OBJ_nid2obj(NID_pkcs9_signingTime), 0);
    if (value == nullptr || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME)) {
        return std::nullopt;
    }
    return timeOf(value->value.utctime);
}

HashType hashTypeOfAlgorithm(ByteView objectIdentifierContent) {
    static const std::pair<Bytes, HashType> known[] = {
        {{0x2b, 0x0e, 0x03, 0x02, 0x1a}, HashType::Sha1},
        {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01}, HashType::Sha256},
        {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02}, HashType::Sha384},
    };
    for (const auto& [identifier, type] : known) {
        if (std::equal(identifier.begin(), identifier.end(), objectIdentifierContent.begin(),
                       objectIdentifierContent.end())) {
            return type;
        }
    }
    return HashType::None;
}

// The algorithm-tagged hashes: each attribute value is SEQUENCE { algorithm, digest }.
void readTaggedHashes(CMS_SignerInfo* signer, std::vector<CodeDirectoryHash>& into) {
    Owned<ASN1_OBJECT> type(OBJ_txt2obj(kCodeDirectoryHashesOid, 1));
    for (int index = 0; index < signedAttributeCount(signer, type.get()); ++index) {
        const ASN1_TYPE* value = signedAttributeValue(signer, type.get(), index);
        if (value == nullptr || value->type != V_ASN1_SEQUENCE) {
            continue;
        }
        const ByteView encoded(ASN1_STRING_get0_data(value->value.sequence),
                               static_cast<std::size_t>(ASN1_STRING_length(value->value.sequence)));
        const auto sequence = readSingleElement(encoded);
        DerReader parts(sequence ? sequence->content : ByteView{});
        const auto algorithm = parts.next();
        const auto digest = parts.next();
        if (sequence && sequence->tag == der::kSequence && algorithm && algorithm->tag == der::kObjectIdentifier &&
            digest && digest->tag == der::kOctetString) {
            into.push_back(
                {hashTypeOfAlgorithm(algorithm->content), Bytes(digest->content.begin(), digest->content.end())});
        }
    }
}

// The property-list form: {cdhashes = (<20 bytes>, ...)}.
void readPlistHashes(CMS_SignerInfo* signer, std::vector<CodeDirectoryHash>& into) {
    Owned<ASN1_OBJECT> type(OBJ_txt2obj(kCodeDirectoryHashesPlistOid, 1));
    const ASN1_TYPE* value = signedAttributeValue(signer, type.get(), 0);
    if (value == nullptr || value->type != V_ASN1_OCTET_STRING) {
        return;
    }
    const ByteView text(ASN1_STRING_get0_data(value->value.octet_string),
                        static_cast<std::size_t>(ASN1_STRING_length(value->value.octet_string)));
    const Plist list = parsePlist(text, kMaximumAttributePlistBytes);
    plist_t hashes = dictionaryItem(list.get(), "cdhashes");
    if (hashes == nullptr || plist_get_node_type(hashes) != PLIST_ARRAY) {
        return;
    }
    for (std::uint32_t index = 0; index < plist_array_get_size(hashes); ++index) {
        if (auto digest = dataValue(plist_array_get_item(hashes, index))) {
            into.push_back({HashType::None, std::move(*digest)});
        }
    }
}

// The time a timestamp token vouches for, when the token checks out: its own
// CMS signature, an imprint of our signature's value, and its authority's
// chain at the stamped time.
std::optional<std::time_t> verifiedTimestamp(CMS_SignerInfo* signer, const std::vector<Certificate>& outerPool,
                                             const TrustPolicy& policy) {
    const int index = CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1);
    X509_ATTRIBUTE* attribute = index >= 0 ? CMS_unsigned_get_attr(signer, index) : nullptr;
    const ASN1_TYPE* value = attribute != nullptr ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
    if (value == nullptr || value->type != V_ASN1_SEQUENCE) {
        return std::nullopt;
    }
    auto token = decodeCms(ByteView(ASN1_STRING_get0_data(value->value.sequence),
                                    static_cast<std::size_t>(ASN1_STRING_length(value->value.sequence))));
    if (!token || OBJ_obj2nid(CMS_get0_eContentType(token.get())) != NID_id_smime_ct_TSTInfo) {
        return std::nullopt;
    }
    Owned<BIO> content(BIO_new(BIO_s_mem()));
    const auto stamper = verifySigner(token.get(), nullptr, content.get());
    if (!stamper) {
        return std::nullopt;
    }
    char* contentBytes = nullptr;
    const long contentLength = BIO_get_mem_data(content.get(), &contentBytes);
    const auto* cursor = reinterpret_cast<const unsigned char*>(contentBytes);
    Owned<TS_TST_INFO> info(d2i_TS_TST_INFO(nullptr, &cursor, contentLength));
    if (!info) {
        return std::nullopt;
    }
    TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(info.get());
    const EVP_MD* algorithm = EVP_get_digestbyobj(TS_MSG_IMPRINT_get_algo(imprint)->algorithm);
    const ASN1_OCTET_STRING* stamped = TS_MSG_IMPRINT_get_msg(imprint);
    const ASN1_OCTET_STRING* ourSignature = CMS_SignerInfo_get0_signature(signer);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (algorithm == nullptr ||
        EVP_Digest(ASN1_STRING_get0_data(ourSignature), static_cast<std::size_t>(ASN1_STRING_length(ourSignature)),
                   digest, &digestSize, algorithm, nullptr) != 1 ||
        static_cast<int>(digestSize) != ASN1_STRING_length(stamped) ||
        !std::equal(digest, digest + digestSize, ASN1_STRING_get0_data(stamped))) {
        return std::nullopt;
    }
    const auto stampedAt = timeOf(TS_TST_INFO_get_time(info.get()));
    auto pool = certificatesOf(token.get());
    pool.insert(pool.end(), outerPool.begin(), outerPool.end());
    if (!stampedAt || pool.size() > 2 * kMaximumCertificates ||
        !judgeChain(stamper->certificate, pool, policy, *stampedAt).trusted()) {
        return std::nullopt;
    }
    return stampedAt;
}

// The signer's certificate among those the signature carries.
std::optional<Certificate> signerAmong(CMS_SignerInfo* signer, const std::vector<Certificate>& certificates) {
    for (const auto& certificate : certificates) {
        if (CMS_SignerInfo_cert_cmp(signer, certificate.get()) == 0) {
            return certificate;
        }
    }
    return std::nullopt;
}

// From the leaf up through the certificates that issued each, as far as the pool reaches.
std::vector<Certificate> chainAbove(const Certificate& leaf, const std::vector<Certificate>& pool) {
    std::vector<Certificate> chain{leaf};
    while (chain.size() <= kMaximumCertificates) {
        X509* current = chain.back().get();
        if (X509_check_issued(current, current) == X509_V_OK) {
            break;  // self-issued: the root
        }
        const auto issuer = std::find_if(pool.begin(), pool.end(), [current](const Certificate& candidate) {
            return X509_check_issued(candidate.get(), current) == X509_V_OK;
        });
        if (issuer == pool.end()) {
            break;
        }
        chain.push_back(*issuer);
    }
    return chain;
}

}  // namespace

CmsDescription describeCmsSignature(ByteView cms, const TrustPolicy& policy) {
    prepareCmsAlgorithms();
    CmsDescription description;
    auto message = decodeCms(cms);
    STACK_OF(CMS_SignerInfo)* signers = message ? CMS_get0_SignerInfos(message.get()) : nullptr;
    if (signers == nullptr || sk_CMS_SignerInfo_num(signers) != 1) {
        return description;
    }
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, 0);
    const auto pool = certificatesOf(message.get());
    if (const auto leaf = signerAmong(signer, pool); leaf && pool.size() <= kMaximumCertificates) {
        description.certificates = chainAbove(*leaf, pool);
    }
    description.signingTime = signingTimeOf(signer);
    description.timestamp = verifiedTimestamp(signer, pool, policy);
    return description;
}

bool CmsSignature::vouchesFor(HashType type, ByteView fullHash) const {
    return std::any_of(codeDirectoryHashes.begin(), codeDirectoryHashes.end(), [&](const CodeDirectoryHash& named) {
        if (named.type == HashType::None) {
            return named.digest.size() == 20 &&
                   std::equal(named.digest.begin(), named.digest.end(), fullHash.begin(),
                              fullHash.begin() + std::min<std::size_t>(20, fullHash.size()));
        }
        return named.type == type &&
               std::equal(named.digest.begin(), named.digest.end(), fullHash.begin(), fullHash.end());
    });
}

CmsJudgement verifyCmsSignature(ByteView cms, ByteView signedContent, const TrustPolicy& policy, std::time_t now) {
    prepareCmsAlgorithms();
    CmsJudgement judgement;
    const auto refuse = [&judgement](TrustProblem problem, std::string reason) {
        judgement.problem = problem;
        judgement.reason = std::move(reason);
        return std::move(judgement);
    };
    auto message = decodeCms(cms);
    if (!message) {
        return refuse(TrustProblem::SignatureInvalid, "the signature is not a CMS signed-data message");
    }
    Owned<BIO> content(BIO_new_mem_buf(signedContent.data(), static_cast<int>(signedContent.size())));
    const auto signer = verifySigner(message.get(), content.get(), nullptr);
    if (!signer) {
        return refuse(TrustProblem::SignatureInvalid, signer.reason());
    }
    const auto pool = certificatesOf(message.get());
    if (pool.size() > kMaximumCertificates) {
        return refuse(TrustProblem::SignatureInvalid, "the signature carries too many certificates");
    }
    CmsSignature& signature = judgement.signature;
    signature.signingTime = signingTimeOf(signer->info);
    signature.timestamp = verifiedTimestamp(signer->info, pool, policy);
    signature.judgedAt = signature.timestamp.value_or(signature.signingTime.value_or(now));
    readTaggedHashes(signer->info, signature.codeDirectoryHashes);
    readPlistHashes(signer->info, signature.codeDirectoryHashes);
    auto chain = judgeChain(signer->certificate, pool, policy, signature.judgedAt);
    if (!chain.trusted()) {
        return refuse(chain.problem, chain.reason);
    }
    signature.chain = std::move(chain.chain);
    return judgement;
}

}  // namespace ns::codesign
