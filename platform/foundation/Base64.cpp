// Base64 through OpenSSL's block encoder.
#include "platform/foundation/Base64.hpp"

#include <string>

#include <openssl/evp.h>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Ref<String> base64EncodedString(const Data& data) {
    // EVP_EncodeBlock takes an int length, so large data goes in pieces of
    // whole three-byte groups.
    constexpr std::size_t kPiece = 3 * (1U << 28);
    std::string text;
    text.reserve((data.length() + 2) / 3 * 4);
    for (std::size_t start = 0; start < data.length(); start += kPiece) {
        const std::size_t length = std::min(kPiece, data.length() - start);
        std::string piece((length + 2) / 3 * 4 + 1, '\0');
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(piece.data()), data.bytes() + start,
                                            static_cast<int>(length));
        text.append(piece.data(), static_cast<std::size_t>(written));
    }
    return String::withUTF8Lossy(text);
}

}  // namespace ns
