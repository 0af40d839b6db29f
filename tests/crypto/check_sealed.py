#!/usr/bin/env python3
"""Recomputes the sealed cipher's known answers with Python's nacl.

Reads the kKat* constants of tests/unit/transforms/sealed_cipher_test.cpp
(the inputs and the bytes our glue must give), derives the key with
nacl.pwhash.argon2id and seals with nacl's XChaCha20-Poly1305 (IETF), builds
each nonce as the set layout says (prefix, 7-byte little-endian index, kind
byte: 0 more follow, 1 final, 2 password check) and compares. An independent
implementation path over the same libsodium: what it catches is our glue
putting the wrong bytes in (nonce, associated data, cost units, salt).

Usage: check_sealed.py [path/to/sealed_cipher_test.cpp]
"""
import ast
import os
import re
import sys

try:
    import nacl.bindings
    import nacl.pwhash
except ImportError:
    print("check_sealed.py: python3-nacl is missing (scripts/install-deps.sh)", file=sys.stderr)
    sys.exit(1)

here = os.path.dirname(os.path.abspath(__file__))
source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    here, "..", "unit", "transforms", "sealed_cipher_test.cpp")
text = open(source, encoding="utf-8").read()


def constant(name):
    """A kKat constant: a C string literal as bytes, or a number."""
    m = re.search(r"constexpr char %s\[\] =((?:\s*\"(?:[^\"\\]|\\.)*\")+);" % name, text)
    if m:
        # Adjacent literals join; C escapes of the kind used there (\xNN)
        # read the same in Python.
        return b"".join(ast.literal_eval("b" + part)
                        for part in re.findall(r"\"(?:[^\"\\]|\\.)*\"", m.group(1)))
    m = re.search(r"constexpr uint32_t %s = (\d+);" % name, text)
    if m:
        return int(m.group(1))
    sys.exit("check_sealed.py: %s not found in %s" % (name, source))


def nonce(prefix, index, kind):
    return prefix + index.to_bytes(7, "little") + bytes([kind])


password = constant("kKatPassword")
salt = bytes.fromhex(constant("kKatSalt").decode())
prefix = bytes.fromhex(constant("kKatPrefix").decode())
associated = constant("kKatAssociated")
key = nacl.pwhash.argon2id.kdf(32, password, salt,
                               opslimit=constant("kKatPasses"),
                               memlimit=constant("kKatMemoryKib") * 1024)
seal = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt
computed = {
    "kKatKey": key,
    "kKatChunk0Sealed": seal(constant("kKatChunk0Plain"), associated, nonce(prefix, 0, 0), key),
    "kKatChunk1Sealed": seal(constant("kKatChunk1Plain"), associated, nonce(prefix, 1, 1), key),
    "kKatCheck": seal(bytes(16), None, nonce(prefix, 0, 2), key),
}
failed = 0
for name, value in computed.items():
    want = constant(name).decode()
    if value.hex() != want:
        print("check_sealed.py: %s: nacl gives %s, the test expects %s" % (name, value.hex(), want))
        failed = 1
    else:
        print("check_sealed.py: %s agrees (%d bytes)" % (name, len(value)))
sys.exit(failed)
