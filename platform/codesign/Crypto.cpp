// OpenSSL's start-up, in two steps.
#include "platform/codesign/Crypto.hpp"

#include <openssl/crypto.h>

namespace ns::codesign {

void prepareCrypto() {
    // A "no" option settles its step for good, so only the configuration
    // file is declined here; the digest tables stay free to be built later.
    static const bool prepared =
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ATEXIT,
                            nullptr) == 1;
    (void)prepared;
}

void prepareCmsAlgorithms() {
    prepareCrypto();
    static const bool prepared = OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr) == 1;
    (void)prepared;
}

}  // namespace ns::codesign
