// The model load: a small deck, the loading signals, every failure text with the partial model
// it leaves, compressed files, dropped duplicates, SPC1/SPC constraints, scalar points and the
// report of recognised cards.
#include "card_builder.h"
#include "deck_lines.h"
#include "fem/bdf_model.h"
#include "foundation/outside_path.h"
#include "qt_print.h"
#include "recording_sink.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>

namespace
{

// The corners of a unit square, in the order kQuad names them. Together with kMaterial, kShell and
// kQuad they make a deck that loads; the failure cases leave out or replace one piece at a time,
// so each piece has to end its own last line.
const std::string kNodes =
    lines({line({"GRID", "1", "", "0.", "0.", "0."}), line({"GRID", "2", "", "1.", "0.", "0."}),
           line({"GRID", "3", "", "1.", "1.", "0."}), line({"GRID", "4", "", "0.", "1.", "0."})});
// 2.1+5 is the bulk-data short form of 2.1e5. The shear modulus is left blank, so the model has to
// derive it from the other two constants.
const std::string kMaterial = line({"MAT1", "1", "2.1+5", "", ".3"}) + "\n";
const std::string kShell = line({"PSHELL", "1", "1", ".1"}) + "\n";
const std::string kQuad = line({"CQUAD4", "1", "1", "1", "2", "3", "4"}) + "\n";

// A deck file in a temporary folder, loaded by a model with a recording sink.
class ModelLoad : public ::testing::Test
{
  protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.path() + "/" + name;
        // The name may hold a folder of its own, as in parts.qz/deck.dat, which has to exist
        // before the file can be written.
        QDir().mkpath(QFileInfo(path).path());
        zlWriteFileBytes(path, bytes);
        return path;
    }
    bool load(const std::string& deck)
    {
        return loadFile(write("deck.dat", QByteArray::fromStdString(deck)));
    }
    bool loadFile(const QString& path)
    {
        // Each load gets a new model, so nothing of an earlier load can be mistaken for a result.
        // References into the old model end here. The sink is kept and goes on collecting, so a
        // test that checks the calls of one load clears it first.
        m_model = std::make_unique<zlBdfModel>(&m_sink);
        return m_model->load(zlOutsidePath(path));
    }
    QString error() const { return m_model->reader->errorMessage(); }

    QTemporaryDir m_dir;
    // Declared before the model, which is given its address: members are destroyed in reverse
    // order, so the sink outlives the model.
    RecordingSink m_sink;
    std::unique_ptr<zlBdfModel> m_model;
};

