// Message digests under the names of the platform's digest functions,
// computed with OpenSSL. Lengths are 64-bit: data of 4 GiB and more is
// digested whole.
#pragma once

#include <cstddef>

inline constexpr std::size_t CC_MD5_DIGEST_LENGTH = 16;
inline constexpr std::size_t CC_SHA1_DIGEST_LENGTH = 20;
inline constexpr std::size_t CC_SHA256_DIGEST_LENGTH = 32;

// Each writes its digest of length bytes at data into md and answers md.
unsigned char* CC_MD5(const void* data, std::size_t length, unsigned char* md);
unsigned char* CC_SHA1(const void* data, std::size_t length, unsigned char* md);
unsigned char* CC_SHA256(const void* data, std::size_t length, unsigned char* md);
