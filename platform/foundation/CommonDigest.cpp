// The platform's digest functions over OpenSSL's EVP interface. The digest
// algorithms are fetched once and shared; each call has its own context, so
// calls from many threads at once are safe.
#include "platform/foundation/CommonDigest.hpp"

#include <algorithm>
#include <memory>

#include <openssl/evp.h>

#include "platform/foundation/Assert.hpp"

namespace {

// Large inputs go to the digest in pieces of this size, so no length ever
// needs more than 32 bits on its way through the library.
constexpr std::size_t kUpdateSize = std::size_t{1} << 30;

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

const EVP_MD* fetchAlgorithm(const char* name) {
    const EVP_MD* algorithm = EVP_MD_fetch(nullptr, name, nullptr);
    NS_ASSERT(algorithm, "EVP_MD_fetch", "platform/foundation/CommonDigest");
    return algorithm;
}

unsigned char* digest(const EVP_MD* algorithm, const void* data, std::size_t length, unsigned char* md) {
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    NS_ASSERT(context && EVP_DigestInit_ex(context.get(), algorithm, nullptr) == 1, "EVP_DigestInit_ex",
              "platform/foundation/CommonDigest");
    const auto* next = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const std::size_t piece = std::min(length, kUpdateSize);
        NS_ASSERT(EVP_DigestUpdate(context.get(), next, piece) == 1, "EVP_DigestUpdate",
                  "platform/foundation/CommonDigest");
        next += piece;
        length -= piece;
    }
    NS_ASSERT(EVP_DigestFinal_ex(context.get(), md, nullptr) == 1, "EVP_DigestFinal_ex",
              "platform/foundation/CommonDigest");
    return md;
}

}  // namespace

unsigned char* CC_MD5(const void* data, std::size_t length, unsigned char* md) {
    static const EVP_MD* const algorithm = fetchAlgorithm("MD5");
    return digest(algorithm, data, length, md);
}

unsigned char* CC_SHA1(const void* data, std::size_t length, unsigned char* md) {
    static const EVP_MD* const algorithm = fetchAlgorithm("SHA1");
    return digest(algorithm, data, length, md);
}

unsigned char* CC_SHA256(const void* data, std::size_t length, unsigned char* md) {
    static const EVP_MD* const algorithm = fetchAlgorithm("SHA256");
    return digest(algorithm, data, length, md);
}
