// Code-signing digests over OpenSSL's EVP interface.
#include "platform/codesign/Digest.hpp"

#include <stdexcept>

#include <openssl/evp.h>

#include "platform/codesign/Crypto.hpp"

namespace ns::codesign {

namespace {

// Fetched once, when first needed: digests set up from an explicitly
// fetched algorithm skip the provider lookup that each use of EVP_sha256()
// and friends would cost, which matters when every 4 KiB page is its own
// digest.
const EVP_MD* fetched(const char* name) {
    prepareCrypto();
    return EVP_MD_fetch(nullptr, name, nullptr);
}

const EVP_MD* algorithmFor(HashType type) {
    switch (type) {
        case HashType::Sha1: {
            static const EVP_MD* const kSha1 = fetched("SHA1");
            return kSha1;
        }
        case HashType::Sha256:
        case HashType::Sha256Truncated: {
            static const EVP_MD* const kSha256 = fetched("SHA256");
            return kSha256;
        }
        case HashType::Sha384: {
            static const EVP_MD* const kSha384 = fetched("SHA384");
            return kSha384;
        }
        case HashType::None: break;
    }
    return nullptr;
}

}  // namespace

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
    const EVP_MD* algorithm;
    EVP_MD_CTX* context;
};

Hasher::Hasher(HashType type) : state_(std::make_unique<State>()) {
    state_->type = type;
    state_->algorithm = algorithmFor(type);
    state_->context = EVP_MD_CTX_new();
    if (state_->algorithm == nullptr || state_->context == nullptr ||
        EVP_DigestInit_ex2(state_->context, state_->algorithm, nullptr) != 1) {
        EVP_MD_CTX_free(state_->context);
        throw std::runtime_error("digest algorithm unavailable");
    }
}

Hasher::~Hasher() {
    if (state_) {
        EVP_MD_CTX_free(state_->context);
    }
}

Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(ByteView bytes) { EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()); }

void Hasher::finishInto(std::uint8_t* out) {
    unsigned char full[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, full, &length);
    const std::size_t kept = digestLength(state_->type);
    std::copy(full, full + kept, out);
    EVP_DigestInit_ex2(state_->context, state_->algorithm, nullptr);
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
