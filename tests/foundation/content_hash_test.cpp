// The content hash against XXH64 values from a second implementation (content_hash_reference.py),
// whole and fed in pieces, and of a file.
#include "foundation/content_hash.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

namespace
{

std::vector<unsigned char> pattern(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + 7) & 0xff);
    return bytes;
}

// Lengths around the 32-byte stripe and the 8- and 4-byte tails, and one past a 1 MB block.
const struct {
    std::size_t length;
    uint64_t hash;
} kReference[] = {
    {0, 0xef46db3751d8e999ull},       {1, 0xa96c7f0ce858bbb7ull},   {3, 0xbed43740ee6332bbull},
    {4, 0xfa212ae44b3bb23dull},       {7, 0x2744460dd675d2c0ull},   {8, 0x994b676b71ce94ddull},
    {9, 0x572b84c18b983af8ull},       {31, 0x6711d55e306b5d8full},  {32, 0x07f7b8e3bc5d6e25ull},
    {33, 0x09f85eeb4e1cbe9full},      {63, 0xb7c9968c066cb6a5ull},  {64, 0x50d4159a0411632eull},
    {65, 0xd277176bff863efcull},      {100, 0x9ddada11d3dc2d8full}, {1000, 0x0bf0bdbcc82eb373ull},
    {1048589, 0xc950d63a263464efull},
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
        // Pieces that end inside and across stripes, with empty ones between.
        for (const std::size_t piece : {std::size_t(1), std::size_t(5), std::size_t(31), std::size_t(33)}) {
            zlContentHash parts;
            for (std::size_t at = 0; at < bytes.size(); at += piece) {
                parts.add(bytes.data() + at, std::min(piece, bytes.size() - at));
                parts.add(bytes.data(), 0);
            }
            EXPECT_EQ(parts.result(), k.hash) << "pieces of " << piece;
        }
    }
}

TEST(ContentHash, OfAFile)
{
    QTemporaryDir dir;
    const std::vector<unsigned char> bytes = pattern(1048589);
    const QString name = dir.filePath("f.bin");
    zlWriteFileBytes(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    uint64_t hash = 0;
    ASSERT_TRUE(zlHashFile(name, &hash));
    EXPECT_EQ(hash, 0xc950d63a263464efull);
    EXPECT_FALSE(zlHashFile(dir.filePath("none.bin"), &hash));
    EXPECT_FALSE(zlHashFile(dir.path(), &hash)) << "a folder is no file";
}
