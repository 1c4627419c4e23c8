// Code-signing digests over OpenSSL's SHA functions.
//
// OpenSSL 3's EVP interface builds its tables of providers and algorithms
// on first use, which costs a process about 1.4 ms: four times verifying a
// small ad-hoc signed bundle, in a tool started twice per bundle shown. The
// SHA functions themselves need no set-up and run the same code, so they
// are used directly, though OpenSSL 3 marks them deprecated. EVP stays for
// what only it offers: CMS signatures and certificates.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/codesign/Digest.hpp"

#include <algorithm>

#include <openssl/sha.h>

namespace ns::codesign {

std::size_t digestLength(HashType type) {
    switch (type) {
        case HashType::Sha1:
        case HashType::Sha256Truncated: return 20;
        case HashType::Sha256: return 32;
        case HashType::Sha384: return 48;
        case HashType::None: break;
    }
    return 0;
}

int digestStrength(HashType type) {
    switch (type) {
        case HashType::Sha1: return 1;
        case HashType::Sha256Truncated: return 2;
        case HashType::Sha256: return 3;
        case HashType::Sha384: return 4;
        case HashType::None: break;
    }
    return 0;
}

bool isKnownHashType(std::uint8_t value) { return value >= 1 && value <= 4; }

struct Hasher::State {
    HashType type;
    union {
        SHA_CTX sha1;
        SHA256_CTX sha256;
        SHA512_CTX sha384;
    } context;

    void start() {
        switch (type) {
            case HashType::Sha1: SHA1_Init(&context.sha1); break;
            case HashType::Sha256:
            case HashType::Sha256Truncated: SHA256_Init(&context.sha256); break;
            case HashType::Sha384: SHA384_Init(&context.sha384); break;
            case HashType::None: break;
        }
    }
};

Hasher::Hasher(HashType type) : state_(std::make_unique<State>()) {
    state_->type = type;
    state_->start();
}

Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(ByteView bytes) {
    switch (state_->type) {
        case HashType::Sha1: SHA1_Update(&state_->context.sha1, bytes.data(), bytes.size()); break;
        case HashType::Sha256:
        case HashType::Sha256Truncated: SHA256_Update(&state_->context.sha256, bytes.data(), bytes.size()); break;
        case HashType::Sha384: SHA384_Update(&state_->context.sha384, bytes.data(), bytes.size()); break;
        case HashType::None: break;
    }
}

void Hasher::finishInto(std::uint8_t* out) {
    unsigned char full[SHA512_DIGEST_LENGTH];
    switch (state_->type) {
        case HashType::Sha1: SHA1_Final(full, &state_->context.sha1); break;
        case HashType::Sha256:
        case HashType::Sha256Truncated: SHA256_Final(full, &state_->context.sha256); break;
        case HashType::Sha384: SHA384_Final(full, &state_->context.sha384); break;
        case HashType::None: break;
    }
    std::copy_n(full, digestLength(state_->type), out);
    state_->start();
}

Bytes Hasher::finish() {
    Bytes out(digestLength(state_->type));
    finishInto(out.data());
    return out;
}

Bytes Hasher::digest(HashType type, ByteView bytes) {
    Hasher hasher(type);
    hasher.update(bytes);
    return hasher.finish();
}

}  // namespace ns::codesign
