// Piecewise digests over OpenSSL's EVP interface; each context has its own
// EVP context, so contexts on many threads at once are independent.
#include "platform/foundation/DigestContext.hpp"

#include <algorithm>

#include <openssl/evp.h>

#include "platform/foundation/Assert.hpp"

namespace ns {

namespace {

// OpenSSL takes lengths as size_t, but no single update needs to be larger.
constexpr std::size_t kLargestUpdate = std::size_t{1} << 30;

const EVP_MD* fetched(const char* name) {
    const EVP_MD* algorithm = EVP_MD_fetch(nullptr, name, nullptr);
    NS_ASSERT(algorithm, "EVP_MD_fetch", "platform/foundation/DigestContext");
    return algorithm;
}

// The algorithms are fetched once, in the order of DigestAlgorithm, and
// shared.
const EVP_MD* algorithmFor(DigestAlgorithm algorithm) {
    static const EVP_MD* const kAlgorithms[] = {fetched("MD5"), fetched("SHA1"), fetched("SHA256")};
    return kAlgorithms[static_cast<std::size_t>(algorithm)];
}

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

struct DigestContext::State {
    const EVP_MD* algorithm;
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context;
};

DigestContext::DigestContext(DigestAlgorithm algorithm)
    : state_(std::make_unique<State>(
          State{algorithmFor(algorithm), std::unique_ptr<EVP_MD_CTX, ContextDeleter>(EVP_MD_CTX_new())})) {
    NS_ASSERT(state_->context && EVP_DigestInit_ex(state_->context.get(), state_->algorithm, nullptr) == 1,
              "EVP_DigestInit_ex", "platform/foundation/DigestContext");
}

DigestContext::~DigestContext() = default;

void DigestContext::update(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto piece = bytes.first(std::min(bytes.size(), kLargestUpdate));
        NS_ASSERT(EVP_DigestUpdate(state_->context.get(), piece.data(), piece.size()) == 1, "EVP_DigestUpdate",
                  "platform/foundation/DigestContext");
        bytes = bytes.subspan(piece.size());
    }
}

std::vector<std::uint8_t> DigestContext::finish() {
    std::vector<std::uint8_t> digest(static_cast<std::size_t>(EVP_MD_get_size(state_->algorithm)));
    NS_ASSERT(EVP_DigestFinal_ex(state_->context.get(), digest.data(), nullptr) == 1 &&
                  EVP_DigestInit_ex(state_->context.get(), state_->algorithm, nullptr) == 1,
              "EVP_DigestFinal_ex", "platform/foundation/DigestContext");
    return digest;
}

}  // namespace ns
