/* Link and run check for the mingw builds of libsodium: sodium_init, one
 * Argon2id derivation at the library's smallest cost, and an
 * XChaCha20-Poly1305 seal/open round trip that must also refuse one
 * changed byte. Prints "sodium ok <version>" and exits 0 on success. */
#include <sodium.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    unsigned char salt[crypto_pwhash_SALTBYTES] = {1, 2, 3};
    unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES] = {4, 5, 6};
    unsigned char msg[1000], sealed[sizeof msg + crypto_aead_xchacha20poly1305_ietf_ABYTES];
    unsigned char back[sizeof msg];
    unsigned long long sealed_len = 0, back_len = 0;
    size_t i;

    if (sodium_init() < 0) {
        puts("sodium_init failed");
        return 1;
    }
    if (crypto_pwhash(key, sizeof key, "password", 8, salt,
                      crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        puts("crypto_pwhash failed");
        return 1;
    }
    for (i = 0; i < sizeof msg; ++i)
        msg[i] = (unsigned char)(i * 7);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed, &sealed_len, msg, sizeof msg,
                                               NULL, 0, NULL, nonce, key);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(back, &back_len, NULL, sealed, sealed_len,
                                                   NULL, 0, nonce, key) != 0 ||
        back_len != sizeof msg || memcmp(back, msg, sizeof msg) != 0) {
        puts("round trip failed");
        return 1;
    }
    sealed[10] ^= 1;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(back, &back_len, NULL, sealed, sealed_len,
                                                   NULL, 0, nonce, key) == 0) {
        puts("a changed byte was not refused");
        return 1;
    }
    printf("sodium ok %s\n", sodium_version_string());
    return 0;
}