TEST_F(ModelLoad, ASmallShellDeckLoads)
{
    ASSERT_TRUE(load(kNodes + kMaterial + kShell + kQuad)) << error().toStdString();
    const zlBdfModel& m = *m_model;
    EXPECT_EQ(m.nodeCount, 4);
    ASSERT_EQ(m.nodes.size(), 4u);
    EXPECT_EQ(m.nodes[2].id, 3);
    EXPECT_EQ(m.nodes[2].x, 1.0f);
    EXPECT_EQ(m.nodes[2].y, 1.0f);
    ASSERT_EQ(m.materials.size(), 1u);
    // G = E / (2 (1 + nu)) = 210000 / 2.6.
    EXPECT_NEAR(m.materials[0]->values()[1], 80769.2308, 0.01);
    ASSERT_EQ(m.groups.size(), 1u);
    EXPECT_EQ(m.groups[0]->materialId(), 1);
    ASSERT_EQ(m.elements.size(), 1u);
    EXPECT_EQ(m.elements[0]->propertyId, 1);
    EXPECT_EQ(m.elements[0]->corners, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(m.coordSystems.empty());
    // Without constraint or scalar point cards there is no constraints object at all, not an empty
    // one, so users of the model have to test the pointer.
    EXPECT_EQ(m.constraints, nullptr);
    EXPECT_TRUE(QFileInfo::exists("Recognized_BDF.log"));

    // The build steps' signals and lines, after the reader's. Time stamps: "hh:mm:ss (dd.MM.yyyy)".
    QStringList steps =
        m_sink.calls.mid(m_sink.calls.indexOf(QRegularExpression("^log 1 Start reading ascii nodes.*")));
    // The stamp is checked for its form and then replaced by a fixed word, so that the whole list
    // can be compared whatever the clock says.
    const QRegularExpression stamp(" \\d\\d:\\d\\d:\\d\\d \\(\\d\\d\\.\\d\\d\\.\\d{4}\\)$");
    for (QString& call : steps)
        if (call.startsWith("log 1 ")) {
            EXPECT_TRUE(call.contains(stamp)) << call.toStdString();
            call.replace(stamp, " <time>");
        }
    // Progress is sent in percent before each item: four nodes give 0, 25, 50 and 75, a single
    // material only 0, and the records step, with no records to read, none. The order is part of
    // the check: the materials step sends its start before its log line, the other steps after it.
    const QStringList expected = {"log 1 Start reading ascii nodes at <time>",
                                  "start",
                                  "set 0",
                                  "set 25",
                                  "set 50",
                                  "set 75",
                                  "stop",
                                  "log 2 Read 4 nodes",
                                  "start",
                                  "log 1 Start reading ascii materials at <time>",
                                  "set 0",
                                  "stop",
                                  "log 1 Start reading groups at <time>",
                                  "start",
                                  "set 0",
                                  "stop",
                                  "log 1 Start reading ascii elements at <time>",
                                  "start",
                                  "set 0",
                                  "stop",
                                  "log 1 Start reading ascii records at <time>",
                                  "start",
                                  "stop"};
    EXPECT_EQ(steps, expected);
}

TEST_F(ModelLoad, EachFailureLeavesItsTextAndThePartialModel)
{
    // One character more than the 80 columns of a card line. The reader gives the line itself as
    // the error text, and nothing is built.
    const std::string tooLong(81, 'x');
    struct Case {
        const char* label;
        std::string deck;
        QString error;
        // The sizes show how far the load came: nodes, then materials, groups and elements. An
        // object that refuses its record is already stored and is counted, so GRID 5 in an unknown
        // system leaves five nodes, and the PSHELL with a negative thickness leaves one group.
        size_t nodes, materials, groups, elements;
    };
    // In the row on equal system ids, the CORD1R card defines two systems, 8 on grids 1, 2, 3 and
    // 7 on grids 1, 2, 4; the second clashes with the CORD2R card. The clash is reported with the
    // element already in place, hence its count of 1.
    const Case cases[] = {
        {"file format", tooLong + "\n" + kNodes, QString::fromStdString(tooLong), 0, 0, 0, 0},
        {"no nodes", kMaterial + kShell, "No existing nodes found\n", 0, 0, 0, 0},
        {"no materials", kNodes + kShell + kQuad, "No materials are defined in the model\n", 4, 0, 0, 0},
        {"no groups", kNodes + kMaterial + kQuad, "No groups defined in the model\n", 4, 1, 0, 0},
        {"no elements", kNodes + kMaterial + kShell, "No elements defined in the model\n", 4, 1, 1, 0},
        {"equal system ids",
         kNodes + kMaterial + kShell + kQuad +
             lines({line({"CORD2R", "7", "", "0.", "0.", "0.", "0.", "0.", "1."}),
                    line({"", "1.", "0.", "0."}), line({"CORD1R", "8", "1", "2", "3", "7", "1", "2", "4"})}),
         "Coordinate systems with equal indices are detected\n", 4, 1, 1, 1},
        // Records that their objects refuse: the record text; a failing object stays.
        {"grid in an unresolved system", kNodes + line({"GRID", "5", "9", "1."}) + "\n",
         "GRID     5        9        1.       ", 5, 0, 0, 0},
        {"MAT1 with one constant", kNodes + line({"MAT1", "1", "2.1+5"}) + "\n",
         "MAT1     1        2.1+5    ", 4, 1, 0, 0},
        {"PSHELL with a negative thickness", kNodes + kMaterial + line({"PSHELL", "1", "1", "-1."}) + "\n",
         "PSHELL   1        1        -1.      ", 4, 1, 1, 0},
        {"CTRIA3 with a repeated node",
         kNodes + kMaterial + kShell + line({"CTRIA3", "1", "1", "1", "2", "2"}) + "\n",
         "CTRIA3   1        1        1        2        2        ", 4, 1, 1, 1},
        {"RBE2 on grid 0", kNodes + kMaterial + kShell + kQuad + line({"RBE2", "9", "0", "123", "2"}) + "\n",
         "RBE2     9        0        123      2        ", 4, 1, 1, 1},
        // Grid and element ids are checked as read, before the renumbering makes them positions.
        {"GRID id 0", kNodes + line({"GRID", "0", "", "2.", "0.", "0."}) + "\n" + kMaterial + kShell + kQuad,
         "GRID     0                 2.       0.       0.       ", 0, 0, 0, 0},
        {"GRID id -7", kNodes + line({"GRID", "-7", "", "2."}) + "\n" + kMaterial + kShell + kQuad,
         "GRID     -7                2.       ", 0, 0, 0, 0},
        {"CQUAD4 id 0", kNodes + kMaterial + kShell + line({"CQUAD4", "0", "1", "1", "2", "3", "4"}) + "\n",
         "CQUAD4   0        1        1        2        3        4        ", 0, 0, 0, 0},
        {"CTRIA3 id -7",
         kNodes + kMaterial + kShell + kQuad + line({"CTRIA3", "-7", "1", "1", "2", "3"}) + "\n",
         "CTRIA3   -7       1        1        2        3        ", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The sink is shared by all rows, and a line of kind 128 left from an earlier row would
        // break the check for none below.
        m_sink.calls.clear();
        EXPECT_FALSE(load(c.deck));
        EXPECT_EQ(error(), c.error);
        EXPECT_EQ(m_model->nodes.size(), c.nodes);
        EXPECT_EQ(m_model->materials.size(), c.materials);
        EXPECT_EQ(m_model->groups.size(), c.groups);
        EXPECT_EQ(m_model->elements.size(), c.elements);
        // The count stays 0 after each of these failures, even where four or five nodes are
        // stored, so it must not be taken for the size of a partial model.
        EXPECT_EQ(m_model->nodeCount, 0);
        // Only a failed file read (the renumbering and its id checks included) sends a line of
        // its own.
        const QStringList errors = m_sink.calls.filter(QRegularExpression("^log 128 "));
        // The label decides which check applies, so a new row on an id refused by the reader needs
        // " id " with both blanks in its label. The row "equal system ids" does not match, because
        // an s follows.
        if (QString(c.label) == "file format" || QString(c.label).contains(" id ")) {
            EXPECT_EQ(errors, QStringList{"log 128 Error in the data file format:\n" + c.error});
        } else {
            EXPECT_TRUE(errors.isEmpty());
            EXPECT_NE(m_sink.calls.last(), "start");
        }
    }
    // A property the group refuses is also reported as a line of kind 3.
    EXPECT_FALSE(load(kNodes + kMaterial + line({"PSHELL", "1", "1", "-1."}) + "\n"));
    // The line carries the same record text as the error message, but ends in a line break that
    // the message does not have.
    EXPECT_TRUE(
        m_sink.calls.contains("log 3 Check fields in record: PSHELL   1        1        -1.      \r\n"));
    // A file that cannot be opened.
    m_model = std::make_unique<zlBdfModel>();
    // This model has no sink, so load also has to work, and fail, without one to report to.
    EXPECT_FALSE(m_model->load(zlOutsidePath(m_dir.path() + "/missing.dat")));
    EXPECT_EQ(error(), "Cannot open file: \"" + m_dir.path() + "/missing.dat\"");
}

// Places cards in the reader's category lists directly, where the classification never would.
class PlacingReader : public zlBdfReader
{
  public:
    void place(int category, std::unique_ptr<zlBdfElementAbstract> card)
    {
        // The category list only points to the card, while m_records owns it. The pointer has to
        // be taken before the move, which leaves card empty; the card itself stays at its address.
        m_categories[category].push_back(card.get());
        m_records.push_back(std::move(card));
    }
};

// Makes three build steps public, so that a test can run one alone on a reader it has filled
// itself, without load and the steps before it.
class StepModel : public zlBdfModel
{
  public:
    using zlBdfModel::buildCoordSystems;
    using zlBdfModel::buildElements;
    using zlBdfModel::buildMaterials;
};

TEST(BdfModelSteps, CardsOfAnotherKindAreUndefinedRecords)
{
    struct Case {
        int category;
        // The address of a step brought in by a using declaration still has the type of a
        // zlBdfModel member; it converts to this pointer to a member of StepModel.
        bool (StepModel::*step)();
        QString error;
    };
    // Materials and elements name the record text, coordinate systems the card text.
    const Case cases[] = {
        {zlSPEC_MATERIALS, &StepModel::buildMaterials,
         "Undefined record in materials found\nGRID     7        2        "},
        {zlSPEC_ELEMENTS, &StepModel::buildElements,
         "Undefined record in elements found\nGRID     7        2        "},
        {zlSPEC_COORDS, &StepModel::buildCoordSystems,
         "Undefined record in coordinate systems found\nGRID    7       2"},
    };
    for (const Case& c : cases) {
        StepModel model;
        auto reader = std::make_unique<PlacingReader>();
        // Cards are placed before the reader is handed over, since place belongs to PlacingReader
        // and the model then owns the reader. The card is a GRID, which none of the three steps
        // accepts.
        reader->place(c.category, zlTestCard({"GRID", "7", "2"}));
        model.reader = std::move(reader);
        EXPECT_FALSE((model.*c.step)());
        // The two forms differ in width: the record text gives each text nine columns, trailing
        // blanks included, the card text eight, with no blanks after the last.
        EXPECT_EQ(model.reader->errorMessage(), c.error);
    }
}

// The compressed form: 64 unused bytes, the block length (little-endian) and the block.
QByteArray compressedFile(const QByteArray& block, int32_t length)
{
    QByteArray out(64, 'h');
    // Written byte by byte from the lowest, so the file does not depend on the byte order of the
    // machine. The cast makes the shifts of a negative length well defined: -1 becomes four bytes
    // of 0xFF.
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((static_cast<uint32_t>(length) >> (8 * i)) & 0xFF));
    return out + block;
}

QByteArray compressedFile(const QByteArray& text)
{
    // qCompress puts the length of the plain text, four bytes with the highest first, before the
    // compressed stream. The block length in the file counts these four bytes too.
    const QByteArray block = qCompress(text);
    return compressedFile(block, block.size());
}

TEST_F(ModelLoad, CompressedFilesLoadByTheirName)
{
    const QByteArray deck = QByteArray::fromStdString(kNodes + kMaterial + kShell + kQuad);
    // The three names show the rule: .qz is found in either case and anywhere in the file name,
    // not only at its end.
    for (const char* name : {"deck.qz", "DECK.QZ", "x.qz.bak"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(loadFile(write(name, compressedFile(deck)))) << error().toStdString();
        EXPECT_EQ(m_model->nodeCount, 4);
    }
    // Only the file's own name counts: a plain deck in a folder named like a compressed file.
    EXPECT_TRUE(loadFile(write("parts.qz/deck.dat", deck))) << error().toStdString();
}

TEST_F(ModelLoad, CorruptCompressedFilesFailCleanly)
{
    const QByteArray block = qCompress(QByteArray::fromStdString(kNodes + kMaterial + kShell + kQuad));
    QByteArray hugeClaim = block;
    // Changes the highest byte of the text length, so that a small block claims to hold more than
    // two thousand million bytes.
    hugeClaim[0] = '\x7f';
    QByteArray garbage = block;
    // Starts behind the four bytes of the text length, which stay right, so that it is the stream
    // itself that fails to unpack.
    for (int i = 4; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(0x5a ^ i);
    struct Case {
        const char* label;
        QByteArray bytes;
    };
    // The header takes 64 + 4 = 68 bytes, so 40 bytes end inside it, and a block of 3 bytes cannot
    // hold the four bytes of its text length. The last row is well formed, but a text of no
    // characters is refused in the same way.
    const Case cases[] = {
        {"shorter than the header", QByteArray(40, 'h')},
        {"negative length", compressedFile(block, -1)},
        {"length beyond the file", compressedFile(block, block.size() + 1)},
        {"length 0", compressedFile(block, 0)},
        {"block too short for its length field", compressedFile(QByteArray(3, '\0'), 3)},
        {"text length beyond what the block can hold", compressedFile(hugeClaim, hugeClaim.size())},
        {"broken stream", compressedFile(garbage, garbage.size())},
        {"empty text", compressedFile(QByteArray())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row uses the same path and so expects the same line; without the clear, a line
        // from an earlier row would satisfy the check.
        m_sink.calls.clear();
        const QString path = write("bad.qz", c.bytes);
        EXPECT_FALSE(loadFile(path));
        EXPECT_EQ(error(), "Corrupt compressed file: \"" + path + "\"");
        EXPECT_TRUE(m_sink.calls.contains(
            "log 128 Error in the data file format:\nCorrupt compressed file: \"" + path + "\""));
        EXPECT_TRUE(m_model->nodes.empty());
    }
}

TEST_F(ModelLoad, IncludedFilesAreRead)
{
    // A name without a folder is looked for beside the including file.
    write("part.dat", QByteArray::fromStdString(kMaterial + kShell + kQuad));
    ASSERT_TRUE(load(kNodes + "INCLUDE 'part.dat'\n")) << error().toStdString();
    // The deck itself counts as file 0, so the included file is number 1, listed with its full
    // path and not with the name from the INCLUDE line.
    EXPECT_EQ(m_model->reader->fileCount(), 2);
    EXPECT_EQ(m_model->reader->fileName(1), m_dir.path() + "/part.dat");
    EXPECT_EQ(m_model->elements.size(), 1u);
}

TEST_F(ModelLoad, AnEmptyIncludeNameEndsTheReadingAndTheLoadGoesOn)
{
    write("extra.dat", QByteArray::fromStdString(line({"GRID", "9", "", "5.", "0.", "0."}) + "\n"));
    ASSERT_TRUE(load(kNodes + kMaterial + kShell + kQuad + "INCLUDE ''\nINCLUDE 'extra.dat'\n"))
        << error().toStdString();
    // The deck, the empty name and extra.dat are all listed, but extra.dat is not read: its GRID 9
    // would make the node count 5.
    EXPECT_EQ(m_model->reader->fileCount(), 3);
    EXPECT_EQ(m_model->reader->fileName(1), QString());
    EXPECT_EQ(m_model->nodeCount, 4);
}

// Devices and FIFOs are refused before they are opened: /dev/zero never ends and a FIFO
// without a writer blocks the open.
TEST_F(ModelLoad, OnlyRegularFilesAreRead)
{
    const QString fifo = m_dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = m_dir.path() + "/folder";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Short names, found beside the including deck.
    const std::pair<QString, std::string> cases[] = {
        {fifo, "pipe"}, {"/dev/zero", "/dev/zero"}, {folder, "folder"}};
    for (const auto& [name, included] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(load(kNodes + "INCLUDE '" + included + "'\n"));
        // The message names the path as it was resolved beside the deck, not the text of the
        // INCLUDE line, so the included and the direct load give the same error.
        EXPECT_EQ(error(), "Cannot open file: \"" + name + "\"");
        EXPECT_FALSE(loadFile(name));
        EXPECT_EQ(error(), "Cannot open file: \"" + name + "\"");
    }
}

// The first card of an id wins: the modulus stays 210000, not 70000, and the origin of system 5
// stays at x = 0, not 9. Here both cards of system 5 are CORD2R; an id shared by a CORD2R card and
// the second system of a CORD1R card fails the load instead, as in the failure cases above. The
// systems are not sorted by id: 5, 6, 3.
TEST_F(ModelLoad, LaterDuplicatesOfMaterialAndSystemIdsAreDropped)
{
    ASSERT_TRUE(load(
        kNodes + kMaterial + line({"MAT1", "1", "7.0+4", "", ".3"}) + "\n" + kShell + kQuad +
        lines({line({"CORD2R", "5", "", "0.", "0.", "0.", "0.", "0.", "1."}), line({"", "1.", "0.", "0."}),
               line({"CORD2R", "5", "", "9.", "0.", "0.", "9.", "0.", "1."}), line({"", "10.", "0.", "0."}),
               line({"CORD2C", "6", "", "0.", "0.", "0.", "0.", "0.", "1."}), line({"", "1.", "0.", "0."}),
               line({"CORD1R", "3", "1", "2", "4"})})))
        << error().toStdString();
    ASSERT_EQ(m_model->materials.size(), 1u);
    EXPECT_EQ(m_model->materials[0]->values()[0], 210000.0f);
    ASSERT_EQ(m_model->coordSystems.size(), 3u);
    EXPECT_EQ(m_model->coordSystems[0]->systemId, 5);
    EXPECT_EQ(m_model->coordSystems[0]->definingPoints()[0], 0.0f);
    EXPECT_EQ(m_model->coordSystems[1]->systemId, 6);
    EXPECT_EQ(m_model->coordSystems[2]->systemId, 3);
}

// Reals halfway between two six-digit texts: the report of recognised cards writes each as the
// text form rounds it (away from zero), in its own columns, and the SPC card's words are counted
// from the same text.
TEST_F(ModelLoad, TheRecognizedReportOfHalfwayReals)
{
    // Fixed columns of eight, written by hand because 1152.375 fills its field and the next value
    // follows without a blank. Any change of width here moves the later fields.
    const std::string deck = "BEGIN BULK\n"
                             "GRID    1       0       1152.3750.      0.\n"
                             "GRID    2       0       1.      1152.3750.\n"
                             "GRID    3       0       2.      3.      1234.125\n"
                             "SPC     1       3       123     1152.375\n";
    // The report is written before the model is built, so also for a deck without materials.
    ASSERT_FALSE(load(deck + "ENDDATA\n"));
    EXPECT_EQ(error(), "No materials are defined in the model\n");
    // The rounded 1152.38 has seven characters and gets one blank, so the next field still starts
    // in its column; the last field of a line is not padded. The whole file is compared, so a load
    // has to replace an earlier report, not add to it.
    const QByteArray expected =
        "Data from the finite element classes recognized during reading the input *.bdf file. Used on the "
        "verifying stage to trace the correcteness or reading procedure and the procedures of indexes "
        "renumbering\r\n"
        "\r\n"
        "GRID    1       0       1152.38 0.      0.\r\n"
        "GRID    2       0       1.      1152.38 0.\r\n"
        "GRID    3       0       2.      3.      1234.13\r\n"
        "SPC     1       3       123     1152.38\r\n";
    EXPECT_EQ(zlReadFileBytes("Recognized_BDF.log"), expected);

    const std::string spc = line({"SPC", "2", "1", "12", "1234.125", "2", "3", "123456.5"}) + "\n";
    ASSERT_TRUE(load(deck + spc + kMaterial + kShell + line({"CTRIA3", "1", "1", "1", "2", "3"}) + "\n"))
        << error().toStdString();
    // Only the report rounds. The model keeps the reals as read, for nodes and constraint entries
    // alike.
    EXPECT_EQ(m_model->nodes[0].x, 1152.375f);
    EXPECT_EQ(m_model->nodes[2].z, 1234.125f);
    ASSERT_NE(m_model->constraints, nullptr);
    const auto& entries = m_model->constraints->spcEntries;
    // One entry comes from the SPC card in the deck, which has a single triple, and two from the
    // card added here, in card order.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].point, 3);
    EXPECT_EQ(entries[0].component, 123);
    EXPECT_EQ(entries[0].value, 1152.375f);
    EXPECT_EQ(entries[1].point, 1);
    EXPECT_EQ(entries[1].component, 12);
    EXPECT_EQ(entries[1].value, 1234.125f);
    EXPECT_EQ(entries[2].point, 2);
    EXPECT_EQ(entries[2].component, 3);
    EXPECT_EQ(entries[2].value, 123456.5f);
}

TEST_F(ModelLoad, SinglePointConstraintsAndScalarPoints)
{
    // GRID ids 2, 4, ..., 50: GRID id 2k is node k.
    std::string nodes;
    // The to_string temporaries live to the end of the statement, so the pointers from c_str stay
    // valid while line reads them. The height k gives each node a place of its own.
    for (int k = 1; k <= 25; ++k)
        nodes +=
            line({"GRID", std::to_string(2 * k).c_str(), "", "0.", "0.", std::to_string(k).c_str()}) + "\n";
    const std::string base =
        nodes + kMaterial + kShell + line({"CQUAD4", "1", "1", "2", "4", "6", "8"}) + "\n";
    struct Case {
        const char* label;
        std::string records;
        bool loads;
        // Component n sets bit n - 1, so 123 becomes 1 + 2 + 4 = 7 and 5 becomes 16.
        std::vector<int32_t> components; // of nodes 1..25
        std::vector<int32_t> scalarIds;
        // The number of SPC entries, or -1 where the constraints object is not looked at.
        int entries;
    };
    // Builds the expected masks from pairs of node number, counted from 1, and mask; nodes not
    // named keep 0.
    auto bits = [](std::initializer_list<std::pair<int, int32_t>> set) {
        std::vector<int32_t> out(25, 0);
        for (const auto& s : set)
            out[static_cast<size_t>(s.first - 1)] = s.second;
        return out;
    };
    // A THRU range of grids passes over ids that do not exist, but a listed id has to exist: 41
    // fails the load. With component 0 or blank the ids are scalar points: they go to the
    // constraints object, a range is written out as 7, 8, 9, and the nodes stay free. SPC cards
    // leave the node masks alone too and only add entries.
    const Case cases[] = {
        // The range takes the grids 10, 12, ..., 20 that exist: nodes 5 to 10.
        {"range",
         line({"SPC1", "1", "123", "10", "THRU", "20"}),
         true,
         bits({{5, 7}, {6, 7}, {7, 7}, {8, 7}, {9, 7}, {10, 7}}),
         {},
         -1},
        {"list", line({"SPC1", "1", "5", "40", "2"}), true, bits({{20, 16}, {1, 16}}), {}, -1},
        {"listed grid that does not exist", line({"SPC1", "1", "5", "40", "41"}), false, {}, {}, -1},
        {"component not a component", line({"SPC1", "1", "17", "40"}), false, {}, {}, -1},
        {"scalar points",
         line({"SPOINT", "5", "6"}) + "\n" + line({"SPC1", "1", "0", "5", "6"}),
         true,
         bits({}),
         {5, 6},
         0},
        // Scalar ids are kept as read, with or without an SPOINT that names them.
        {"scalar ids without SPOINT", line({"SPC1", "1", "0", "5", "6"}), true, bits({}), {5, 6}, 0},
        {"scalar point that does not exist",
         line({"SPOINT", "5"}) + "\n" + line({"SPC1", "1", "", "6"}),
         true,
         bits({}),
         {6},
         0},
        {"scalar range", line({"SPC1", "1", "0", "7", "THRU", "9"}), true, bits({}), {7, 8, 9}, 0},
        {"scalar id 0", line({"SPC1", "1", "0", "5", "0"}), false, {}, {}, -1},
        {"SPC, one triple", line({"SPC", "1", "3", "123", "0.5"}), true, bits({}), {}, 1},
        {"SPC, two triples", line({"SPC", "1", "3", "123", "0.5", "4", "12", ".25"}), true, bits({}), {}, 2},
        {"SPC, blank second triple", line({"SPC", "1", "3", "123"}), true, bits({}), {}, 2},
        {"SPC, second triple without point",
         line({"SPC", "1", "3", "123", "0.5", "", "1"}),
         false,
         {},
         {},
         -1},
        {"SPC, point 0", line({"SPC", "1", "0", "1"}), false, {}, {}, -1},
        {"SPC, bad component", line({"SPC", "1", "3", "7"}), false, {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool loaded = load(base + c.records + "\n");
        ASSERT_EQ(loaded, c.loads) << error().toStdString();
        if (!loaded) {
            // The record under test is the last of the deck, so the refused card is the last one
            // in its category.
            EXPECT_EQ(error(), m_model->reader->categoryList(zlSPEC_EXTRA).back()->recordText());
            continue;
        }
        std::vector<int32_t> components;
        for (const zlBdfNode& node : m_model->nodes)
            components.push_back(node.components);
        EXPECT_EQ(components, c.components);
        if (c.entries < 0) {
            continue;
        }
        ASSERT_NE(m_model->constraints, nullptr);
        EXPECT_EQ(m_model->constraints->spc1ScalarIds, c.scalarIds);
        EXPECT_EQ(static_cast<int>(m_model->constraints->spcEntries.size()), c.entries);
    }

    // The SPC entries: ids as read, the component as a number, a blank value kept blank.
    ASSERT_TRUE(load(base + line({"SPC", "1", "3", "123"}) + "\n"));
    const auto& entries = m_model->constraints->spcEntries;
    EXPECT_EQ(entries[0].point, 3);
    EXPECT_EQ(entries[0].component, 123);
    // A blank value in a triple that is present keeps the blank marker, so it can be told from a
    // written 0. The second triple, absent from the card, still gives an entry, with zeros
    // throughout.
    EXPECT_EQ(entries[0].value, zlBdfBlankReal);
    EXPECT_EQ(entries[1].point, 0);
    EXPECT_EQ(entries[1].component, 0);
    EXPECT_EQ(entries[1].value, 0.0f);

    // Scalar points are numbered after the 25 nodes.
    ASSERT_TRUE(load(base + line({"SPOINT", "1", "THRU", "3"}) + "\n"));
    // The ids on the card do not matter for the numbers: three points after 25 nodes are 26 to 26
    // + 3 - 1 = 28.
    EXPECT_EQ(m_model->constraints->firstScalarPoint, 26);
    EXPECT_EQ(m_model->constraints->lastScalarPoint, 28);
    ASSERT_TRUE(load(base + line({"SPOINT", "1"}) + "\n"));
    EXPECT_EQ(m_model->constraints->firstScalarPoint, 26);
    // A card with one point and no THRU leaves the last number at 0, below the first, so a loop
    // from first to last would skip the point.
    EXPECT_EQ(m_model->constraints->lastScalarPoint, 0);
}

} // namespace
