// Text files that describe the contact zone outside the program: the nodes around the closed
// pairs with positions, normals and initial gaps, and the closed pairs with the added grid
// points and set ids of the contact-constraint deck.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "scene/closed_pairs.h"
#include "scene/net_scene.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace
{

// Reports the closed contact pairs of the scene as text, in two independent forms. The gap listing
// walks the complex nodes itself and hands each block to a whole-file writer, which is committed
// only at the end. The constraint deck input takes its pairs from zlForClosedPairs and gathers the
// rows in memory, because the head lines state a count known only after the walk. Both form their
// decimal numbers through num and end their lines with kEol, so a change to either helper alters
// both formats.
const char* const kEol = "\r\n";

QByteArray num(double x, char format, int precision)
{
    return QByteArray::number(x, format, precision);
}

// Whether one of the quadrangles holding the node is a quadrangle of the net (by id).
bool nodeOnNet(const zlNetNode& node, const zlCalcNet& net, zlSearchForm form)
{
    // Quadrangles are compared by id, not by address. Both search forms answer the same question,
    // one by lookup and one by scanning the net's list. Null entries are passed over, and a node
    // with no quadrangles is not on the net.
    for (const zlNetQuad* q : node.quads) {
        if (!q)
            continue;
        if (form == zlSEARCH_INDEXED) {
            if (net.quadById(q->id))
                return true;
        } else {
            for (const auto& own : net.quads)
                if (own->id == q->id)
                    return true;
        }
    }
    return false;
}

} // namespace

bool zlNetScene::exportContact(const zlChosenPath& fileName, zlSearchForm form) const
{
    // Each early return false below leaves the writer uncommitted; commit is reached only when
    // each block was accepted.
    zlWholeFileWriter file{fileName};
    QByteArray out;
    out += "index_Complex_Node , full_Calculated_Gap";
    out += kEol;
    out += "\t bdfID \t  position ( x y z ) \t normal ( Nx Ny Nz ) \t gapInit";
    out += kEol;
    if (!file.write(out))
        return false;

    // The set and the list receive the same indices, and form only selects which one is asked, so
    // both must be filled together.
    QSet<int> handledSet;
    QVector<int> handledList;
    auto handled = [&](int n) {
        return form == zlSEARCH_INDEXED ? handledSet.contains(n) : handledList.contains(n);
    };
    // The walk runs from the last point to the first. Where two points share a first node, the
    // later one that lies on an active net is taken and the earlier one is passed over.
    for (int c = complexNodes.size() - 1; c >= 0; --c) {
        const zlComplexNode& point = complexNodes.at(c);
        // A point without nodes has no first node to report.
        if (point.nodeIndices.isEmpty())
            continue;
        const int first = point.nodeIndices.first();
        if (handled(first))
            continue;
        if (!point.net || !point.net->active || !nodeOnNet(node(first), *point.net, form))
            continue;
        // The node is marked before its gaps are looked at, so a point without a closed pair still
        // blocks earlier points with the same first node. A point turned away by the net test
        // above does not.
        handledSet.insert(first);
        handledList.append(first);

        const int n = point.nodeIndices.size();
        // Pair j joins nodes j and j + 1, so n nodes have at most n - 1 pairs. The range checks
        // allow the calls with -1 and n - 1 made below for the end nodes. The gap is taken
        // absolute, so a slight overlap counts as closed too.
        auto closed = [&](int j) {
            return j >= 0 && j < n - 1 && j < point.pairs.size() &&
                   std::fabs(point.pairs.at(j).computedGap) < 1e-5f;
        };
        bool any = false;
        for (int j = 0; j < n - 1 && !any; ++j)
            any = closed(j);
        if (!any)
            continue;
        // The heading's gap is the sum over all pairs of the point, open ones included: gaps 0 and
        // 0.2 give 0.2.
        float sum = 0.0f;
        for (const zlComplexNodePair& p : point.pairs)
            sum += p.computedGap;
        out =
            " cNodeInd = " + QByteArray::number(point.ownIndex) + ",  gap = " + num(sum, 'g', 6) + ":" + kEol;
        for (int i = 0; i < n; ++i) {
            // A node is written when the pair before or after it is closed. With three nodes and
            // gaps 0 and 0.2, nodes 0 and 1 are written and node 2 is left out.
            if (!closed(i - 1) && !closed(i))
                continue;
            const zlNetNode& v = node(point.nodeIndices.at(i));
            // The initial gap belongs to the pair that starts at this node; the last node starts
            // none and gets 0.
            const float gapInit = i < n - 1 && i < point.pairs.size() ? point.pairs.at(i).initialGap : 0.0f;
            out += "\t " + QByteArray::number(v.id) + "      ";
            out += num(v.position.x, 'e', 6) + ", " + num(v.position.y, 'e', 6) + ", " +
                   num(v.position.z, 'e', 6);
            out += "   ";
            out += num(v.normal.x, 'e', 5) + ", " + num(v.normal.y, 'e', 5) + ", " + num(v.normal.z, 'e', 5);
            out += "   " + num(gapInit, 'g', 6) + kEol;
        }
        if (!file.write(out))
            return false;
    }
    return file.commit();
}

