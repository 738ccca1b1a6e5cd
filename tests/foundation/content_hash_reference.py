# Reference values for content_hash_test.cpp: XXH3 (64 bits, seed 0) of the test's byte pattern at
# each length, from the xxhash module of Debian's python3-xxhash. Run as /usr/bin/python3. The
# longest is also hashed by the xxhsum tool of Debian's xxhash (a build of the hash of its own),
# when it is installed.
import shutil
import subprocess
import tempfile

import xxhash

LENGTHS = [0, 1, 3, 4, 7, 8, 9, 16, 17, 31, 32, 33, 63, 64, 65, 100, 128, 129, 240, 241, 255, 256, 257,
           1000, 1024, 1025, 4096, (1 << 20) + 13]


def pattern(n):
    return bytes((i * 131 + 7) & 0xFF for i in range(n))


for n in LENGTHS:
    print("{%d, 0x%sull}," % (n, xxhash.xxh3_64(pattern(n)).hexdigest()))

if shutil.which("xxhsum"):
    with tempfile.NamedTemporaryFile() as f:
        f.write(pattern(LENGTHS[-1]))
        f.flush()
        out = subprocess.run(["xxhsum", "-H3", f.name], capture_output=True, text=True, check=True).stdout
        print("xxhsum -H3 of the longest: %s" % out.split()[-1])
