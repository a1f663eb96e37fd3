#!/usr/bin/env python3
"""Writes the seed corpus of vecmath_fuzz (tests/fuzz/corpus/): one seed per function slot with
each form, mode, handler behaviour and caller setting taken in turn, and inputs that mix the
special values (zeros, subnormals, infinities, NaNs, negative numbers) with ordinary ones. The
byte layout is described at the top of kernels_fuzz.cpp. Re-running it rewrites the same files."""
import os
import struct

SPECIALS = [0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00800000, 0x7F7FFFFF, 0x7F800000,
            0xFF800000, 0x7FC00000, 0x7FA00001, 0xBF800000, 0x3F800000, 0x3F000000, 0x42B17218,
            0xC2CFF1B5, 0x4B000001, 0x3EFFFFFF, 0x40490FDB, 0xC0000000, 0x501502F9]
# Caller MXCSR settings: default, toward zero with invalid unmasked, upward with FTZ/DAZ and every
# exception unmasked, downward with flags already raised.
CALLERS = [0x1F80, 0x7F00, 0xC040, 0x3F93]
X87 = [0x3F, 0x3B, 0x40 | 0x3F, 0xC0 | 0x32]


def seed(k):
    form = k % 4
    flags = form | (4 if k % 5 == 1 else 0) | (8 if k % 7 == 3 else 0) | (16 if k % 3 else 0)
    flags |= (32 if k % 6 == 1 else 0) | (64 if k % 8 == 5 else 0)
    n = [1, 7, 8, 9, 31, 33, 45, 70, 100, 257][k % 10]
    strides = [(2, 3), (-1, 1), (0, 2), (3, 0), (-16, 5), (1, -2), (5, 5), (16, -16)][k % 8]
    out = bytes([k, flags, n & 0xFF, n >> 8, strides[0] & 0xFF, strides[1] & 0xFF, k % 16,
                 (k * 7) % 16]) + struct.pack('<H', CALLERS[k % 4]) + bytes([X87[k % 4]])
    for i in range(24):
        v = SPECIALS[(k + i) % len(SPECIALS)] if i % 3 == 0 else 0x3DCCCCCD + (k * 2654435761 + i * 40503) % 0x3000000
        out += struct.pack('>I', v)
    return out


def main():
    corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
    os.makedirs(corpus, exist_ok=True)
    for k in range(64):
        with open(os.path.join(corpus, f'seed-{k:02d}'), 'wb') as f:
            f.write(seed(k))


if __name__ == '__main__':
    main()
