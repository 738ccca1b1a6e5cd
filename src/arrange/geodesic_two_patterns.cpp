// Geodesic positioning with two arrangements: two complementary hole lists built in turns by
// the weighted max-min rule, each turn weighting the holes outside the other list, and written
// as pattern files.
#include "arrange/arrange_options.h"
#include "arrange/arrange_progress.h"
#include "arrange/geodesic_arrangement.h"
#include "arrange/geodesic_order.h"
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "calc/net_distance.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/write_failure_text.h"
#include "scene/hole_list.h"
#include "scene/net_scene.h"

#include <QDir>
#include <QElapsedTimer>

// Builds two hole lists that share no hole, each spread out on its own, and writes each to a
// pattern file. The run prepares forces, weights and hole vertices, picks a first hole, then
// loops: it takes the distance row of the current list's newest hole, rebuilds the weights and
// appends the free hole that scores farthest from that list. One taken array serves both lists,
// while each keeps its own rows. Writing starts only when both lists are full, and a failed write
// ends the run.
bool writeGeodesicPattern(zlNetScene& scene, const QVector<int>& holes, int k, double delta, double a, int p)
{
    // The folder and the patterns are reached through the project's folder, held since the open.
    const std::shared_ptr<zlProjectFolder> held = scene.ownFilesFolder();
    scene.makeOwnFolder(QStringLiteral("two_patterns_geodesic"), QStringLiteral("Error"));
    const QString relative = QStringLiteral("two_patterns_geodesic/pattern") + QString::number(k) +
                             QStringLiteral("_lp-norm") + QString::number(p) + QStringLiteral("_delta") +
                             zlGeodesicNumber(delta) + QStringLiteral("_a_pow") + zlGeodesicNumber(a) +
                             QStringLiteral(".slv");
    // This path serves only the warning text; the write itself goes through held->file(relative).
    // Without a held folder nothing is written and the message names the place under the host's
    // project folder.
    const QString path = held ? held->path() + QLatin1Char('/') + relative
                              : zlCurrentHost()->projectFolder() + QLatin1Char('/') + relative;
    // Every byte is seen on the disk before the arrangement counts as done.
    if (!held || !zlWriteWholeFile(held->file(relative), zlHoleListBytes(holes), nullptr, zlWRITE_SYNCED)) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Error"), zlCannotWriteText(path, path));
        return false;
    }
    return true;
}

namespace
{

double seconds(const QElapsedTimer& t)
{
    // The cast comes before the division, so 1500 ms give 1.5 and not 1.
    return static_cast<double>(t.elapsed()) / 1000.0;
}

// One of the two arrangements: its holes in the order chosen and its distance rows.
struct Pattern {
    QVector<int> holes;
    // One row per pass made for this list, indexed by the scene's hole index; select takes each
    // hole's minimum over them.
    std::vector<std::vector<float>> rows;
    int size = 0;
    int excluded = 0; // the leading holes the other arrangement's weights leave out
};

} // namespace

