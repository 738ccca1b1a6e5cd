// Contact constraints of a net: the pair tables of the 1D and 3D builders, the tangential
// pairs at holes, the reverse pair map, and the indexed forms against the literal ones.
#include "calc/contact_constraints.h"

#include "contact_scene.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

namespace
{

using Pairs = std::vector<zlIndexPair>;

// Three parts: a chain n0-n1-n2 (gaps 0.1, 0.2), a pair n3-n4 (0.3), and a second point that
// starts at n0 again (n0-n5, 0.5), which the collection drops.
struct ThreePartPoint : zlContactScene {
    int n[6];
    int chain = -1;
    ThreePartPoint(bool firstTwo3D = true, bool third3D = true)
    {
        n[0] = addNode(0, 10, firstTwo3D);
        n[1] = addNode(1, 11, firstTwo3D);
        n[2] = addNode(2, 12, third3D);
        n[3] = addNode(0, 13);
        n[4] = addNode(1, 14);
        n[5] = addNode(1, 15);
        chain = addComplexNode({n[0], n[1], n[2]}, {0.1f, 0.2f});
        addComplexNode({n[3], n[4]}, {0.3f});
        addComplexNode({n[0], n[5]}, {0.5f});
    }
};

std::vector<double> negated(std::initializer_list<float> gaps)
{
    std::vector<double> v;
    for (float g : gaps)
        v.push_back(-static_cast<double>(g));
    return v;
}

TEST(ContactConstraints, NoComplexNodes)
{
    zlContactScene s;
    s.addNode(0, 1);
    zlQuadraticProblem p1, p3;
    zlFillConstraints(s.scene, *s.net, p1);
    EXPECT_EQ(p1.cnum, 0);
    EXPECT_TRUE(p1.pairs.empty());
    EXPECT_TRUE(p1.gaps.empty());
    EXPECT_TRUE(zlFillTangentialConstraints(s.scene, *s.net, p3));
    EXPECT_EQ(p3.cnum, 0);
    EXPECT_EQ(p3.tangentialCount, 0);
    EXPECT_TRUE(p3.pairs.empty());
}

TEST(ContactConstraints, OneDimensionalTables)
{
    struct Case {
        const char* what;
        bool absolute;
        QVector<int> fixed;
        Pairs pairs;
        std::vector<double> gaps;
    };
    const Case cases[] = {
        // Positions follow the net order n0..n5; the pair n0-n5 is dropped (n0 started one).
        {"absolute", true, {}, {{0, 1}, {1, 2}, {3, 4}}, negated({0.1f, 0.2f, 0.3f})},
        // Parts 1 and 2 fixed: n1-n2 is skipped, the fixed nodes get -1, the computation list is
        // n0, n3.
        {"fixed parts 1 and 2", true, {1, 2}, {{0, -1}, {1, -1}}, negated({0.1f, 0.3f})},
        // Relative: the list is n0, n3 (part 0) and n = 6 / 2 = 3; first entries -1, second the
        // first node's position, -1 when it is not in the list.
        {"relative", false, {}, {{-1, 0}, {-1, -1}, {-1, 1}}, negated({0.1f, 0.2f, 0.3f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreePartPoint s;
        s.scene.project.absoluteDisplacements = c.absolute;
        s.scene.fixedParts = c.fixed;
        zlQuadraticProblem p;
        zlFillConstraints(s.scene, *s.net, p);
        EXPECT_EQ(p.cnum, static_cast<int>(c.pairs.size()));
        EXPECT_EQ(p.tangentialCount, 0);
        EXPECT_EQ(p.pairs, c.pairs);
        EXPECT_EQ(p.gaps, c.gaps);
        EXPECT_EQ(p.forces, std::vector<double>(c.pairs.size(), 0.0));
        EXPECT_EQ(p.activeForces, std::vector<double>(c.pairs.size(), 0.0));
    }
}

TEST(ContactConstraints, RelativeSecondEntryPastHalf)
{
    // Relative mode with three part-0 nodes and one of part 1: n = 4 / 2 = 2. A first node at
    // list position 2 is not below n, so the second node's position is taken instead.
    zlContactScene s;
    s.scene.project.absoluteDisplacements = false;
    const int a1 = s.addNode(0, 1);
    const int a2 = s.addNode(0, 2);
    const int a3 = s.addNode(0, 3);
    const int b = s.addNode(1, 4);
    s.addComplexNode({a1, b}, {1.0f});
    s.addComplexNode({a3, a2}, {2.0f});
    s.addComplexNode({b, a3}, {3.0f});
    zlQuadraticProblem p;
    zlFillConstraints(s.scene, *s.net, p);
    EXPECT_EQ(p.pairs, (Pairs{{-1, 0}, {-1, 1}, {-1, -1}}));
}

TEST(ContactConstraints, ThreeDimensionalThreePartHole)
{
    ThreePartPoint s;
    s.addHole({0, 1, 2}, s.chain);
    zlQuadraticProblem p;
    ASSERT_TRUE(zlFillTangentialConstraints(s.scene, *s.net, p));
    // Degrees of freedom: n0 0..2, n1 3..5, n2 6..8, n3 9, n4 10, n5 11.
    const Pairs expected{{0, 3}, {3, 6}, {9, 10},          // contact
                         {1, 4}, {2, 5}, {4, 7},  {5, 8},  // forward: tangent, normal x tangent
                         {4, 1}, {5, 2}, {7, 4},  {8, 5}}; // reversed twins
    EXPECT_EQ(p.pairs, expected);
    EXPECT_EQ(p.cnum, 7);
    EXPECT_EQ(p.tangentialCount, 4);
    std::vector<double> gaps = negated({0.1f, 0.2f, 0.3f});
    gaps.resize(11, 0.0);
    EXPECT_EQ(p.gaps, gaps);
    EXPECT_TRUE(s.host.messages.isEmpty());
}

TEST(ContactConstraints, ThreeDimensionalWithoutHoles)
{
    ThreePartPoint s;
    auto* hole = s.addHole({1}, s.chain); // one part: no interface
    (void)hole;
    zlQuadraticProblem p;
    ASSERT_TRUE(zlFillTangentialConstraints(s.scene, *s.net, p));
    EXPECT_EQ(p.pairs, (Pairs{{0, 3}, {3, 6}, {9, 10}}));
    EXPECT_EQ(p.cnum, 3);
    EXPECT_EQ(p.tangentialCount, 0);
}

TEST(ContactConstraints, ThreeDimensionalFixedPart)
{
    ThreePartPoint s;
    s.scene.fixedParts = {1};
    zlQuadraticProblem p;
    ASSERT_TRUE(zlFillTangentialConstraints(s.scene, *s.net, p));
    // The list without part 1: n0 0..2, n2 3..5, n3 6.
    EXPECT_EQ(p.pairs, (Pairs{{0, -1}, {-1, 3}, {6, -1}}));
}

TEST(ContactConstraints, OneDimensionalHoleNode)
{
    ThreePartPoint s(true, false); // n2 has one degree of freedom
    s.addHole({0, 1, 2}, s.chain);
    zlQuadraticProblem p;
    EXPECT_FALSE(zlFillTangentialConstraints(s.scene, *s.net, p));
    EXPECT_EQ(p.cnum, 3);
    EXPECT_EQ(p.tangentialCount, 0);
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages.at(0).title, QStringLiteral("Error"));
    EXPECT_EQ(s.host.messages.at(0).text, QStringLiteral("Some nodes with tangential constraints are 1D"));
}

TEST(ContactConstraints, HoleWithoutNodes)
{
    ThreePartPoint s;
    s.addHole({0, 1}, -1); // bound to no complex node
    zlQuadraticProblem p;
    EXPECT_FALSE(zlFillTangentialConstraints(s.scene, *s.net, p));
    ASSERT_EQ(s.host.messages.size(), 2);
    EXPECT_EQ(s.host.messages.at(0).title, QStringLiteral("Calculate forces error"));
    EXPECT_EQ(s.host.messages.at(0).text,
              QStringLiteral("Not enough net nodes, cannot find nodes for all installed fasteners"));
    EXPECT_EQ(s.host.messages.at(1).title, QStringLiteral("Error"));

    // With a fixed part the missing nodes give -1 entries and no message.
    ThreePartPoint f;
    f.scene.fixedParts = {2};
    f.addHole({0, 1}, -1);
    zlQuadraticProblem q;
    EXPECT_TRUE(zlFillTangentialConstraints(f.scene, *f.net, q));
    EXPECT_TRUE(f.host.messages.isEmpty());
    EXPECT_EQ(q.tangentialCount, 2);
    const Pairs tail(q.pairs.begin() + 3, q.pairs.end());
    EXPECT_EQ(tail, Pairs(4, zlIndexPair(-1, -1)));
}

TEST(ContactConstraints, HoleTangentialPairsNeedProblem)
{
    ThreePartPoint s;
    int32_t dest[8] = {};
    EXPECT_FALSE(zlHoleTangentialPairs(s.scene, *s.net, nullptr, 4, dest));
}

TEST(ReversePairMap, Cases)
{
    for (zlSearchForm form : {zlSEARCH_INDEXED, zlSEARCH_LITERAL}) {
        // t = 0: (r, -1) for the contact constraints, zeros after them.
        const Pairs pairs{{0, 3}, {3, 0}, {5, 6}, {1, 4}};
        EXPECT_EQ(zlReversePairMap(2, 0, pairs, form), (Pairs{{0, -1}, {1, -1}, {0, 0}, {0, 0}}));
        // Tangential constraints (3, 0) -> the first contact pair (0, 3); (6, 5) has none among
        // the contact pairs; a duplicate reverse takes the first.
        const Pairs withTwins{{0, 3}, {5, 6}, {0, 3}, {3, 0}, {7, 8}, {6, 5}};
        EXPECT_EQ(zlReversePairMap(3, 3, withTwins, form),
                  (Pairs{{0, -1}, {1, -1}, {2, -1}, {-1, 0}, {0, 0}, {-1, 1}}));
        // Counts beyond the list are cut to it.
        EXPECT_EQ(zlReversePairMap(5, 5, Pairs{{1, 2}}, form), (Pairs{{0, -1}}));
    }
}

// The dual's pairs: its own (-1, r), then each twin as the reverse (r, -1) of its forward row.
TEST(DualPairMap, TwinsReverseTheirForwardRows)
{
    const Pairs withTwins{{0, 3}, {5, 6}, {0, 3}, {3, 0}, {7, 8}, {6, 5}};
    EXPECT_EQ(zlDualPairMap(3, 3, withTwins), (Pairs{{-1, 0}, {-1, 1}, {-1, 2}, {0, -1}, {0, 0}, {1, -1}}));
    EXPECT_EQ(zlDualPairMap(2, 0, Pairs{{0, 3}, {3, 0}}), (Pairs{{-1, 0}, {-1, 1}}));
}

// Everything the builders write, for comparisons.
struct Built {
    Pairs pairs1, pairs3, map;
    std::vector<double> gaps1, gaps3;
    int cnum3 = 0, tangential3 = 0;
    bool operator==(const Built& o) const
    {
        return pairs1 == o.pairs1 && pairs3 == o.pairs3 && map == o.map && gaps1 == o.gaps1 &&
               gaps3 == o.gaps3 && cnum3 == o.cnum3 && tangential3 == o.tangential3;
    }
};

Built build(const zlContactScene& s, zlSearchForm form, int threads)
{
    zlThreadCountScope scope(threads);
    zlQuadraticProblem p1, p3;
    zlFillConstraints(s.scene, *s.net, p1, form);
    EXPECT_TRUE(zlFillTangentialConstraints(s.scene, *s.net, p3, form));
    Built b{p1.pairs, p3.pairs, {}, p1.gaps, p3.gaps, p3.cnum, p3.tangentialCount};
    b.map = zlReversePairMap(p3.cnum - p3.tangentialCount, p3.tangentialCount, p3.pairs, form);
    return b;
}

TEST(ContactConstraints, GeneratedNetsAgreeAcrossFormsAndThreads)
{
    struct Mode {
        bool absolute;
        QVector<int> fixed;
    };
    const Mode modes[] = {{true, {}}, {true, {2}}, {false, {}}};
    for (unsigned seed : {1u, 7u}) {
        for (const Mode& mode : modes) {
            zlContactScene s;
            s.generate(400, seed, true);
            s.scene.project.absoluteDisplacements = mode.absolute;
            s.scene.fixedParts = mode.fixed;
            const Built literal = build(s, zlSEARCH_LITERAL, 1);
            ASSERT_GT(literal.tangential3, 0);
            EXPECT_TRUE(build(s, zlSEARCH_INDEXED, 1) == literal);
            EXPECT_TRUE(build(s, zlSEARCH_INDEXED, 4) == literal);
            EXPECT_TRUE(build(s, zlSEARCH_LITERAL, 4) == literal);
        }
    }
}

} // namespace
