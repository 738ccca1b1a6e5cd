// Gap class bounds, the selection quadrangle and the trial points read before statistics runs:
// the file forms, the four selection cases, the trace of the trial points, and the indexed
// membership tests against the list scans.
#include "contact_scene.h"
#include "log_capture.h"
#include "test_files.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace
{

// Complex node k = i + 3 j of a 3 x 3 grid at (10 i, 10 j, 0): two nodes (parts 0 and 1) there.
struct GridScene : zlContactScene {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();

    GridScene()
    {
        host.folder = dir.path();
        QDir().mkpath(dir.filePath(QStringLiteral("gaps_TEST")));
        QDir::setCurrent(dir.path());
    }
    ~GridScene() { QDir::setCurrent(previous); }

    void grid()
    {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                point(zlV3d(10.0f * i, 10.0f * j, 0.0f));
    }
    void point(const zlV3d& p)
    {
        const int a = addNode(0, 2 * scene.nodes.size() + 1, false, 0, p);
        const int b = addNode(1, 2 * scene.nodes.size() + 2, false, 0, p);
        addComplexNode({a, b}, {0.5f});
    }
    void files(const QByteArray& bounds, const QByteArray& trial)
    {
        const QString folder = dir.filePath(QStringLiteral("gaps_TEST/"));
        QFile::remove(folder + QStringLiteral("boundsVerifyGap.txt"));
        QFile::remove(folder + QStringLiteral("trialPointsVerifyGap.txt"));
        if (!bounds.isNull())
            zlWriteFileBytes(folder + QStringLiteral("boundsVerifyGap.txt"), bounds);
        if (!trial.isNull())
            zlWriteFileBytes(folder + QStringLiteral("trialPointsVerifyGap.txt"), trial);
    }
    QByteArray trace() const { return zlReadFileBytes(dir.filePath(QStringLiteral("nearestCnodeTry.txt"))); }
};

// The 57 bounds of a new scene, checked at the values where single-precision steps show.
QVector<float> defaultBounds()
{
    const QVector<float> b = zlNetScene::defaultGapClassBounds();
    EXPECT_EQ(b.size(), 57);
    EXPECT_EQ(b.value(0), 0.01f);
    EXPECT_EQ(b.value(39), 0.39999989f);
    EXPECT_EQ(b.value(40), 0.4f);
    EXPECT_EQ(b.value(55), 1.9000003f);
    EXPECT_EQ(b.value(56), 2.0f);
    return b;
}

const QByteArray kQuad = "gapQuadCorners\r\n-1, -1, 0\r\n11, -1, 0\r\n11, 11, 0\r\n-1, 11, 0\r\n";

TEST(VerifyGapBounds, FilesTable)
{
    const QByteArray none; // null: no file
    const struct {
        const char* name;
        QByteArray bounds;
        QByteArray trial;
        QVector<float> classBounds; // empty: the 57 defaults
        int corners;
        bool on;
        QVector<int> selection;
        bool traced;
    } cases[] = {
        {"no files", none, none, {}, 0, false, {}, false},
        {"one bound", "0.3\r\n", none, {}, 0, false, {}, false},
        {"two bounds", "0.1;0.3\n", none, {0.1f, 0.3f}, 0, false, {}, false},
        {"upper-case keyword",
         "0.02 0.05 0.1 0.2 0.5 1\r\nGAPQUADCORNERS\r\n-1,-1,0\r\n11,-1,0\r\n11,11,0\r\n-1,11,0\r\n",
         none,
         {0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1.0f},
         4,
         true,
         {0, 1, 3, 4},
         false},
        {"three corners",
         "gapQuadCorners\r\n-1,-1,0\r\n11,-1,0\r\n11,11,0\r\n",
         none,
         {},
         3,
         false,
         {},
         false},
        // One trial point selects nothing by points; the ID line still takes node 3 out.
        {"one point and an ID", kQuad, "5 5 0\r\nID 3\r\n", {}, 4, true, {0, 1, 4}, false},
        // "width" holds "id": its second field names complex node 1.
        {"width", kQuad, "width 1 2 3\r\n", {}, 4, true, {0, 3, 4}, false},
        // Both points are nearest to node 8: it is selected once.
        {"shared nearest", none, "21 21 0\r\n19 19 0\r\n", {}, 0, true, {8}, true},
    };
    for (const auto& c : cases) {
        GridScene t;
        t.grid();
        t.files(c.bounds, c.trial);
        t.scene.gapClassBounds = {7.0f};
        EXPECT_TRUE(t.scene.verifyGapBounds());
        EXPECT_EQ(t.scene.gapClassBounds, c.classBounds.isEmpty() ? defaultBounds() : c.classBounds)
            << c.name;
        EXPECT_EQ(t.scene.gapQuadCorners.size(), c.corners) << c.name;
        EXPECT_EQ(t.scene.subAreaSelectionOn, c.on) << c.name;
        if (c.on) {
            EXPECT_EQ(t.scene.selectedSubAreas, c.selection) << c.name;
        }
        EXPECT_EQ(!t.trace().isEmpty(), c.traced) << c.name;
    }
}

// A bounds or trial file that is there but cut inside its last point, empty, junk, or holding a
// value that is not finite ("nan", "inf", "1e999") is told in a box with its file, line and field
// and none of it is taken: the run does not start. Such files used to leave the defaults with no
// word, or skip the value with a log line (two trial points and a nan switched the selection off).
TEST(VerifyGapBounds, FilesRefusedAreToldAndNothingOfThemIsTaken)
{
    const QByteArray none; // null: no file
    const QByteArray zeroJunk("1 2\r\n\0\x01\x02\r\n", 9);
    const struct {
        const char* name;
        QByteArray bounds;
        QByteArray trial;
        QStringList words; // "B" the bounds file, "T" the trial file
    } cases[] = {
        {"nan bound",
         "0.1 nan 0.3\r\n",
         none,
         {"line 1 of B, field class bound: \"nan\" is not a finite number"}},
        {"1e999 bound",
         "0.1 0.3 1e999\r\n",
         none,
         {"line 1 of B, field class bound: \"1e999\" is beyond the range of a float"}},
        {"inf corner",
         "0.1 0.3\r\ngapQuadCorners\r\n-1,inf,0\r\n",
         none,
         {"line 3 of B, field y: \"inf\" is not a finite number"}},
        {"nan radius",
         none,
         "21 21 0\r\n19 19 0 nan\r\n",
         {"line 2 of T, field radius: \"nan\" is not a finite number"}},
        {"-inf centre",
         none,
         "21 21 0\r\n5 -inf 0\r\n19 19 0\r\n",
         {"line 2 of T, field y: \"-inf\" is not a finite number"}},
        {"bounds cut inside a corner",
         "0.1 0.3\r\ngapQuadCorners\r\n-1,-1,0\r\n11,-1",
         none,
         {"line 4 of B: it has no line end: the file ends inside it"}},
        {"bounds emptied", "", none, {"B: it is empty"}},
        {"bounds junk", "#%& x\r\nyy\r\n", none, {"B: it gives no class bound and no corner"}},
        {"bounds junk with a zero byte", zeroJunk, none, {"line 2 of B holds a zero byte: it is no text"}},
        {"trial cut", none, "21 21 0\r\n19 19", {"line 2 of T: it has no line end: the file ends inside it"}},
        {"trial emptied", none, "", {"T: it is empty"}},
        {"trial junk", none, "#%& x\r\nyy\r\n", {"T: it gives no trial point and no ID line"}},
        {"both",
         "",
         "21 nan 0\r\n",
         {"B: it is empty", "line 1 of T, field y: \"nan\" is not a finite number"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zlLogCapture log;
        GridScene t;
        t.grid();
        t.files(c.bounds, c.trial);
        EXPECT_FALSE(t.scene.verifyGapBounds());
        const QString folder = t.dir.filePath(QStringLiteral("gaps_TEST/"));
        QStringList words = c.words;
        words.replaceInStrings(QRegularExpression("\\bB\\b"), "\"" + folder + "boundsVerifyGap.txt\"");
        words.replaceInStrings(QRegularExpression("\\bT\\b"), "\"" + folder + "trialPointsVerifyGap.txt\"");
        const QString text =
            "The run does not start: these files of the verification are refused:\n" + words.join('\n');
        EXPECT_EQ(t.host.messageTexts("Gap bounds and trial points"), QStringList({text}));
        EXPECT_EQ(log.lines().filter("these files of the verification are refused").size(), 1);
        EXPECT_EQ(t.scene.gapClassBounds, defaultBounds());
        EXPECT_TRUE(t.scene.gapQuadCorners.isEmpty());
        EXPECT_TRUE(t.scene.subAreaMarkerBalls.isEmpty());
        EXPECT_FALSE(t.scene.subAreaSelectionOn);
        EXPECT_TRUE(t.trace().isEmpty());
    }
}

// The bounds and the trial file are read as the release before read them, or refused in words
// with nothing of them taken: a last line without its line end is whole unless it is a corner or a
// trial point short of its three fields; a word where a number stands, a D exponent, a byte-order
// mark and a zero byte are told, where the first two dropped a bound or a point without a word.
TEST(VerifyGapBounds, EveryVariantOfTheFilesIsReadOrRefusedInWords)
{
    const QByteArray bounds =
        "0.1 0.3 0.5\r\ngapQuadCorners\r\n-1, -1, 0\r\n11, -1, 0\r\n11, 11, 0\r\n-1, 11, 0.0\r\n";
    const QByteArray trial = "21 21 0\r\n1 1 0.0\r\n";
    const QVector<float> read{0.1f, 0.3f, 0.5f};
    const auto zero = [](const QByteArray& text) {
        return QByteArray(text).replace("0.5", QByteArray("0\0.5", 4));
    };
    const QString bom =
        QString::fromLatin1("\"\xEF\xBB\xBF%1\" is not a number: the text starts with a byte-order "
                            "mark (EF BB BF), which no 8-bit text holds");
    const QString dExponent = " is not a number: a D exponent is not read, an E exponent is";
    const struct {
        const char* name;
        bool ofBounds; // the bounds file spoiled, else the trial file
        QByteArray text;
        bool on;                // the selection (read)
        QVector<int> selection; // read: the selected complex nodes
        QString words;          // refused: "@" for the file
    } cases[] = {
        {"whole", true, bounds, true, {0, 1, 3, 4}, {}},
        {"no final line end", true, bounds.chopped(2), true, {0, 1, 3, 4}, {}},
        {"LF", true, QByteArray(bounds).replace("\r\n", "\n"), true, {0, 1, 3, 4}, {}},
        {"a final blank line", true, bounds + "\r\n", true, {0, 1, 3, 4}, {}},
        {"cut inside its last number", true, bounds.chopped(3), true, {0, 1, 3, 4}, {}},
        {"cut a field short",
         true,
         bounds.chopped(7),
         false,
         {},
         "line 6 of @: it has no line end: the file ends inside it"},
        {"cut at a line end", true, bounds.left(bounds.indexOf("-1, 11")), false, {}, {}},
        {"a word",
         true,
         QByteArray(bounds).replace("0.3", "abc"),
         false,
         {},
         "line 1 of @, field class bound: \"abc\" is not a number"},
        {"a word in a corner",
         true,
         QByteArray(bounds).replace("11, 11", "11, abc"),
         false,
         {},
         "line 5 of @, field y: \"abc\" is not a number"},
        {"a D exponent",
         true,
         QByteArray(bounds).replace("0.3", "3D-1"),
         false,
         {},
         "line 1 of @, field class bound: \"3D-1\"" + dExponent},
        {"a byte-order mark",
         true,
         "\xEF\xBB\xBF" + bounds,
         false,
         {},
         "line 1 of @, field class bound: " + bom.arg("0.1")},
        {"a zero byte", true, zero(bounds), false, {}, "line 1 of @ holds a zero byte: it is no text"},
        {"empty", true, "", false, {}, "@: it is empty"},
        {"whole", false, trial, true, {8, 0}, {}},
        {"no final line end", false, trial.chopped(2), true, {8, 0}, {}},
        {"LF", false, QByteArray(trial).replace("\r\n", "\n"), true, {8, 0}, {}},
        {"a final blank line", false, trial + "\r\n", true, {8, 0}, {}},
        {"cut inside its last number", false, trial.chopped(3), true, {8, 0}, {}},
        {"cut a field short",
         false,
         trial.chopped(6),
         false,
         {},
         "line 2 of @: it has no line end: the file ends inside it"},
        {"cut at a line end", false, "21 21 0\r\n", false, {}, {}},
        {"a word",
         false,
         QByteArray(trial).replace("1 1 0.0", "1 abc 0.0"),
         false,
         {},
         "line 2 of @, field y: \"abc\" is not a number"},
        {"a D exponent",
         false,
         QByteArray(trial).replace("1 1 0.0", "1 1D0 0.0"),
         false,
         {},
         "line 2 of @, field y: \"1D0\"" + dExponent},
        {"a byte-order mark",
         false,
         "\xEF\xBB\xBF" + trial,
         false,
         {},
         "line 1 of @, field x: " + bom.arg("21")},
        {"a zero byte",
         false,
         QByteArray(trial).replace("1 1", QByteArray("1\0 1", 4)),
         false,
         {},
         "line 2 of @ holds a zero byte: it is no text"},
        {"empty", false, "", false, {}, "@: it is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ofBounds ? "bounds, " : "trial, ") + c.name);
        GridScene t;
        t.grid();
        t.files(c.ofBounds ? c.text : QByteArray(), c.ofBounds ? QByteArray() : c.text);
        t.scene.selectedSubAreas = {42};
        EXPECT_EQ(t.scene.verifyGapBounds(), c.words.isEmpty());
        const QString file = t.dir.filePath(c.ofBounds ? "gaps_TEST/boundsVerifyGap.txt"
                                                       : "gaps_TEST/trialPointsVerifyGap.txt");
        if (!c.words.isEmpty()) {
            EXPECT_EQ(t.host.messageTexts("Gap bounds and trial points"),
                      QStringList({"The run does not start: these files of the verification are refused:\n" +
                                   QString(c.words).replace('@', "\"" + file + "\"")}));
            EXPECT_EQ(t.scene.gapClassBounds, defaultBounds());
            EXPECT_TRUE(t.scene.subAreaMarkerBalls.isEmpty());
            continue;
        }
        EXPECT_TRUE(t.host.messages.isEmpty());
        EXPECT_EQ(t.scene.gapClassBounds, c.ofBounds ? read : defaultBounds());
        EXPECT_EQ(t.scene.subAreaSelectionOn, c.on);
        if (c.on) {
            EXPECT_EQ(t.scene.selectedSubAreas, c.selection);
        }
    }
}

TEST(VerifyGapBounds, FourSelectionCasesOnAGrid)
{
    const QByteArray none;
    const struct {
        const char* name;
        QByteArray bounds;
        QByteArray trial;
        bool on;
        QVector<int> selection;
    } cases[] = {
        {"neither", none, none, false, {}},
        {"quadrangle", kQuad, none, true, {0, 1, 3, 4}},
        {"trial points", none, "21 21 0\r\n1 0 0\r\n", true, {8, 0}},
        // Nearest outside the quadrangle: 6 for (1, 2, 0), 2 for (19, 1, 0); inside, node 0 lies
        // within the radius 5 of the first point. ID 2 takes 2 out again.
        {"both", kQuad, "1 2 0 5\r\n19 1 0\r\nID 2\r\n", true, {6, 0}},
    };
    for (const auto& c : cases) {
        GridScene t;
        t.grid();
        t.files(c.bounds, c.trial);
        t.scene.selectedSubAreas = {42};
        EXPECT_TRUE(t.scene.verifyGapBounds());
        EXPECT_EQ(t.scene.subAreaSelectionOn, c.on) << c.name;
        EXPECT_EQ(t.scene.selectedSubAreas, c.on ? c.selection : QVector<int>{42}) << c.name;
    }
}

TEST(VerifyGapBounds, TrialPointsAndTheirTrace)
{
    GridScene t;
    t.grid();
    t.files(QByteArray(), "21 21 0\r\n1,0,0,1.5\r\nID = 5\r\n");
    EXPECT_TRUE(t.scene.verifyGapBounds());
    ASSERT_EQ(t.scene.subAreaMarkerBalls.size(), 2);
    EXPECT_EQ(t.scene.subAreaMarkerBalls[0].kind, 1);
    EXPECT_EQ(t.scene.subAreaMarkerBalls[0].radius, 0.0f);
    EXPECT_EQ(t.scene.subAreaMarkerBalls[1].kind, -1);
    EXPECT_EQ(t.scene.subAreaMarkerBalls[1].radius, 1.5f);
    EXPECT_EQ(t.scene.selectedSubAreas, (QVector<int>{8, 0}));
    // Point 1 reaches both nodes of complex node 0 (distance 1): the second line without its ID.
    const QByteArray expected =
        " Point_0 = [21, 21, 0 ]  radius = 0\t ID = 8, posNear = [20, 20, 0 ]\t dist = 1.41421\r\n"
        "\t number nearest Nodes = 1\r\n"
        "\t skip complexNode ID = 5\r\n"
        " Point_1 = [1, 0, 0 ]  radius = 1.5\t ID = 0, posNear = [0, 0, 0 ]\t dist = 1\r\n"
        "\t number nearest Nodes = 1\r\n"
        "\t ID = 0\t dist = 1, pos = [0, 0, 0 ]\r\n"
        "\t\t\t dist = 1, pos = [0, 0, 0 ]\r\n";
    EXPECT_EQ(t.trace(), expected);
    // The trace is appended to.
    EXPECT_TRUE(t.scene.verifyGapBounds());
    EXPECT_EQ(t.trace(), expected + expected);
}

// Trial points whose radius reaches every node: one start writes at most 8 MB of trace, whole
// lines, then a note; the log says where it was cut, and the next start is cut the same way. The
// selection still takes every point: point k lies nearest to complex node k of the grid.
TEST(VerifyGapBounds, LongTraceIsCutPerStart)
{
    zlLogCapture log;
    GridScene t;
    const int side = 20;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            t.point(zlV3d(float(i), float(j), 0.0f));
    QByteArray trial;
    QVector<int> nearest;
    for (int k = 0; k < side * side; ++k) {
        trial += QByteArray::number(k % side) + ".25 " + QByteArray::number(k / side) + ".25 0 100\r\n";
        nearest.append(k);
    }
    t.files(QByteArray(), trial);
    EXPECT_TRUE(t.scene.verifyGapBounds());
    EXPECT_EQ(t.scene.selectedSubAreas, nearest);

    const QByteArray first = t.trace();
    const int limit = 8 << 20;
    // Each point lists 800 lines of about 45 bytes: uncut, the trace would hold about 14 MB.
    EXPECT_TRUE(first.startsWith(" Point_0 = [0.25, 0.25, 0 ]  radius = 100\t ID = 0, posNear = [0, 0, 0 ]\t "
                                 "dist = 0.353553\r\n\t number nearest Nodes = 400\r\n\t ID = 0\t dist = "
                                 "0.353553, pos = [0, 0, 0 ]\r\n"));
    const QRegularExpression note(
        "\r\n \\.\\.\\. the trace of this start is cut here, at Point_(\\d+) of 400: it holds at most 8 MB "
        "per start\r\n$");
    const QRegularExpressionMatch cut = note.match(QString::fromLatin1(first));
    ASSERT_TRUE(cut.hasMatch()) << first.right(200).constData();
    const int kept = cut.capturedStart() + 2;
    EXPECT_LE(kept, limit);
    EXPECT_GT(kept, limit - 100);
    const int point = cut.captured(1).toInt();
    EXPECT_GT(point, 100);
    EXPECT_LT(point, 400);
    EXPECT_TRUE(first.contains(" Point_" + QByteArray::number(point) + " = ["));
    EXPECT_FALSE(first.contains(" Point_" + QByteArray::number(point + 1) + " = ["));
    EXPECT_EQ(
        log.text().count(QStringLiteral("The trace \"nearestCnodeTry.txt\" is cut at 8 MB in this start of a "
                                        "verification: 400 trial points, cut at Point_%1")
                             .arg(point)),
        1);

    EXPECT_TRUE(t.scene.verifyGapBounds());
    EXPECT_EQ(t.trace().size(), 2 * first.size());
    EXPECT_TRUE(t.trace().endsWith(first));
    EXPECT_EQ(log.text().count(QStringLiteral("The trace \"nearestCnodeTry.txt\" is cut")), 2);
}

TEST(VerifyGapBounds, PointWithoutCandidateSelectsNothing)
{
    GridScene t;
    t.grid();
    t.files("gapQuadCorners\r\n-1 -1 0\r\n21 -1 0\r\n21 21 0\r\n-1 21 0\r\n", "5 5 0\r\n30 30 0\r\n");
    EXPECT_TRUE(t.scene.verifyGapBounds());
    EXPECT_TRUE(t.scene.subAreaSelectionOn);
    EXPECT_TRUE(t.scene.selectedSubAreas.isEmpty());
    EXPECT_EQ(
        t.trace(),
        QByteArray(" Point_0 = [5, 5, 0 ]  radius = 0\t ID = -1, posNear = [0, 0, 0 ]\t dist = 3.4e+38\r\n"
                   "\t number nearest Nodes = 1\r\n"
                   " Point_1 = [30, 30, 0 ]  radius = 0\t ID = -1, posNear = [0, 0, 0 ]\t dist = 3.4e+38\r\n"
                   "\t number nearest Nodes = 1\r\n"));
}

TEST(VerifyGapBounds, IndexedMembershipMatchesTheListScans)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coord(0.0f, 100.0f);
        std::uniform_int_distribution<int> pick(0, 399);
        QByteArray trial;
        for (int k = 0; k < 8; ++k) {
            trial += QByteArray::number(coord(rng)) + " " + QByteArray::number(coord(rng)) + " 0";
            if (k % 2 == 0)
                trial += " " + QByteArray::number(coord(rng) / 4.0f);
            trial += "\r\n";
        }
        for (int k = 0; k < 20; ++k)
            trial += "ID " + QByteArray::number(pick(rng)) + "\r\n";
        QByteArray results[2];
        QVector<int> selections[2];
        for (int form = 0; form < 2; ++form) {
            GridScene t;
            std::mt19937 place(seed + 100u);
            for (int c = 0; c < 400; ++c) {
                const zlV3d p(coord(place), coord(place), 0.0f);
                const int a = t.addNode(0, 2 * c + 1, false, 0, p);
                const int b = t.addNode(1, 2 * c + 2, false, 0, p + zlV3d(coord(place) / 50.0f, 0.0f, 0.0f));
                t.addComplexNode({a, b}, {0.5f});
            }
            t.files("gapQuadCorners\r\n20 20 0\r\n70 20 0\r\n70 60 0\r\n20 60 0\r\n", trial);
            EXPECT_TRUE(t.scene.verifyGapBounds(form == 0 ? zlSEARCH_INDEXED : zlSEARCH_LITERAL));
            results[form] = t.trace();
            selections[form] = t.scene.selectedSubAreas;
        }
        EXPECT_FALSE(selections[0].isEmpty());
        EXPECT_EQ(selections[0], selections[1]) << seed;
        EXPECT_EQ(results[0], results[1]) << seed;
    }
}

} // namespace
