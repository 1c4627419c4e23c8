// A message digest computed piece by piece, for input that is never held in
// memory whole (a file read in pieces); the one-call digests of data in
// memory are the CC_ functions of CommonDigest.hpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ns {

enum class DigestAlgorithm { MD5, SHA1, SHA256 };

class DigestContext {
public:
    explicit DigestContext(DigestAlgorithm algorithm);
    ~DigestContext();
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;

    // Adds bytes to what is digested; any length.
    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything added (16, 20 or 32 bytes), after which the
    // context starts over, empty.
    std::vector<std::uint8_t> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ns
