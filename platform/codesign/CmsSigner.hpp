// Signing code directories with a certificate and key: the detached CMS
// signature over the primary code directory, naming every code directory's
// hash in the signed attributes so that alternates are covered too. The
// tool signs ad hoc only; this is how tests make signatures with chains of
// their own.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Certificate.hpp"
#include "platform/codesign/Digest.hpp"

using EVP_PKEY = struct evp_pkey_st;

namespace ns::codesign {

struct SigningIdentity {
    std::shared_ptr<EVP_PKEY> key;
    std::vector<Certificate> chain;          // leaf first; the anchor may be included
    std::optional<std::time_t> signingTime;  // now when unset
    // Makes an RFC 3161 timestamp token (DER) over the signature value; no
    // timestamp when unset.
    std::function<Bytes(ByteView signatureValue)> timestamp;
};

struct SignedDirectory {
    HashType type = HashType::None;
    Bytes hash;  // the full hash of the code directory blob
};

// The CMS signature (DER); fails when OpenSSL refuses to sign.
Result<Bytes> signCodeDirectories(const SigningIdentity& identity, ByteView primaryDirectory,
                                  const std::vector<SignedDirectory>& directories);

// Room to leave for the signature before it is made.
std::size_t cmsSignatureReserve(const SigningIdentity& identity);

}  // namespace ns::codesign
