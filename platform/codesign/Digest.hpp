// The digest algorithms of code directories and sealed resources, computed
// with OpenSSL's SHA functions. A Hasher is reusable: finish() resets it for
// the next input, which keeps per-page hashing cheap.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

// The hash-type numbers code directories record.
enum class HashType : std::uint8_t {
    None = 0,
    Sha1 = 1,
    Sha256 = 2,
    Sha256Truncated = 3,  // SHA-256 cut to 20 bytes
    Sha384 = 4,
};

// Length of the digests a code directory stores for the type; 0 for unknown types.
std::size_t digestLength(HashType type);
// Orders hash types by strength, so a verifier can use the strongest code directory.
int digestStrength(HashType type);
bool isKnownHashType(std::uint8_t value);

class Hasher {
public:
    explicit Hasher(HashType type);
    ~Hasher();
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void update(ByteView bytes);
    // The digest of everything given since the last finish, at the length the
    // type stores; the hasher starts over afterwards.
    Bytes finish();
    // Writes the digest into out (at least digestLength bytes) without allocating.
    void finishInto(std::uint8_t* out);

    static Bytes digest(HashType type, ByteView bytes);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ns::codesign
