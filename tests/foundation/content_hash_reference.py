# Reference values for content_hash_test.cpp: XXH64 (seed 0) of the test's byte pattern at each
# length, from the xxhash module of Debian's python3-xxhash. Run as /usr/bin/python3.
import xxhash

LENGTHS = [0, 1, 3, 4, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100, 1000, (1 << 20) + 13]


def pattern(n):
    return bytes((i * 131 + 7) & 0xFF for i in range(n))


for n in LENGTHS:
    print("{%d, 0x%sull}," % (n, xxhash.xxh64(pattern(n)).hexdigest()))
