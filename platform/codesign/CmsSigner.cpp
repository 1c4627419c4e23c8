// Making CMS signatures of code directories with OpenSSL.
#include "platform/codesign/CmsSigner.hpp"

#include <openssl/cms.h>
#include <openssl/x509.h>

#include "platform/codesign/Crypto.hpp"
#include "platform/codesign/Der.hpp"
#include "platform/codesign/Plist.hpp"

namespace ns::codesign {

namespace {

constexpr const char* kCodeDirectoryHashesPlistOid = "1.2.840.113635.100.9.1";
constexpr const char* kCodeDirectoryHashesOid = "1.2.840.113635.100.9.2";
constexpr std::size_t kFixedReserve = 16u << 10;

struct OpenSslDeleter {
    void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(STACK_OF(X509) * stack) const { sk_X509_free(stack); }
    void operator()(ASN1_OBJECT* object) const { ASN1_OBJECT_free(object); }
    void operator()(ASN1_STRING* string) const { ASN1_STRING_free(string); }
};
template <class T>
using Owned = std::unique_ptr<T, OpenSslDeleter>;

Bytes algorithmIdentifier(HashType type) {
    switch (type) {
        case HashType::Sha1: return {0x2b, 0x0e, 0x03, 0x02, 0x1a};
        case HashType::Sha384: return {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};
        default: return {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
    }
}

bool addHashesAsPlist(CMS_SignerInfo* signer, const std::vector<SignedDirectory>& directories) {
    Plist root(plist_new_dict());
    plist_t hashes = plist_new_array();
    for (const auto& directory : directories) {
        plist_array_append_item(hashes, plist_new_data(reinterpret_cast<const char*>(directory.hash.data()), 20));
    }
    plist_dict_set_item(root.get(), "cdhashes", hashes);
    const std::string xml = plistToXml(root.get());
    Owned<ASN1_OBJECT> type(OBJ_txt2obj(kCodeDirectoryHashesPlistOid, 1));
    return CMS_signed_add1_attr_by_OBJ(signer, type.get(), V_ASN1_OCTET_STRING, xml.data(),
                                       static_cast<int>(xml.size())) == 1;
}

bool addTaggedHashes(CMS_SignerInfo* signer, const std::vector<SignedDirectory>& directories) {
    Owned<ASN1_OBJECT> type(OBJ_txt2obj(kCodeDirectoryHashesOid, 1));
    X509_ATTRIBUTE* attribute = X509_ATTRIBUTE_create_by_OBJ(nullptr, type.get(), 0, nullptr, 0);
    if (attribute == nullptr) {
        return false;
    }
    bool sound = true;
    for (const auto& directory : directories) {
        Bytes pair;
        appendDerElement(pair, der::kObjectIdentifier, algorithmIdentifier(directory.type));
        appendDerElement(pair, der::kOctetString, directory.hash);
        Bytes sequence;
        appendDerElement(sequence, der::kSequence, pair);
        Owned<ASN1_STRING> encoded(ASN1_STRING_type_new(V_ASN1_SEQUENCE));
        sound = sound && encoded &&
                ASN1_STRING_set(encoded.get(), sequence.data(), static_cast<int>(sequence.size())) == 1 &&
                X509_ATTRIBUTE_set1_data(attribute, V_ASN1_SEQUENCE, encoded.get(), -1) == 1;
    }
    sound = sound && CMS_signed_add1_attr(signer, attribute) == 1;
    X509_ATTRIBUTE_free(attribute);
    return sound;
}

bool addSigningTime(CMS_SignerInfo* signer, std::time_t time) {
    Owned<ASN1_TIME> value(ASN1_TIME_set(nullptr, time));
    return value && CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_signingTime, value->type, value.get(), -1) == 1;
}

bool addTimestamp(CMS_SignerInfo* signer, const SigningIdentity& identity) {
    const ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(signer);
    const Bytes token = identity.timestamp(
        ByteView(ASN1_STRING_get0_data(signature), static_cast<std::size_t>(ASN1_STRING_length(signature))));
    Owned<ASN1_STRING> encoded(ASN1_STRING_type_new(V_ASN1_SEQUENCE));
    return encoded && ASN1_STRING_set(encoded.get(), token.data(), static_cast<int>(token.size())) == 1 &&
           CMS_unsigned_add1_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, encoded.get(), -1) ==
               1;
}

}  // namespace

std::size_t cmsSignatureReserve(const SigningIdentity& identity) {
    std::size_t reserve = kFixedReserve;
    for (const auto& certificate : identity.chain) {
        reserve += certificate.der().size();
    }
    return identity.timestamp ? reserve * 2 : reserve;
}

Result<Bytes> signCodeDirectories(const SigningIdentity& identity, ByteView primaryDirectory,
                                  const std::vector<SignedDirectory>& directories) {
    prepareCmsAlgorithms();
    if (!identity.key || identity.chain.empty()) {
        return fail("the signing identity has no key or no certificate");
    }
    Owned<STACK_OF(X509)> extra(sk_X509_new_null());
    for (std::size_t index = 1; index < identity.chain.size(); ++index) {
        sk_X509_push(extra.get(), identity.chain[index].get());
    }
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    Owned<CMS_ContentInfo> cms(CMS_sign(nullptr, nullptr, extra.get(), nullptr, flags));
    CMS_SignerInfo* signer =
        cms ? CMS_add1_signer(cms.get(), identity.chain.front().get(), identity.key.get(), EVP_sha256(), flags)
            : nullptr;
    if (signer == nullptr || !addSigningTime(signer, identity.signingTime.value_or(std::time(nullptr))) ||
        !addHashesAsPlist(signer, directories) || !addTaggedHashes(signer, directories)) {
        return fail("the identity could not sign");
    }
    Owned<BIO> content(BIO_new_mem_buf(primaryDirectory.data(), static_cast<int>(primaryDirectory.size())));
    if (CMS_final(cms.get(), content.get(), nullptr, flags) != 1 ||
        (identity.timestamp && !addTimestamp(signer, identity))) {
        return fail("the identity could not sign");
    }
    unsigned char* encoded = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &encoded);
    if (length <= 0) {
        return fail("the signature could not be encoded");
    }
    Bytes bytes(encoded, encoded + length);
    OPENSSL_free(encoded);
    return bytes;
}

}  // namespace ns::codesign
