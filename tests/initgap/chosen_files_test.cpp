// The readers of the initial-gap files a user chooses (best-fit patterns, measurements and the
// listings they are made from, best-fit gap files, gap stencils) take only a regular file within
// the size bound: a pipe put at the name is never waited on, a larger text never read, and each
// says it could not open the file.
#include "best_fit_test_scene.h"
#include "foundation/outside_path.h"
#include "odd_inputs.h"
#include "test_files.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <unistd.h>

namespace
{

struct ReaderRow {
    const char* what;
    // Reads the file with the scene set up as the reader needs it; the reader's status.
    std::function<int(zlBestFitTestScene&, const zlFileTarget&)> read;
};

const ReaderRow kReaders[] = {
    {"a best-fit pattern",
     [](zlBestFitTestScene& t, const zlFileTarget& file) { return t.scene.readBestFitPattern(file); }},
    {"best-fit measurements",
     [](zlBestFitTestScene& t, const zlFileTarget& file) { return t.scene.readBestFitMeasurements(file); }},
    {"the listing measurements are made from",
     [](zlBestFitTestScene& t, const zlFileTarget& file) {
         t.scene.numStencilNodes = 2;
         t.scene.bestFitPoints.resize(4);
         const QString out = t.path(QStringLiteral("out.bfm"));
         const int status =
             t.scene.convertBestFitMeasurements(file, zlOutsidePath(out), QString(), QString());
         EXPECT_FALSE(QFile::exists(out));
         return status;
     }},
    {"a best-fit gap file",
     [](zlBestFitTestScene& t, const zlFileTarget& file) { return t.scene.readBestFitGapFile(file); }},
    {"the gap values of a best-fit gap file",
     [](zlBestFitTestScene& t, const zlFileTarget& file) {
         t.scene.bestFitPoints.resize(1);
         return t.scene.readBestFitGapValues(file);
     }},
    {"a gap stencil",
     [](zlBestFitTestScene& t, const zlFileTarget& file) { return t.scene.readGapStencil(file); }},
};

} // namespace

// Rows of four numbers past the size bound: a text every reader would take lines of.
bool makeLargeText(const QString& name)
{
    QByteArray text;
    while (text.size() <= zlInputSizeLimit())
        text += "1 2 3 4\r\n";
    zlWriteFileBytes(name, text);
    return QFileInfo(name).size() > zlInputSizeLimit();
}

TEST(ChosenInitialGapFiles, APipeOrATextPastTheSizeBoundIsNotOpened)
{
    const zlInputLimitsScope limits(64, 4096);
    for (const ReaderRow& reader : kReaders)
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(std::string(reader.what) + (pipe ? ", a pipe" : ", a large text"));
            zlBestFitTestScene t;
            const QString name = t.path(QStringLiteral("chosen.txt"));
            ASSERT_TRUE(pipe ? zlMakeOddInput(zlODD_PIPE, name) : makeLargeText(name));
            ::alarm(60); // a reader that waits on the pipe is ended here, and the test with it
            EXPECT_EQ(reader.read(t, zlOutsidePath(name)), -1);
            ::alarm(0);
        }
}

