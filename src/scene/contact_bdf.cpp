// The Nastran deck of contact constraints: one added grid point per closed pair (and per sliding
// tangential direction), tied by an MPC to the pair's two nodes and moved by an enforced
// displacement, with the set cards that bundle them.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "fem/bdf_format.h"
#include "fem/bdf_model.h"
#include "fem/cfem_model.h"
#include "foundation/file_bytes.h"
#include "scene/closed_pairs.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

#include <QHash>
#include <QIODevice>
#include <QSet>

#include <cmath>

namespace
{

using namespace zlBdfFormat;

// One constraint equation together with the grid point added for it. The list of these is written
// several times, and its order carries the numbering: entry k gets MPC set firstSet + k and grid
// firstNewId + k.
struct zlContactMpcPoint {
    int gridA = 0;
    int gridB = 0;
    int grid = 0;
    zlV3d position;
    zlV3d direction;
    // Signed gap of the pair along direction. Section 5 enforces its negative on the added grid.
    float value = 0.0f;
    // Component of the added grid that carries the equation, 1 to 3: 3 for the normal pass, 1 and
    // 2 for the tangential ones. It also picks the row in termOrder, so another value would read
    // outside the table.
    int component = 3;
};

const QByteArray kEol("\r\n");

// Components count from 1 as on the Nastran cards; whatever is neither 1 nor 2 yields z.
float componentOf(const zlV3d& v, int c)
{
    return c == 1 ? v.x : c == 2 ? v.y : v.z;
}

// The order of node A's three terms: the point's own component first unless its direction
// component is (nearly) zero, which would leave the dependent term without coefficient.
void termOrder(int component, bool small, int order[3])
{
    // Indexed by component - 1, then by the small flag. Each row is a permutation of 1, 2, 3, so
    // node A keeps all three terms whichever comes first. For component 3 and direction (0, 1, 0)
    // the z part is small, the order becomes 2, 3, 1 and the leading coefficient is -1 instead of
    // 0.
    static const int table[3][2][3] = {
        {{1, 2, 3}, {3, 1, 2}},
        {{2, 3, 1}, {3, 2, 1}},
        {{3, 2, 1}, {2, 3, 1}},
    };
    for (int k = 0; k < 3; ++k)
        order[k] = table[component - 1][small ? 1 : 0][k];
}

// A small real field without negative zero: a zero coefficient or value reads "0.0000".
void real8(QByteArray& out, float x)
{
    // Negative zero compares equal to 0.0f, so the positive literal replaces it. The negated
    // direction components of section 3 produce such values.
    writeReal8(out, x == 0.0f ? 0.0f : x);
}

// Appends three fields of eight columns. Two terms after a 16-column lead make the 64 columns of
// one MPC line.
void writeTerm(QByteArray& out, int grid, int component, float coefficient)
{
    writeInt(out, grid, 8);
    writeInt(out, component, 8);
    real8(out, coefficient);
}

// Position of the first entry of each scene node in the computation list: a hash, or the
// literal scan from the front.
class FirstEntry
{
  public:
    FirstEntry(const QVector<int>& list, zlSearchForm form) : m_list(list), m_form(form)
    {
        if (form != zlSEARCH_INDEXED)
            return;
        m_first.reserve(list.size());
        // Walks backwards because insert overwrites: for the list 7, 4, 7 node 7 is first stored
        // at 2 and then at 0, the same answer as indexOf. Both forms give -1 for an absent node.
        for (int p = list.size() - 1; p >= 0; --p)
            m_first.insert(list.at(p), p);
    }
    int operator()(int node) const
    {
        return m_form == zlSEARCH_INDEXED ? m_first.value(node, -1) : m_list.indexOf(node);
    }

  private:
    // Held by reference, so the list must outlive this object.
    const QVector<int>& m_list;
    zlSearchForm m_form;
    QHash<int, int> m_first;
};

} // namespace