int zlNetScene::arrangeGeodesicTwoPatterns(zlArrangeOptions& options)
{
    zlLogGeodesicStart(options);
    double a = 1.0;
    int p = 3;
    if (!zlAskGeodesicParameters(a, p))
        return zlARRANGE_CANCELLED;
    const int e = options.holes.size();
    // Each list needs at least one hole: with a single position the first size would be int(0.5) =
    // 0.
    if (e < 2) {
        arrangeLog(QStringLiteral("\r\n ! Arrangement failed - too less empty positions "));
        return zlARRANGE_TOO_FEW_HOLES;
    }
    zlCalcNet* net = netSet ? netSet->activeNet() : nullptr;
    const int nH = holes.size();
    std::vector<char> taken(static_cast<size_t>(nH), 0); // pre-installed or in an arrangement
    for (int h = 0; h < nH; ++h)
        if (holes.at(h)->perforationStructure)
            taken[static_cast<size_t>(h)] = 1;
    if (!net)
        return zlARRANGE_NO_DISTANCES;
    QVector<QPair<float, float>> forces;
    int steps = 5;
    int counter = 0;
    const int forceCode = zlGeodesicForceField(*this, options, a, p, forces, steps, counter);
    if (forceCode != 0)
        return forceCode;
    QElapsedTimer t1;
    t1.start();
    int otherPart = 0;
    for (const QPair<float, float>& f : forces)
        if (f.first != 0.0f)
            ++otherPart;
    arrangeLog(QStringLiteral("\r\n  numberOfNodesOtherPart =  ") + QString::number(otherPart));
    std::vector<int> selected;
    const int forcePart = zlSelectGeodesicForces(forces, selected);
    std::vector<double> weights(static_cast<size_t>(nH), 0.0);
    assignForcesToHoles(forces, weights, selected);
    auto advance = [&] {
        ++counter;
        // Multiplying before dividing keeps the integer percentage from dropping to 0: counter 2
        // of 5 steps gives 40.
        arrangeSetNumberProgress(counter * 100 / steps);
    };
    advance();

    zlNetDistance tool(this);
    std::vector<zlNetDistanceRecord> records = computeSeam().distancesFrom(tool, 0, forces, forcePart, 1);
    if (records.empty())
        return zlARRANGE_NO_DISTANCES;
    const std::vector<int> vtx = holeVertices(records, net->quadIndicesOfPart(0).size());
    // The hole of greatest record value among the free ones, -1 when no value is positive.
    auto strongest = [&] {
        int best = -1;
        float bestValue = 0.0f;
        for (int h = 0; h < nH; ++h) {
            const int v = vtx[static_cast<size_t>(h)];
            // The strict comparison keeps the lowest hole index among equal values, and a hole
            // without a vertex (v < 0) cannot win.
            if (!taken[static_cast<size_t>(h)] && v >= 0 &&
                records[static_cast<size_t>(v)].value > bestValue) {
                bestValue = records[static_cast<size_t>(v)].value;
                best = h;
            }
        }
        return best;
    };
    auto firstFree = [&] {
        for (int h = 0; h < nH; ++h)
            if (!taken[static_cast<size_t>(h)])
                return h;
        return -1;
    };
    int first = strongest();
    if (first < 0)
        first = firstFree();
    // Taken once from the first weights: the loop rebuilds weights, but the scores go on being
    // scaled by these figures.
    const zlGeodesicWeightStats stats = zlGeodesicStats(weights);
    advance();
    computeSeam().distancesFrom(tool, 0, forces, forcePart, 2);
    arrangeLog(QStringLiteral("\r\n data preparation ") + zlGeodesicNumber(seconds(t1)));
    QElapsedTimer t2;
    t2.start();

    Pattern patterns[2];
    // Rounds down and leaves the rest to the second list, so the sizes add up to e: 7 positions
    // give 3 and 4.
    patterns[0].size = static_cast<int>(e * 0.5);
    patterns[1].size = e - patterns[0].size;
    if (first < 0)
        return zlARRANGE_NO_DISTANCES;
    patterns[0].holes.append(first);
    taken[static_cast<size_t>(first)] = 1;
    // The free hole whose smallest score over the rows is the greatest (from 0, ties to the
    // later hole); -1 when none.
    auto select = [&](const Pattern& own) {
        int best = -1;
        float bestValue = 0.0f;
        for (int s = 0; s < nH; ++s) {
            if (taken[static_cast<size_t>(s)])
                continue;
            float m = 1e11f;
            for (const std::vector<float>& row : own.rows) {
                const double score =
                    zlGeodesicScore(row[static_cast<size_t>(s)], weights[static_cast<size_t>(s)], a, stats);
                if (score < m)
                    m = static_cast<float>(score);
            }
            // If one hole's smallest score is 4 and another's is 5, the second wins, as its
            // closest ordered hole is farther off. A negative minimum never passes the starting 0.
            if (m >= bestValue) {
                bestValue = m;
                best = s;
            }
        }
        return best;
    };
    int turn = 0;
    int run = 0;
    std::vector<float> row(static_cast<size_t>(nH));
    // With 10 positions and sizes 5 and 5, the first list grows from 1 to 4 holes, then the
    // second, started meanwhile, from 1 to 4. The first gets its fifth, is found full on the next
    // pass, and the second gets its fifth.
    while (patterns[0].holes.size() < patterns[0].size || patterns[1].holes.size() < patterns[1].size) {
        Pattern& own = patterns[turn];
        const Pattern& other = patterns[1 - turn];
        records = computeSeam().distancesFrom(tool, vtx[static_cast<size_t>(own.holes.last())], forces,
                                              forcePart, 1);
        if (records.empty())
            return zlARRANGE_NO_DISTANCES;
        // The holes left out depend on whose turn it is, so the weights are rebuilt on each pass,
        // before select reads them.
        assignForcesToHolesExcluding(
            forces, weights, selected,
            std::vector<int>(other.holes.begin(), other.holes.begin() + other.excluded));
        computeSeam().distancesFrom(tool, 0, forces, forcePart, 2);
        for (int h = 0; h < nH; ++h) {
            const int v = vtx[static_cast<size_t>(h)];
            // A hole without a vertex in the records gets distance 0, so its minimum cannot be
            // above 0 and it wins only when no other free hole has a positive one.
            row[static_cast<size_t>(h)] = v >= 0 && v < static_cast<int>(records.size())
                                              ? records[static_cast<size_t>(v)].distance
                                              : 0.0f;
        }
        own.rows.push_back(row);
        const int winner = select(own);
        // Finding no winner is an error only while this list has room; a full list just passes the
        // turn on.
        if (own.holes.size() < own.size) {
            if (winner < 0)
                return zlARRANGE_NO_DISTANCES;
            own.holes.append(winner);
            taken[static_cast<size_t>(winner)] = 1;
            // The newest hole is held back from the count: with 4 holes, the other list's weights
            // leave out the first 3.
            own.excluded = own.holes.size() - 1;
            // The test follows the increment, so a turn places three holes before the sides
            // change.
            if (++run > 2) {
                run = 0;
                turn = 1 - turn;
            }
        } else {
            turn = 1 - turn;
        }
        // This holds on the first pass only, and must follow the marking of the winner as taken,
        // or both lists could receive the same hole. The starting hole does not count towards run.
        if (&own == &patterns[0] && patterns[1].holes.isEmpty()) {
            // B starts at the strongest free hole; with no force anywhere, at the next best
            // hole of this turn (the winner itself now belongs to A).
            int start = strongest();
            if (start < 0)
                start = select(own);
            if (start < 0)
                return zlARRANGE_NO_DISTANCES;
            patterns[1].holes.append(start);
            taken[static_cast<size_t>(start)] = 1;
        }
    }
    arrangeLog(QStringLiteral("\r\n Optimization finished, time = \r\n ") + zlGeodesicNumber(seconds(t2)));
    QElapsedTimer t3;
    t3.start();
    advance();
    // The patterns are the run's result: one that cannot be written fails the run.
    if (!writeGeodesicPattern(*this, patterns[0].holes, 1, options.criterion, a, p))
        return zlARRANGE_WRITE_FAILED;
    arrangeSetNumberProgress(95);
    arrangeLog(QStringLiteral("\r\n\r\n---- Geodesic Arrange fasteners by number 2 ==> \r\n"));
    // A failure here returns after the first pattern has been written; the calculation is marked
    // as needed only once both writes succeed.
    if (!writeGeodesicPattern(*this, patterns[1].holes, 2, options.criterion, a, p))
        return zlARRANGE_WRITE_FAILED;
    setCalculationNeeded(true, true);
    arrangeLog(QStringLiteral("\r\n Patterns saving and memory clearance finished = \r\n ") +
               zlGeodesicNumber(seconds(t3)));
    arrangeLog(QStringLiteral("\r\n\r\n------------------------------------------------------ \r\n"));
    arrangeSetNumberProgress(100);
    return zlARRANGE_NUMBER_DONE;
}
