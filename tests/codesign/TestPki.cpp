// Making test certificates, identities and timestamp tokens with OpenSSL.
#include "TestPki.hpp"

#include <stdexcept>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace fixtures {

using ns::codesign::Bytes;
using ns::codesign::ByteView;
using ns::codesign::Certificate;

namespace {

constexpr const char* kDeveloperIdIntermediateMarker = "1.2.840.113635.100.6.2.6";
constexpr const char* kDeveloperIdLeafMarker = "1.2.840.113635.100.6.1.13";

std::shared_ptr<EVP_PKEY> makeKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) {
        throw std::runtime_error("key generation failed");
    }
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

void addMarker(X509* certificate, const char* dottedIdentifier) {
    ASN1_OBJECT* object = OBJ_txt2obj(dottedIdentifier, 1);
    ASN1_OCTET_STRING* content = ASN1_OCTET_STRING_new();
    const unsigned char null[] = {0x05, 0x00};
    ASN1_OCTET_STRING_set(content, null, sizeof null);
    X509_EXTENSION* extension = X509_EXTENSION_create_by_OBJ(nullptr, object, 0, content);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    ASN1_OCTET_STRING_free(content);
    ASN1_OBJECT_free(object);
}

struct Subject {
    std::string commonName;
    std::string organizationalUnit;
};

IssuedCertificate issue(const Subject& subject, const IssuedCertificate* issuer, Validity validity, long serial,
                        bool authority, const char* marker, bool timestamping = false) {
    auto key = makeKey();
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_NAME* name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("US"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Example Test Inc."),
                               -1, -1, 0);
    if (!subject.organizationalUnit.empty()) {
        X509_NAME_add_entry_by_txt(name, "OU", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(subject.organizationalUnit.c_str()), -1, -1,
                                   0);
    }
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(subject.commonName.c_str()), -1, -1, 0);
    X509_set_subject_name(certificate, name);
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer->certificate.get()) : name);
    X509_NAME_free(name);
    ASN1_TIME_set(X509_getm_notBefore(certificate), validity.notBefore);
    ASN1_TIME_set(X509_getm_notAfter(certificate), validity.notAfter);
    X509_set_pubkey(certificate, key.get());
    X509* issuerCertificate = issuer ? issuer->certificate.get() : certificate;
    addExtension(certificate, issuerCertificate, NID_basic_constraints,
                 authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExtension(certificate, issuerCertificate, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    addExtension(certificate, issuerCertificate, NID_subject_key_identifier, "hash");
    if (issuer != nullptr) {
        addExtension(certificate, issuerCertificate, NID_authority_key_identifier, "keyid:always");
    }
    if (timestamping) {
        addExtension(certificate, issuerCertificate, NID_ext_key_usage, "critical,timeStamping");
    } else if (!authority) {
        addExtension(certificate, issuerCertificate, NID_ext_key_usage, "critical,codeSigning");
    }
    if (marker != nullptr) {
        addMarker(certificate, marker);
    }
    X509_sign(certificate, issuer ? issuer->key.get() : key.get(), EVP_sha256());
    IssuedCertificate issued{Certificate::retaining(certificate), key};
    X509_free(certificate);
    return issued;
}

struct TokenClock {
    std::time_t time;
};

int tokenTime(TS_RESP_CTX*, void* data, long* seconds, long* microseconds) {
    *seconds = static_cast<long>(static_cast<TokenClock*>(data)->time);
    *microseconds = 0;
    return 1;
}

ASN1_INTEGER* tokenSerial(TS_RESP_CTX*, void*) {
    ASN1_INTEGER* serial = ASN1_INTEGER_new();
    ASN1_INTEGER_set(serial, 1);
    return serial;
}

Bytes timestampToken(const IssuedCertificate& authority, const Certificate& root, std::time_t time,
                     ByteView signatureValue) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(signatureValue.data(), signatureValue.size(), digest, &digestLength, EVP_sha256(), nullptr);

    TS_REQ* request = TS_REQ_new();
    TS_REQ_set_version(request, 1);
    TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR* algorithm = X509_ALGOR_new();
    X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    TS_MSG_IMPRINT_set_algo(imprint, algorithm);
    X509_ALGOR_free(algorithm);
    TS_MSG_IMPRINT_set_msg(imprint, digest, static_cast<int>(digestLength));
    TS_REQ_set_msg_imprint(request, imprint);
    TS_REQ_set_cert_req(request, 1);
    BIO* requestBytes = BIO_new(BIO_s_mem());
    i2d_TS_REQ_bio(requestBytes, request);

    TokenClock clock{time};
    TS_RESP_CTX* context = TS_RESP_CTX_new();
    TS_RESP_CTX_set_signer_cert(context, authority.certificate.get());
    TS_RESP_CTX_set_signer_key(context, authority.key.get());
    ASN1_OBJECT* policy = OBJ_txt2obj("1.2.3.4.1", 1);
    TS_RESP_CTX_set_def_policy(context, policy);
    TS_RESP_CTX_add_md(context, EVP_sha256());
    TS_RESP_CTX_set_time_cb(context, tokenTime, &clock);
    TS_RESP_CTX_set_serial_cb(context, tokenSerial, nullptr);
    STACK_OF(X509)* certificates = sk_X509_new_null();
    sk_X509_push(certificates, root.get());
    TS_RESP_CTX_set_certs(context, certificates);
    TS_RESP* response = TS_RESP_create_response(context, requestBytes);

    Bytes token;
    PKCS7* signedToken = response ? TS_RESP_get_token(response) : nullptr;
    unsigned char* encoded = nullptr;
    const int length = signedToken ? i2d_PKCS7(signedToken, &encoded) : 0;
    if (length > 0) {
        token.assign(encoded, encoded + length);
        OPENSSL_free(encoded);
    }
    TS_RESP_free(response);
    sk_X509_free(certificates);
    TS_RESP_CTX_free(context);
    ASN1_OBJECT_free(policy);
    BIO_free(requestBytes);
    TS_MSG_IMPRINT_free(imprint);
    TS_REQ_free(request);
    if (token.empty()) {
        throw std::runtime_error("timestamp token could not be made");
    }
    return token;
}

}  // namespace

