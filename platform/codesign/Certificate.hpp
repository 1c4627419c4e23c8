// One X.509 certificate from a signature, and the facts about it that code
// requirements ask for: fingerprints, subject and issuer fields, extensions
// and policies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"

using X509 = struct x509_st;

namespace ns::codesign {

class Certificate {
public:
    // Takes a reference of its own to the OpenSSL certificate.
    static Certificate retaining(X509* certificate);
    static Result<Certificate> fromDer(ByteView der);

    X509* get() const { return certificate_.get(); }
    Bytes der() const;
    Bytes sha1Fingerprint() const;
    Bytes sha256Fingerprint() const;

    // The values of a name attribute ("CN", "O", "OU", "C", "L", "ST",
    // "STREET", "UID", "E") of the subject or the issuer; empty for names not
    // known here.
    std::vector<std::string> subjectValues(std::string_view attribute) const;
    std::vector<std::string> issuerValues(std::string_view attribute) const;
    std::string commonName() const;
    // dottedIdentifier is like "1.2.840.113635.100.6.1.13".
    bool hasExtension(std::string_view dottedIdentifier) const;
    bool hasPolicy(std::string_view dottedIdentifier) const;

private:
    struct Release {
        void operator()(X509* certificate) const;
    };
    explicit Certificate(X509* owned) : certificate_(owned, Release{}) {}

    std::shared_ptr<X509> certificate_;
};

}  // namespace ns::codesign
