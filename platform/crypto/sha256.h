#pragma once

// SHA-256 digests of files and bytes, for checking downloaded code against
// the digests the program ships with.

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr size_t kSha256Size = 32;

// False when the file cannot be read; size receives the bytes hashed.
bool Sha256File(const char* path, uint8_t digest[kSha256Size], uint64_t* size);
void Sha256Bytes(const void* bytes, size_t length, uint8_t digest[kSha256Size]);
// 64 lower-case hexadecimal digits and a terminating zero.
void Sha256ToHex(const uint8_t digest[kSha256Size], char out[2 * kSha256Size + 1]);

} // namespace platform
