// The content hash against XXH3 values of Debian's python3-xxhash and xxhsum tool
// (content_hash_reference.py), whole and fed in pieces, and of a file read for an identity.
#include "foundation/content_hash.h"
#include "foundation/file_identity.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

std::vector<unsigned char> pattern(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + 7) & 0xff);
    return bytes;
}

// Lengths at the bounds of the hash's short inputs (3, 8, 16, 128, 240 bytes), its 64-byte
// stripes and 1 KB blocks, the 256 bytes its stream gathers before it mixes, and one past a 1 MB
// block of the file reader.
const struct {
    std::size_t length;
    uint64_t hash;
} kReference[] = {
    {0, 0x2d06800538d394c2ull},       {1, 0x4c5cca45d0f4811full},    {3, 0x6e3e2670e61106acull},
    {4, 0x5c4c63133443d03full},       {7, 0x46a5c724d51fe43full},    {8, 0xf9fd4dd0b04d78f5ull},
    {9, 0x7c20df9712c26edfull},       {16, 0x86abf6baccea0858ull},   {17, 0xb58bf5dc5022d071ull},
    {31, 0x48442fcd5518b086ull},      {32, 0xe3712ed84c04a66eull},   {33, 0xa4dee99b093e1f73ull},
    {63, 0x30ca01f63dcc223bull},      {64, 0x1291d2d4042330ddull},   {65, 0x97c6bf83217e5ec9ull},
    {100, 0x5da67eac6d4093d5ull},     {128, 0x10d17f72c0ccba41ull},  {129, 0x1648bdc3db49d1a2ull},
    {240, 0xb6cfaf343fab81e6ull},     {241, 0x956cae592c67279eull},  {255, 0x64a6073025eb7929ull},
    {256, 0xb15e550733c5dfacull},     {257, 0x87b3bf2d941cf085ull},  {1000, 0x571d5cbfef44331bull},
    {1024, 0x70bd377d9574f4bbull},    {1025, 0x66c4487c41e127a7ull}, {4096, 0x9ddd66c14af0daffull},
    {1048589, 0x53c80c3e66e20d20ull},
};

} // namespace

TEST(ContentHash, EqualsTheReferenceWholeAndInPieces)
{
    for (const auto& k : kReference) {
        SCOPED_TRACE(k.length);
        const std::vector<unsigned char> bytes = pattern(k.length);
        zlContentHash whole;
        whole.add(bytes.data(), bytes.size());
        EXPECT_EQ(whole.result(), k.hash);
        // Pieces that end inside and across stripes and the stream's gathered bytes, with empty
        // ones between.
        for (const std::size_t piece : {std::size_t(1), std::size_t(5), std::size_t(31), std::size_t(33),
                                        std::size_t(255), std::size_t(257)}) {
            zlContentHash parts;
            for (std::size_t at = 0; at < bytes.size(); at += piece) {
                parts.add(bytes.data() + at, std::min(piece, bytes.size() - at));
                parts.add(bytes.data(), 0);
            }
            EXPECT_EQ(parts.result(), k.hash) << "pieces of " << piece;
        }
    }
}

TEST(ContentHash, OfAFileByPurpose)
{
    // One byte past the 1 MB block of the reader; the SHA-256 is that of Python's hashlib.
    QTemporaryDir dir;
    const std::vector<unsigned char> bytes = pattern(1048589);
    const QString name = dir.filePath("f.bin");
    zlWriteFileBytes(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    const struct {
        zlIdentityHash purpose;
        QByteArray hash;
    } rows[] = {
        {zlHASH_CACHE, QByteArrayLiteral("53c80c3e66e20d20")},
        {zlHASH_JOURNAL,
         QByteArrayLiteral("27f073e66e733e30e198a797d2035c5d7cdee4d4ffd21e3c39ea3d52b0859187")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.purpose);
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        zlFileIdentity id;
        EXPECT_TRUE(zlIdentifyOpenFile(fd, row.purpose, id));
        ::close(fd);
        EXPECT_EQ(id.hash, row.hash);
        EXPECT_EQ(id.size, 1048589);
    }
    zlFileIdentity id;
    EXPECT_FALSE(zlIdentifyOpenFile(-1, zlHASH_CACHE, id)) << "no descriptor, no identity";
    EXPECT_TRUE(id.none());
    // A source is hashed only once opened as an input file, which neither a missing name nor a
    // folder is.
    QFile missing;
    EXPECT_FALSE(
        zlOpenInputFile(missing, zlOutsidePath(dir.filePath("none.bin")), QIODevice::ReadOnly, nullptr));
    QFile folder;
    EXPECT_FALSE(zlOpenInputFile(folder, zlOutsidePath(dir.path()), QIODevice::ReadOnly, nullptr))
        << "a folder is no file";
}