// Collects the points first, then writes the deck in sections from that one list. Returns the
// number of points, 0 for a deck of ENDDATA alone, or -1 when a write fails; sections already sent
// to the device stay there. runCfem takes any result from 0 up as success.
int zlNetScene::writeContactBdf(QIODevice& device, zlSearchForm form) const
{
    std::vector<zlContactMpcPoint> points;
    const zlCalcNet* active = netSet ? netSet->activeNet() : nullptr;
    if (active) {
        const QVector<int> list = active->computationNodeIndices(problem3D);
        const FirstEntry firstEntry(list, form);
        const zlQuadraticProblem* problem =
            problem3D && calculation ? calculation->primalOf(active->index, true) : nullptr;
        // Stays null without a 3D problem, which limits each pair to its normal point.
        const std::vector<double>* x = problem ? &problem->solution : nullptr;
        auto groupName = [&](int part) {
            // A part index out of range or an empty group slot gives an empty name, which cannot
            // match "wing" below.
            return part >= 0 && part < groups.size() && groups.at(part) ? groups.at(part)->name : QString();
        };
        // Advances only when a point is really added, so skipped tangential passes leave no holes.
        // The THRU ranges of section 6 rely on this.
        int nextGrid = firstNewId;
        zlForClosedPairs(*this, active, [&](const zlComplexNode& point, const zlComplexNodePair& pair) {
            const zlNetNode& a = node(pair.nodeA);
            const zlNetNode& b = node(pair.nodeB);
            const int pA = firstEntry(pair.nodeA);
            const int pB = firstEntry(pair.nodeB);
            const bool threePasses = problem3D && a.is3D && b.is3D;
            // Pass 0 is the normal direction, passes 1 and 2 the two tangential ones. A net
            // without 3D, or a pair with a node that is not 3D, gets the normal pass alone.
            for (int t = 0; t < (threePasses ? 3 : 1); ++t) {
                double d = 0.0;
                if (t > 0) {
                    // A node missing from the list or a net without 3D problem has no
                    // tangential solution entries: no tangential point then.
                    if (!x || pA < 0 || pB < 0 || size_t(pA + t) >= x->size() || size_t(pB + t) >= x->size())
                        continue;
                    // Tangential solution of A relative to B. The entries of passes 1 and 2 are
                    // read directly behind the node's first entry, so the unknowns of a node must
                    // stay adjacent in the computation list.
                    d = (*x)[size_t(pA + t)] - (*x)[size_t(pB + t)];
                    // Keeps the pair only where the slide has reached the tangential gap: with a
                    // gap of 0.05, d = -0.05 passes and d = 0.03 does not. Written as a negation
                    // so that a NaN is skipped too.
                    if (!(std::fabs(std::fabs(d) - double(tangentialGap)) <= 1e-5))
                        continue;
                }
                zlV3d va = t == 0 ? a.normal : t == 1 ? a.tangent : a.normal.cross(a.tangent);
                zlV3d vb = t == 0 ? b.normal : t == 1 ? b.tangent : b.normal.cross(b.tangent);
                zlV3d m = (va + vb) / 2.0f;
                m.normalize();
                zlV3d direction = m;
                // In the single-pass case the normal of one side replaces the averaged one if its
                // part's group name contains "wing", matched case-sensitively. Part 0 is asked
                // first and wins when both match.
                if (!threePasses) {
                    if (groupName(point.partIds.value(0, -1)).contains(QLatin1String("wing")))
                        direction = va;
                    else if (groupName(point.partIds.value(1, -1)).contains(QLatin1String("wing")))
                        direction = vb;
                }
                zlContactMpcPoint p;
                // Scene node ids go into the deck one higher.
                p.gridA = a.id + 1;
                p.gridB = b.id + 1;
                p.grid = nextGrid++;
                // The 10-unit offset only places the added grid; the position does not enter the
                // MPC equation.
                p.position = a.position + direction * 10.0f;
                p.direction = direction;
                if (t == 0) {
                    p.component = 3;
                    p.value = pair.initialGap;
                } else {
                    p.component = t;
                    // The sign is reversed here and again in section 5. With d = 0.05 and a gap of
                    // 0.05 the value is -0.05 and the enforced displacement +0.05, so the equation
                    // holds A ahead of B by 0.05 along the direction, as in the solution.
                    p.value = d > 0 ? -tangentialGap : d < 0 ? tangentialGap : 0.0f;
                }
                points.push_back(p);
            }
        });
    }

    QByteArray out;
    if (points.empty()) {
        out += "ENDDATA";
        out += kEol;
        return zlWriteAll(device, out) ? 0 : -1;
    }

    // Section 1: the MPC sets of the exchange model, then one new set per point.
    const zlBdfModel* model = cfemModel ? cfemModel->model() : nullptr;
    // New sets start above the highest existing id, so they cannot collide: ids 4 and 9 give 10.
    int firstSet = 1;
    if (model)
        for (const auto& mpc : model->mpcConnectors)
            firstSet = std::max(firstSet, mpc->id + 1);
    out += "$ Multipoint Constraints of Group : ";
    out += kEol;
    writeText(out, QStringLiteral("MPCADD"), 8);
    writeInt(out, 3, 8);
    // Counts the fields used on the current line. The card name and set 3 take two, so the first
    // line holds seven ids; a continuation starts with one blank field and holds eight.
    int counter = 2;
    auto addSetId = [&](int id) {
        writeInt(out, id, 8);
        if (++counter == 9) {
            out += kEol;
            writeBlanks(out, 8);
            counter = 1;
        }
    };
    if (model)
        for (const auto& mpc : model->mpcConnectors)
            addSetId(mpc->id);
    for (size_t k = 0; k < points.size(); ++k)
        addSetId(firstSet + int(k));
    out += kEol;
    if (!zlWriteAll(device, out))
        return -1;

    // Section 2: the exchange model's own MPC records.
    out.clear();
    // These sets are named in the MPCADD above, and this file stands in for the include they came
    // from, so their cards must be repeated here.
    if (model)
        for (const auto& mpc : model->mpcConnectors)
            mpc->writeCard(out);
    if (!zlWriteAll(device, out))
        return -1;

    // Section 3: -d . u(A) + d . u(B) + u(grid, component) = 0 per point.
    out.clear();
    out += "$ MPC Constraints for Points : ";
    out += kEol;
    for (size_t k = 0; k < points.size(); ++k) {
        const zlContactMpcPoint& p = points[k];
        int order[3];
        termOrder(p.component, std::fabs(componentOf(p.direction, p.component)) <= 1e-5f, order);
        const zlV3d& d = p.direction;
        writeText(out, QStringLiteral("MPC"), 8);
        writeInt(out, firstSet + int(k), 8);
        // Nastran takes the first term of an MPC as the dependent one and needs a nonzero
        // coefficient there, hence the order from termOrder. Node B's terms can keep the plain
        // order x, y, z.
        writeTerm(out, p.gridA, order[0], -componentOf(d, order[0]));
        writeTerm(out, p.gridA, order[1], -componentOf(d, order[1]));
        out += kEol;
        writeBlanks(out, 16);
        writeTerm(out, p.gridA, order[2], -componentOf(d, order[2]));
        writeTerm(out, p.gridB, 1, d.x);
        out += kEol;
        writeBlanks(out, 16);
        writeTerm(out, p.gridB, 2, d.y);
        writeTerm(out, p.gridB, 3, d.z);
        out += kEol;
        writeBlanks(out, 16);
        writeInt(out, p.grid, 8);
        writeInt(out, p.component, 8);
        // With coefficient 1 the added grid's displacement equals d . (u(A) - u(B)), so enforcing
        // it sets the relative movement of the pair.
        writeText(out, QStringLiteral(" 1."), 8);
        out += kEol;
    }
    if (!zlWriteAll(device, out))
        return -1;

    // Section 4: the added grid points.
    out.clear();
    out += "$ Additional nodes for MPC : ";
    out += kEol;
    QSet<int> written;
    for (const zlContactMpcPoint& p : points) {
        if (written.contains(p.grid))
            continue;
        written.insert(p.grid);
        writeText(out, QStringLiteral("GRID"), 8);
        writeInt(out, p.grid, 8);
        writeBlanks(out, 8);
        real8(out, p.position.x);
        real8(out, p.position.y);
        real8(out, p.position.z);
        out += kEol;
    }
    if (!zlWriteAll(device, out))
        return -1;

    // Section 5: the load case, a dummy force that activates the enforced displacements, and
    // those displacements.
    out.clear();
    out += "$ Loads for Load Case : MPC";
    out += kEol;
    // Set 2 joins sets 8 and 52, the two SPC1 cards of section 6; the numbers must change
    // together.
    writeText(out, QStringLiteral("SPCADD"), 8);
    writeInt(out, 2, 8);
    writeInt(out, 8, 8);
    writeInt(out, 52, 8);
    out += kEol;
    out += "$ Dummy Force Required to Activate the Enforced Displacements";
    out += kEol;
    writeText(out, QStringLiteral("FORCE"), 8);
    writeInt(out, 50, 8);
    writeInt(out, firstNewId, 8);
    // Sixteen columns cover two fields: a blank coordinate system and the zero magnitude. The
    // force adds no load, and its three equal direction parts form a unit vector.
    out += QByteArray("0.").rightJustified(16, ' ');
    for (int k = 0; k < 3; ++k)
        writeText(out, QStringLiteral(".57735"), 8);
    out += kEol;
    out += "$ Enforced Displacements for Load Set : MPC";
    out += kEol;
    written.clear();
    for (const zlContactMpcPoint& p : points) {
        if (written.contains(p.grid))
            continue;
        written.insert(p.grid);
        // For a normal point with initial gap 0.2 this is -0.2: B moves 0.2 relative to A along
        // the direction.
        const float enforced = -p.value;
        // Each grid gets all three translations, the two outside its own component as 0.0.
        auto valueOf = [&](int c) { return c == p.component ? enforced : 0.0f; };
        writeText(out, QStringLiteral("SPCD"), 8);
        writeInt(out, 54, 8);
        writeInt(out, p.grid, 8);
        writeInt(out, 1, 8);
        real8(out, valueOf(1));
        writeInt(out, p.grid, 8);
        writeInt(out, 2, 8);
        real8(out, valueOf(2));
        out += kEol;
        writeText(out, QStringLiteral("SPCD"), 8);
        writeInt(out, 54, 8);
        writeInt(out, p.grid, 8);
        writeInt(out, 3, 8);
        real8(out, valueOf(3));
        out += kEol;
    }
    if (!zlWriteAll(device, out))
        return -1;

    // Section 6: the added grid points are fixed apart from their enforced components.
    out.clear();
    out += "$ Displacement Constraints of Load Set : MPC";
    out += kEol;
    const int first = firstNewId;
    // Valid because grid numbers are consecutive: three points from 9001 end at 9003. The list is
    // not empty here, as that case returned earlier.
    const int last = firstNewId + int(points.size()) - 1;
    writeText(out, QStringLiteral("SPC1"), 8);
    writeInt(out, 52, 8);
    // All six components are constrained, the enforced one included, since an SPCD acts on a
    // component that an SPC set holds.
    writeText(out, QStringLiteral("123456"), 8);
    writeInt(out, first, 8);
    // A single point is written as one grid id without a THRU range.
    if (points.size() > 1) {
        writeText(out, QStringLiteral("THRU"), 8);
        writeInt(out, last, 8);
    }
    out += kEol;
    writeText(out, QStringLiteral("SPC1"), 8);
    writeInt(out, 8, 8);
    writeText(out, points.size() > 1 ? QStringLiteral("  3   ") : QStringLiteral("123456"), 8);
    writeInt(out, first, 8);
    if (points.size() > 1) {
        writeText(out, QStringLiteral("THRU"), 8);
        writeInt(out, last, 8);
    }
    out += kEol;
    out += "ENDDATA";
    out += kEol;
    return zlWriteAll(device, out) ? int(points.size()) : -1;
}