namespace
{

// A whole file a reader takes, and the line of it that a spoiled number replaces.
struct WholeFile {
    const char* what;
    QStringList lines;
    int spoiled;                                // the index of the line a number of it is spoiled in
    std::function<QString(const QString&)> row; // that line with the number given
    ReaderRow reader;
    // What reading gave, for a file that must not read: refused (not 0), or nothing read.
    std::function<bool(int, const zlBestFitTestScene&)> refused;
};

bool notZero(int status, const zlBestFitTestScene&)
{
    return status != 0;
}

const QStringList kGapLines = {" numBestFitNodes = 4",
                               " partsIndex = 0  1",
                               " n \tnodeID \tx \ty \tz \tGAP \tpoint_name",
                               "  1  1  10  10  0  0.25   P1",
                               "  2  2  20  10  0  1.5   P2",
                               "  3  4  20  20  0  0   P3",
                               "  4  3  10  20  0  0.5   P4",
                               " numAddNodes = 1",
                               " n \tnodeID \tx \ty \tz \tGAP \tpoint_name",
                               "  5  1  12  12  0  0.48   A5",
                               " QuadranglesBF = 1",
                               "  1  2  3  4",
                               " QuadranglesAdd = 1",
                               "  1  5  3  4"};

const WholeFile kWholeFiles[] = {
    {"a best-fit pattern", zlBestFitPatternLines(), 5, [](const QString& v) { return "3 8 " + v + " 0 P3"; },
     kReaders[0], notZero},
    {"best-fit measurements",
     {"part_ID = 0", "pivotPartNodes = 2", "n x y z nx ny nz name", "1 0 0 0 0 0 1 M1", "2 8 0 0 0 0 1 M2",
      "part_ID = 1", "joinedPartNodes = 2", "n x y z name", "1 0 0 0.5 J1", "2 8 0 0.5 J2"},
     8,
     [](const QString& v) { return "1 0 " + v + " 0.5 J1"; },
     {"best-fit measurements",
      [](zlBestFitTestScene& t, const zlFileTarget& file) {
          t.scene.numStencilNodes = 2;
          return t.scene.readBestFitMeasurements(file);
      }},
     // A file of no section (empty, junk of no key) reads as no measurement, which its action
     // tells.
     [](int status, const zlBestFitTestScene& t) {
         return status != 0 || t.scene.bestFitMeasurements.isEmpty();
     }},
    {"a best-fit gap file", kGapLines, 5,
     [](const QString& v) { return "  3  4  20  20  0  " + v + "   P3"; }, kReaders[3], notZero},
    {"the gap values of a best-fit gap file",
     kGapLines,
     5,
     [](const QString& v) { return "  3  4  20  20  0  " + v + "   P3"; },
     {"the gap values of a best-fit gap file",
      [](zlBestFitTestScene& t, const zlFileTarget& file) {
          t.scene.bestFitPoints.resize(5);
          return t.scene.readBestFitGapValues(file);
      }},
     notZero},
    {"a gap stencil",
     {"method = 0", "numSlots = 1", "numPoints = 0 : pivotPart slotPart x y z Nx Ny Nz", "slotParts1 = 1 2",
      "numStencilNodes = 4 : n nodeID x y z GAP point_name", " 1  11  0 0 0  0.5  \t A1",
      " 2  12  1 0 0  1.5  \t A2", " 3  -13  1 1 0  7  \t B2", " 4  -14  0 1 0  7  \t B1", "",
      "NumQuadrangles = 1", "1  2  3  4  "},
     6,
     [](const QString& v) { return " 2  12  1 0 " + v + "  1.5  \t A2"; },
     kReaders[5],
     notZero},
};

} // namespace

// Every reader of the initial-gap files a user chooses refuses a file spoiled as a copy, a disk or
// a mail spoils one: a number that is not finite or beyond a float, a file cut at half, an empty
// one, and junk with or without a zero byte. None reads such a file as a shorter or emptier one.
TEST(ChosenInitialGapFiles, SpoiledFilesAreRefused)
{
    QByteArray junk;
    for (int i = 0; i < 600; ++i)
        junk += char(1 + (i * 131 + 7) % 254);
    QByteArray printable;
    for (int i = 0; i < 600; ++i)
        printable += i % 40 == 39 ? '\n' : char('!' + (i * 37) % 90);
    for (const WholeFile& file : kWholeFiles) {
        {
            SCOPED_TRACE(std::string(file.what) + ", whole");
            zlBestFitTestScene t;
            EXPECT_EQ(
                file.reader.read(t, zlOutsidePath(t.write(QStringLiteral("f.txt"), zlCrlf(file.lines)))), 0);
        }
        QStringList numbers = {"nan", "inf", "1e999"};
        QVector<QPair<QString, QByteArray>> spoiled;
        for (const QString& v : numbers) {
            QStringList lines = file.lines;
            lines[file.spoiled] = file.row(v);
            spoiled.append({v, zlCrlf(lines)});
        }
        const QByteArray whole = zlCrlf(file.lines);
        spoiled.append({"cut at half", whole.left(whole.size() / 2)});
        spoiled.append({"empty", QByteArray()});
        spoiled.append({"junk with a zero byte", junk.left(200) + '\0' + junk.mid(200)});
        spoiled.append({"junk without", printable});
        for (const auto& s : spoiled) {
            SCOPED_TRACE(std::string(file.what) + ", " + s.first.toStdString());
            zlBestFitTestScene t;
            const int status = file.reader.read(t, zlOutsidePath(t.write(QStringLiteral("f.txt"), s.second)));
            EXPECT_TRUE(file.refused(status, t)) << "status " << status;
        }
    }
}