bool zlNetScene::exportContactNtc(const zlChosenPath& fileName) const
{
    // Only the file's own name changes: a folder whose name holds ".bdf" stays the folder.
    const int cut = fileName.path().lastIndexOf(QLatin1Char('/')) + 1;
    QString leaf = fileName.path().mid(cut);
    // Case is ignored, so "run.BDF" becomes "run.ntc".
    leaf.replace(QRegularExpression(QStringLiteral("\\.bdf"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral(".ntc"));
    const zlCalcNet* active = netSet ? netSet->activeNet() : nullptr;
    QByteArray blocks;
    // Counts the pairs from 1. It numbers the records, spaces the new grid ids and ends up in the
    // head lines.
    int k = 0;
    auto row = [&](int first, int second, const zlV3d& p, const zlV3d& v) {
        blocks += QByteArray::number(first) + "   " + QByteArray::number(second) + "   ";
        const float values[6] = {p.x, p.y, p.z, v.x, v.y, v.z};
        for (int i = 0; i < 6; ++i) {
            if (i > 0)
                blocks += "  ";
            blocks += num(values[i], 'g', 6);
        }
        blocks += kEol;
    };
    zlForClosedPairs(*this, active, [&](const zlComplexNode&, const zlComplexNodePair& pair) {
        ++k;
        const zlNetNode& a = node(pair.nodeA);
        const zlNetNode& b = node(pair.nodeB);
        zlV3d d = b.position - a.position;
        // Coinciding nodes give no usable direction to normalize, so the normal of the first node
        // stands in.
        if (d.length() < 1e-5f)
            d = a.normal;
        d.normalize();
        // The added point lies on the line from a through b, at the distance that the head states
        // as deflection; the two numbers must stay equal.
        const zlV3d p = a.position + d * 55.55f;
        blocks += QByteArray::number(k) + "   gapInit = " + num(pair.initialGap, 'g', 6) + kEol;
        row(a.id + 1, a.partIndex, a.position, a.normal);
        row(b.id + 1, b.partIndex, b.position, b.normal);
        // The first pair gets firstNewId itself, the second firstNewId + 1. The -1 stands where
        // the rows of real nodes have their part index.
        row(firstNewId + k - 1, -1, p, d);
    });
    // Built after the walk, since k is final only now. With k = 4 the last line reads 3 - 12 = -9.
    QByteArray out;
    out += QByteArray("sidMPCADD = 3") + kEol;
    out += QByteArray("sidSPCADD = 2") + kEol;
    out += QByteArray("sidLOAD = 54") + kEol;
    out += QByteArray("sidFORCE = 50") + kEol;
    out += QByteArray("sidSPC1 = 8") + kEol;
    out += QByteArray("deflection = 55.55") + kEol;
    out += "lastIndexMPC = " + QByteArray::number(k) + kEol;
    out += "firstIndMPC = " + QByteArray::number(3 - 3 * k) + kEol;
    // The deck named after the export the user chose, beside it.
    return zlWriteWholeFile(fileName.beside(fileName.path().left(cut) + leaf), out + blocks);
}