std::time_t TestPki::at(int year, int month, int day) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = 12;
    return timegm(&parts);
}

Validity TestPki::defaultValidity() {
    const std::time_t now = std::time(nullptr);
    return {now - 86400 * 365, now + 86400 * 365};
}

TestPki::TestPki(Validity leafValidity)
    : root_(issue({"Test Root CA", ""}, nullptr, {at(2000, 1, 1), at(2099, 1, 1)}, 1, true, nullptr)),
      intermediate_(issue({"Test Developer ID Certification Authority", ""}, &root_, {at(2001, 1, 1), at(2098, 1, 1)},
                          2, true, kDeveloperIdIntermediateMarker)),
      leaf_(issue({"Developer ID Application: Test (" + team_ + ")", team_}, &intermediate_, leafValidity, 3, false,
                  kDeveloperIdLeafMarker)),
      timestampAuthority_(
          issue({"Test Timestamp Authority", ""}, &root_, {at(2001, 1, 1), at(2098, 1, 1)}, 4, false, nullptr, true)) {}

ns::codesign::TrustPolicy TestPki::policy() const {
    return ns::codesign::TrustPolicy{{root_.certificate.sha256Fingerprint()}};
}

ns::codesign::SigningIdentity TestPki::identity(std::optional<std::time_t> signingTime) const {
    ns::codesign::SigningIdentity identity;
    identity.key = leaf_.key;
    identity.chain = {leaf_.certificate, intermediate_.certificate, root_.certificate};
    identity.signingTime = signingTime;
    return identity;
}

void TestPki::stampAt(ns::codesign::SigningIdentity& identity, std::time_t time) const {
    identity.timestamp = [this, time](ByteView signatureValue) {
        return timestampToken(timestampAuthority_, root_.certificate, time, signatureValue);
    };
}

}  // namespace fixtures
