#!/usr/bin/env python3
"""Rebuilds the known-answer sealed set with Python's nacl.

Reads the kSetKat* constants of tests/unit/core/sealed_set_test.cpp (the
inputs and the bytes of the one-piece set our split must write) and builds
the part behind the trailer as docs/sealed-sets.md lays it out: the padding
count byte, the 80-byte seal header (version, Argon2id, one lane,
XChaCha20-Poly1305, passes, memory in KiB, chunk size, salt, nonce prefix,
password check), the chunks sealed with nacl under the trailer's bytes
(CRC-32 and checksum flag read as zeros) and the header as associated data,
each nonce the prefix, a 7-byte little-endian index and a kind byte (0 more
follow, 1 final, 2 check), then the zero padding. The trailer's CRC-32 is
checked against zlib's. Compares byte for byte.

Usage: check_sealed_set.py [path/to/sealed_set_test.cpp]
"""
import os
import re
import sys
import zlib

try:
    import nacl.bindings
    import nacl.pwhash
except ImportError:
    print("check_sealed_set.py: python3-nacl is missing (scripts/install-deps.sh)",
          file=sys.stderr)
    sys.exit(1)

here = os.path.dirname(os.path.abspath(__file__))
source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    here, "..", "unit", "core", "sealed_set_test.cpp")
text = open(source, encoding="utf-8").read()


def constant(name):
    """A kSetKat constant: the text of a C string literal, or a number."""
    m = re.search(r"constexpr char %s\[\] =((?:\s*\"[^\"\\]*\")+);" % name, text)
    if m:
        return "".join(re.findall(r"\"([^\"\\]*)\"", m.group(1)))
    m = re.search(r"constexpr uint32_t %s = (\d+);" % name, text)
    if m:
        return int(m.group(1))
    sys.exit("check_sealed_set.py: %s not found in %s" % (name, source))


def nonce(prefix, index, kind):
    return prefix + index.to_bytes(7, "little") + bytes([kind])


def u32(value):
    return value.to_bytes(4, "little")


password = constant("kSetKatPassword").encode()
salt = bytes.fromhex(constant("kSetKatSalt"))
prefix = bytes.fromhex(constant("kSetKatPrefix"))
passes = constant("kSetKatPasses")
memory_kib = constant("kSetKatMemoryKib")
chunk_size = constant("kSetKatChunkSize")
plain = constant("kSetKatSource").encode()
piece = bytes.fromhex(constant("kSetKatPiece"))

failed = 0


def check(what, got, want):
    global failed
    if got != want:
        print("check_sealed_set.py: %s: the set holds %s, nacl gives %s"
              % (what, got.hex(), want.hex()))
        failed = 1
    else:
        print("check_sealed_set.py: %s agrees (%d bytes)" % (what, len(got)))


# The trailer: 644 bytes (no self-joining texts), its length in its last 4.
trailer_length = 644
check("trailer length", piece[640:644], u32(trailer_length))
trailer = piece[:trailer_length]
check("CRC-32 and checksum flag", trailer[595:600], u32(zlib.crc32(plain)) + b"\x01")

key = nacl.pwhash.argon2id.kdf(32, password, salt, opslimit=passes, memlimit=memory_kib * 1024)
seal = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt
check_value = seal(bytes(16), None, nonce(prefix, 0, 2), key)
header = (bytes([1, 1, 1, 1]) + u32(passes) + u32(memory_kib) + u32(chunk_size) + salt + prefix
          + check_value)
associated = trailer[:595] + bytes(5) + trailer[600:] + header
chunks = [plain[i:i + chunk_size] for i in range(0, len(plain), chunk_size)] or [b""]
sealed = b"".join(seal(chunk, associated, nonce(prefix, i, 1 if i == len(chunks) - 1 else 0), key)
                  for i, chunk in enumerate(chunks))
padding = (8 - len(plain) % 8) % 8
expected = bytes([padding]) + header + sealed + bytes(padding)
check("padding count, seal header, chunks, padding", piece[trailer_length:], expected)
sys.exit(failed)
