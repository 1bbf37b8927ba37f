// libsodium's functions as the protected passwords and the update signatures
// use them, opened with the first of those (see LazyLibrary). Without the
// library nothing is sealed, opened or verified; memory is still wiped and
// random bytes still come from the kernel.
#include "common/LazyLibrary.h"

#include <sodium.h>

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

LazyLibrary &sodiumLibrary()
{
    static LazyLibrary library("libsodium.so.23");
    return library;
}

void wipe(void *memory, size_t length) { explicit_bzero(memory, length); }

void kernelRandom(void *buffer, size_t size)
{
    auto *out = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        const ssize_t n = getrandom(out, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::abort(); // never hand out a key that is not random
        out += n;
        size -= size_t(n);
    }
}

} // namespace

#define SODIUM_FUNCTION(ret, name, params, args, fail) \
    VELMARA_LAZY_FUNCTION(sodiumLibrary(), ret, name, params, args, fail)

extern "C" {

SODIUM_FUNCTION(int, sodium_init, (), (), -1)
SODIUM_FUNCTION(void, sodium_memzero, (void *const memory, const size_t length), (memory, length),
                wipe(memory, length))
SODIUM_FUNCTION(void, randombytes_buf, (void *const buffer, const size_t size), (buffer, size),
                kernelRandom(buffer, size))
SODIUM_FUNCTION(int, crypto_secretbox_easy,
                (unsigned char *c, const unsigned char *m, unsigned long long mlen, const unsigned char *n,
                 const unsigned char *k),
                (c, m, mlen, n, k), -1)
SODIUM_FUNCTION(int, crypto_secretbox_open_easy,
                (unsigned char *m, const unsigned char *c, unsigned long long clen, const unsigned char *n,
                 const unsigned char *k),
                (m, c, clen, n, k), -1)
SODIUM_FUNCTION(int, crypto_sign_seed_keypair, (unsigned char *pk, unsigned char *sk, const unsigned char *seed),
                (pk, sk, seed), -1)
SODIUM_FUNCTION(int, crypto_sign_detached,
                (unsigned char *sig, unsigned long long *siglen, const unsigned char *m, unsigned long long mlen,
                 const unsigned char *sk),
                (sig, siglen, m, mlen, sk), -1)
SODIUM_FUNCTION(int, crypto_sign_verify_detached,
                (const unsigned char *sig, const unsigned char *m, unsigned long long mlen, const unsigned char *pk),
                (sig, m, mlen, pk), -1)

} // extern "C"
