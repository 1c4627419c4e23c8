// OpenSSL's EVP start-up, once.
#include "platform/codesign/Crypto.hpp"

#include <openssl/crypto.h>

namespace ns::codesign {

void prepareCmsAlgorithms() {
    // The first call settles what is loaded: no configuration file, no
    // ciphers (a signature is never decrypted), nothing undone at exit.
    static const bool prepared = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                                                         OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_ADD_ALL_DIGESTS,
                                                     nullptr) == 1;
    (void)prepared;
}

}  // namespace ns::codesign
