/*
 * Computes SHA-256 with OpenSSL, reading a file in 64 KiB blocks so that its size does not matter
 * for memory, and writes digests as hexadecimal text.
 */
#include "platform/crypto/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool Sha256File(const char* path, uint8_t digest[kSha256Size], uint64_t* size)
{
    *size = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    uint8_t block[65536];
    while (ok) {
        ssize_t n = read(fd, block, sizeof block);
        // A signal may interrupt the read before any byte arrives; that is no error, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // Zero is the end of the file, with ok still true; an error leaves here with ok false.
        if (n <= 0)
            break;
        *size += uint64_t(n);
        ok = EVP_DigestUpdate(ctx, block, size_t(n)) == 1;
    }
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1 && length == kSha256Size;
    // Reached on failure too; freeing a null context does nothing.
    EVP_MD_CTX_free(ctx);
    close(fd);
    return ok;
}

void Sha256Bytes(const void* bytes, size_t length, uint8_t digest[kSha256Size])
{
    unsigned int n = 0;
    EVP_Digest(bytes, length, digest, &n, EVP_sha256(), nullptr);
}

void Sha256ToHex(const uint8_t digest[kSha256Size], char out[2 * kSha256Size + 1])
{
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < kSha256Size; ++i) {
        // High half first: 0xA7 gives 10 and 7, written "a7".
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 15];
    }
    out[2 * kSha256Size] = 0;
}

} // namespace platform
