// The generated fixture blocks read with the term records of the calculation layer and written
// back by them byte for byte: the installed fasteners and the fastening library.
#include "calc/fixture_terms.h"
#include "calc/term_text_records.h"
#include "examples/example_project.h"
#include "foundation/text_fields.h"

#include "test_files.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Reads every block after the count line; each one must come back unchanged from writeText.
std::vector<zlFastenerTerm> readBlocks(const QByteArray& file, int expectedCount)
{
    std::vector<zlFastenerTerm> terms;
    // The expected count is part of the head, so a file announcing another number fails here. The
    // head's length also fixes where the first block starts.
    const QByteArray head = "numFixtures=" + QByteArray::number(expectedCount) + "\r\n";
    EXPECT_TRUE(file.startsWith(head));
    const QByteArray text = file.mid(head.size()); // zero-terminated by QByteArray
    const char* p = text.constData();
    for (int k = 0; k < expectedCount; ++k) {
        // The type code is read without moving p, so readText below starts at the same byte.
        EXPECT_EQ(zlReadTermTypeCode(p), zlTermFastener) << k;
        zlFastenerTerm term;
        const char* next = nullptr;
        zlTextFields fields(QStringLiteral("fixtures.dat"), text);
        EXPECT_TRUE(term.readText(fields, p, &next)) << k;
        // A failed EXPECT does not end the loop, so a block that left no end pointer must do it
        // here. next serves only as this sign; p moves by the written length.
        if (!next)
            break;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        term.writeText(&out);
        // The slice is as long as the written text, so a record written too short still matches
        // here, but p then stops inside the block and the next type code or the final zero check
        // fails.
        const QByteArray block = text.mid(static_cast<int>(p - text.constData()), out.data().size());
        EXPECT_EQ(out.data().toStdString(), block.toStdString()) << k;
        p += out.data().size();
        terms.push_back(term);
    }
    // With the expected blocks consumed, p must stand on the closing zero; leftover bytes show up
    // here.
    EXPECT_EQ(*p, '\0');
    return terms;
}

} // namespace

TEST(ExampleTerms, FastenersAndLibraryReadByTheTermRecords)
{
    QTemporaryDir dir;
    zlExampleOptions o;
    o.gridSize = 3;
    o.fastenerForce = 750;
    ASSERT_TRUE(zlWriteExampleProject(o, dir.path()));

    const std::vector<zlFastenerTerm> installed =
        readBlocks(zlReadFileBytes(dir.filePath("example_fixinst.dat")), 3);
    ASSERT_EQ(installed.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const zlFastenerTerm& t = installed[k];
        // k = 0, 1, 2 gives x = 10, 20, 30 at y = 20.
        const zlV3d at(10.0f * (k + 1), 20.0f, 0.0f); // middle row of the 3 × 3 grid
        EXPECT_EQ(t.name, "ExampleFastener");
        EXPECT_EQ(t.holeIndex, k);
        EXPECT_EQ(t.partIndices, QVector<int32_t>({0, 1}));
        ASSERT_EQ(t.startPositions.size(), 2);
        for (const zlV3d& v :
             {t.pivotPosition, t.startPositions[0], t.startPositions[1], t.endPositions[1]}) {
            EXPECT_EQ(v.x, at.x);
            EXPECT_EQ(v.y, at.y);
            EXPECT_EQ(v.z, at.z);
        }
        EXPECT_EQ(t.forceN, 750.0f);
        EXPECT_EQ(t.diameter, 3.2f);
        EXPECT_EQ(t.color, 0xffaaaa1fu);
    }

    const std::vector<zlFastenerTerm> library = readBlocks(zlReadFileBytes(dir.filePath("fixlib.dat")), 1);
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0].name, "ExampleFastener");
    EXPECT_TRUE(library[0].partIndices.isEmpty());
    // A library entry is not installed anywhere, so it has no parts and hole index -1.
    EXPECT_EQ(library[0].holeIndex, -1);
    EXPECT_EQ(library[0].forceN, 750.0f);
}
