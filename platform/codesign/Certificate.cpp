// Certificate facts read through OpenSSL.
#include "platform/codesign/Certificate.hpp"

#include <map>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/codesign/Crypto.hpp"

namespace ns::codesign {

namespace {

int attributeNid(std::string_view attribute) {
    static const std::map<std::string_view, int> nids = {
        {"CN", NID_commonName},
        {"O", NID_organizationName},
        {"OU", NID_organizationalUnitName},
        {"C", NID_countryName},
        {"L", NID_localityName},
        {"ST", NID_stateOrProvinceName},
        {"STREET", NID_streetAddress},
        {"UID", NID_userId},
        {"E", NID_pkcs9_emailAddress},
        {"email", NID_pkcs9_emailAddress},
        {"D", NID_description},
    };
    const auto found = nids.find(attribute);
    return found == nids.end() ? NID_undef : found->second;
}

std::vector<std::string> nameValues(const X509_NAME* name, std::string_view attribute) {
    std::vector<std::string> values;
    const int nid = attributeNid(attribute);
    if (name == nullptr || nid == NID_undef) {
        return values;
    }
    for (int index = X509_NAME_get_index_by_NID(name, nid, -1); index >= 0;
         index = X509_NAME_get_index_by_NID(name, nid, index)) {
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
        unsigned char* text = nullptr;
        const int length = ASN1_STRING_to_UTF8(&text, data);
        if (length >= 0) {
            values.emplace_back(reinterpret_cast<char*>(text), static_cast<std::size_t>(length));
            OPENSSL_free(text);
        }
    }
    return values;
}

// The dotted text of an object as OpenSSL spells it numerically.
std::string dottedText(const ASN1_OBJECT* object) {
    char buffer[256];
    const int length = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    return length > 0 && static_cast<std::size_t>(length) < sizeof buffer
               ? std::string(buffer, static_cast<std::size_t>(length))
               : std::string();
}

Bytes fingerprint(X509* certificate, const EVP_MD* algorithm) {
    prepareCmsAlgorithms();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, algorithm, digest, &length);
    return Bytes(digest, digest + length);
}

}  // namespace

void Certificate::Release::operator()(X509* certificate) const { X509_free(certificate); }

Certificate Certificate::retaining(X509* certificate) {
    X509_up_ref(certificate);
    return Certificate(certificate);
}

Result<Certificate> Certificate::fromDer(ByteView der) {
    prepareCmsAlgorithms();
    const unsigned char* cursor = der.data();
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    if (certificate == nullptr) {
        return fail("not a DER certificate");
    }
    return Certificate(certificate);
}

Bytes Certificate::der() const {
    unsigned char* encoded = nullptr;
    const int length = i2d_X509(get(), &encoded);
    if (length <= 0) {
        return {};
    }
    Bytes bytes(encoded, encoded + length);
    OPENSSL_free(encoded);
    return bytes;
}

Bytes Certificate::sha1Fingerprint() const { return fingerprint(get(), EVP_sha1()); }

Bytes Certificate::sha256Fingerprint() const { return fingerprint(get(), EVP_sha256()); }

std::vector<std::string> Certificate::subjectValues(std::string_view attribute) const {
    return nameValues(X509_get_subject_name(get()), attribute);
}

std::vector<std::string> Certificate::issuerValues(std::string_view attribute) const {
    return nameValues(X509_get_issuer_name(get()), attribute);
}

std::string Certificate::commonName() const {
    const auto names = subjectValues("CN");
    return names.empty() ? std::string() : names.front();
}

bool Certificate::hasExtension(std::string_view dottedIdentifier) const {
    for (int index = 0; index < X509_get_ext_count(get()); ++index) {
        if (dottedText(X509_EXTENSION_get_object(X509_get_ext(get(), index))) == dottedIdentifier) {
            return true;
        }
    }
    return false;
}

bool Certificate::hasPolicy(std::string_view dottedIdentifier) const {
    auto* policies =
        static_cast<CERTIFICATEPOLICIES*>(X509_get_ext_d2i(get(), NID_certificate_policies, nullptr, nullptr));
    bool found = false;
    for (int index = 0; policies != nullptr && index < sk_POLICYINFO_num(policies); ++index) {
        found = found || dottedText(sk_POLICYINFO_value(policies, index)->policyid) == dottedIdentifier;
    }
    CERTIFICATEPOLICIES_free(policies);
    return found;
}

}  // namespace ns::codesign
