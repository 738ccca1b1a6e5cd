// The free-part iteration on a free plate resting on a rigid one: the rigid-body move, the joined
// solve, the replacement of pulling supports, the round limit and the restored problem.
#include "free_part_plates.h"
#include "log_capture.h"

#include "foundation/log.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const char* const kDebugFile = "moveAsRigidBody.txt";

QString readAll(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll());
}

// The supports of every round, as the debug file lists them (a round's list may follow the
// last support text of the round before on the same line).
std::vector<QString> roundLines()
{
    const QString text = readAll(kDebugFile);
    const QString head = "\t  moveInd : \t";
    std::vector<QString> out;
    for (int at = text.indexOf(head); at >= 0; at = text.indexOf(head, at + 1)) {
        const int start = at + head.size();
        out.push_back(text.mid(start, text.indexOf("\r\n", start) - start));
    }
    return out;
}

void checkRestored(const zlPlates& p)
{
    const zlQuadraticProblemFreePart& q = *p.problem;
    int o = 0;
    for (int b = 0; b < 3; ++b) {
        ASSERT_EQ(q.blockMaps[b].size(), static_cast<std::size_t>(q.blockSizes[b]));
        for (int i = 0; i < q.blockSizes[b]; ++i)
            EXPECT_EQ(q.blockMaps[b][i], o + i);
        o += q.blockSizes[b];
        EXPECT_EQ(q.blocks[b]->values, p.blocks[b]) << b; // bitwise
    }
    EXPECT_TRUE(q.supportPairs.empty());
}

class FreePartIteration : public ::testing::Test
{
  protected:
    void SetUp() override { QFile::remove(kDebugFile); }
};

} // namespace

TEST_F(FreePartIteration, UniformGapIsClosedByTheTranslationAlone)
{
    zlPlates p = zlMakePlates({});
    zlQuadraticProblemFreePart& q = *p.problem;
    q.gaps.assign(q.cnum, 0.5);
    q.solve(&p.scene);
    EXPECT_EQ(q.status, 0);
    ASSERT_EQ(q.solution.size(), static_cast<std::size_t>(q.size));
    // No load: the free plate sinks by the gap and nothing deforms.
    for (int v = 0; v < q.size; ++v)
        EXPECT_NEAR(q.solution[v], v >= p.freeVar(0) ? -0.5 : 0.0, 1e-12) << v;
    checkRestored(p);

    const QString text = readAll(kDebugFile);
    EXPECT_TRUE(text.startsWith("\t  moveInd : \t 0 ;  2 ;  6 ; \r\n"
                                " i = 0   baseNodeInd = 28\t;  gridID = 1028;   gap=0.5  0.5\r\n"
                                " i = 1   baseNodeInd = 29\t;  gridID = 1029;   gap=0.5  0.5\r\n"));
    EXPECT_TRUE(
        text.contains(" ____MOVE___ ind = 0\t;   gap = 0.5;  +++SHIFT___ cIdx = 28\t;  gridID = 1028;\r\n"
                      "   j=0 nodeInd = 28\t;  gridID = 1028;     gap=0  0\r\n"));
    // The other two supports are closed already: only their texts, no move.
    EXPECT_TRUE(text.endsWith("   j=24 nodeInd = 52\t;  gridID = 1052;     gap=0  0\r\n"
                              " ____MOVE___ ind = 2\t;   gap = 0; ____MOVE___ ind = 6\t;   gap = 0;"));
    EXPECT_EQ(roundLines().size(), 1u);

    // The file grows with every solve.
    q.solve(&p.scene);
    EXPECT_EQ(roundLines().size(), 2u);
}

TEST_F(FreePartIteration, RotationsCloseAPlanarGapField)
{
    // A free plate tilted over the rigid one: gaps linear in x and y. The translation and the
    // two rotations about the supports close every gap, not only the supports'.
    zlPlates p = zlMakePlates({});
    zlQuadraticProblemFreePart& q = *p.problem;
    for (int c = 0; c < q.cnum; ++c)
        q.gaps[c] = 0.5 + 0.1 * (c % 5) + 0.05 * (c / 5);
    q.buildMotionGroups(&p.scene);
    q.flagFreeRigidConstraints(&p.scene);
    std::vector<int> constraints, supportSlots;
    ASSERT_TRUE(q.selectSupports(&p.scene, constraints, supportSlots));
    q.movedGaps.assign(q.cnum, 0.0);
    q.moveAsRigidBody(p.scene, constraints);
    for (int c = 0; c < q.cnum; ++c)
        EXPECT_NEAR(q.movedGaps[c], 0.0, 1e-6) << c;
}

TEST_F(FreePartIteration, PullingSupportIsReplaced)
{
    // Corners first: the supports are (0,0), (4,0) and (0,4), raised by 1; the corner (4,4) is
    // raised by 0.9, every other point lies 1 lower. A load pressing at (3,3), outside the
    // triangle, pulls at (0,0) (barycentric weight -1/2). The first replacement that is not on
    // the line of the other two is the corner (4,4); the plate then rests on (4,4), (4,0) and
    // (0,4), which take the load with the weights 1/2, 1/4 and 1/4.
    zlPlates p = zlMakePlates({5, true});
    zlQuadraticProblemFreePart& q = *p.problem;
    q.gaps = std::vector<double>(q.cnum, 0.0);
    q.gaps[0] = q.gaps[1] = q.gaps[2] = 1.0;
    q.gaps[3] = 0.9;
    q.linearTerm[p.freeVar(18)] = -1.0;
    q.solve(&p.scene);
    EXPECT_EQ(q.status, 0);
    const std::vector<QString> rounds = roundLines();
    ASSERT_EQ(rounds.size(), 2u);
    EXPECT_EQ(rounds[0], " 0 ;  1 ;  2 ; ");
    EXPECT_EQ(rounds[1], " 3 ;  1 ;  2 ; ");
    checkRestored(p);

    const std::vector<double>& x = q.solution;
    for (int c = 0; c < q.cnum; ++c) {
        const double opening = x[q.pairs[c].first] - x[q.pairs[c].second] - q.gaps[c];
        if (c >= 1 && c <= 3) // closed up to the single-precision rounding of the moves
            EXPECT_NEAR(opening, 0.0, 1e-7) << c;
        else
            EXPECT_GT(opening, 0.05) << c;
    }
    // The rigid plate carries the load at the three supports alone.
    const std::vector<double>& k = p.blocks[1];
    for (int i = 0; i < 25; ++i) {
        double f = 0.0;
        for (int j = 0; j < 25; ++j)
            f += k[i * 25 + j] * x[p.rigidVar(j)];
        const double expected = i == 24 ? 0.5 : (i == 4 || i == 20) ? 0.25 : 0.0;
        EXPECT_NEAR(f, expected, 1e-9) << i;
    }
}

TEST_F(FreePartIteration, EndlessPullingEndsWithAReportedFailure)
{
    // A load lifting the middle of the free plate pulls at the supports in every round (their
    // forces add up to -1). The 5 x 5 plates run out of replacements; the 7 x 7 plates reach
    // the round limit first.
    const zlLogCapture programLog;
    struct Case {
        int n;
        int status;
        const char* line;
    };
    for (const Case& c :
         {Case{5, zlStatusFreePartNoReplacement, "Free part: no replacement for an unsettled support"},
          Case{7, zlStatusFreePartRoundLimit, "Free part: supports still unsettled after 30 rounds"}}) {
        QFile::remove(kDebugFile);
        zlPlates p = zlMakePlates({c.n});
        zlQuadraticProblemFreePart& q = *p.problem;
        q.gaps.assign(q.cnum, 0.5);
        q.linearTerm[p.freeVar(c.n * c.n / 2)] = 1.0;
        q.solve(&p.scene);
        EXPECT_EQ(q.status, c.status) << c.n;
        EXPECT_TRUE(readAll(zlProgramLog().fileName()).contains(QString(c.line) + "\r\n")) << c.n;
        if (c.status == zlStatusFreePartRoundLimit) {
            EXPECT_EQ(roundLines().size(), 30u);
        }
        EXPECT_EQ(q.solution.size(), static_cast<std::size_t>(q.size));
        checkRestored(p);
    }
}

TEST_F(FreePartIteration, SetUpFailuresLeaveTheSolutionAlone)
{
    const zlLogCapture programLog;
    struct Case {
        const char* what;
        int status;
    };
    for (const Case& c : {Case{"no rigid group", zlStatusFreePartNoGroups},
                          Case{"supports on one line", zlStatusFreePartNoSupport},
                          Case{"free block first", zlStatusFreePartNoSupport}}) {
        zlPlates p = zlMakePlates({});
        zlQuadraticProblemFreePart& q = *p.problem;
        const std::string what = c.what;
        if (what == "no rigid group")
            p.scene.groups.erase(p.scene.groups.begin());
        else if (what == "supports on one line")
            for (int k = 5; k < 25; ++k)
                p.scene.nodes[10 + p.freeVar(k)].subAreaId = 8;
        else
            q.rigidBlock = 0;
        q.solution = {4.0, 5.0};
        q.solve(&p.scene);
        EXPECT_EQ(q.status, c.status) << what;
        EXPECT_EQ(q.solution, (std::vector<double>{4.0, 5.0})) << what;
        checkRestored(p);
    }

    // Without a scene nothing happens at all.
    zlPlates p = zlMakePlates({});
    p.problem->status = 77;
    p.problem->solve(nullptr);
    EXPECT_EQ(p.problem->status, 77);
    EXPECT_FALSE(QFile::exists(kDebugFile));
}
