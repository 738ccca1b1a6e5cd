// Holes on the calculation nets: placing each hole on a quadrangle of the base net, deleting
// those that fit none, their direction and orientations, the parts along the quadrangle link
// chains, and the gap of each hole after a computation.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/log.h"
#include "foundation/quad_coords.h"
#include "foundation/shown_text.h"
#include "scene/net_scene.h"

#include <QSet>

#include <memory>

namespace
{

// Turns the axes cyclically: (1, 2, 3) becomes (2, 3, 1).
zlV3d toDisplay(const zlV3d& p)
{
    return zlV3d(p.y, p.z, p.x);
}

// The base net's first quadrangle with the id: through the net's index, or by a scan of its
// list from the front.
const zlNetQuad* quadWithId(const zlCalcNet* net, int id, zlSearchForm form)
{
    if (!net)
        return nullptr;
    if (form == zlSEARCH_INDEXED)
        return net->quadById(id);
    for (const auto& q : net->quads)
        if (q->id == id)
            return q.get();
    return nullptr;
}

} // namespace

// Bilinear blend of the four corners: u, v of 0, 0 gives c[0], 1, 0 gives c[1], 1, 1 gives c[2]
// and 0, 1 gives c[3]; 0.5, 0.5 weighs each by a quarter.
zlV3d zlNetScene::quadPoint(const zlNetQuad& quad, float u, float v) const
{
    zlV3d c[4];
    quad.cornerPositions(*this, c);
    return c[0] * ((1.0f - u) * (1.0f - v)) + c[1] * (u * (1.0f - v)) + c[2] * (u * v) +
           c[3] * ((1.0f - u) * v);
}

// Sets each placed hole's quadrangle id and its u and v, on which orientHoles and
// completeHolePartChains rely, so it has to run before them. Returns the number of holes that fit
// no quadrangle.
int zlNetScene::determineHoles()
{
    const zlCalcNet* base = netByIndex(0);
    const int count = holes.size();
    QVector<zlHoleTerm*> doomed;
    holeIndexMap.clear();
    qDeleteAll(holesDeletedAtOpen);
    holesDeletedAtOpen.clear();
    for (int i = 0; i < count; ++i) {
        zlHoleTerm* h = holes.at(i);
        QVector<int> others;
        for (int p : qAsConst(h->partIndices))
            if (p != h->pivotPartIndex)
                others.append(p);
        const zlNetQuad* quad = nullptr;
        findQuadByScan(h->pivotPartIndex, others, 0, h->pivotPosition, &quad);
        // A quadrangle found by the scan counts only if the base net's chain test accepts it for
        // the hole's sub-area; otherwise the search near a node gets its turn, whose result is
        // taken without that test.
        if (quad && !(base && base->quadChainContains(quad, h->subAreaIndex)))
            quad = nullptr;
        if (!quad)
            findQuadNearNode(h->pivotPartIndex, others, 0, h->pivotPosition, &quad);
        if (!quad) {
            // Only noted here: removing it at once would shift the places that this loop and the
            // index map go by.
            doomed.append(h);
            zlProgramLog().writeLine(QStringLiteral("Hole ") + zlQuotedName(h->name) +
                                     QStringLiteral(" is deleted, coord = ") +
                                     QString::asprintf("%g %g %g", static_cast<double>(h->pivotPosition.x),
                                                       static_cast<double>(h->pivotPosition.y),
                                                       static_cast<double>(h->pivotPosition.z)));
            continue;
        }
        zlV3d c[4];
        quad->cornerPositions(*this, c);
        float u = 0.0f;
        float v = 0.0f;
        zlQuadLocalCoords(c[0], c[1], c[2], c[3], h->pivotPosition, u, v);
        // A hole with one part is moved onto the net, pivot and first start and end points alike;
        // one with more parts keeps its positions.
        if (h->partIndices.size() == 1) {
            const zlV3d onNet = quadPoint(*quad, u, v);
            h->pivotPosition = onNet;
            if (!h->startPositions.isEmpty())
                h->startPositions[0] = onNet;
            if (!h->endPositions.isEmpty())
                h->endPositions[0] = onNet;
        }
        h->uTexCoord = u;
        h->vTexCoord = v;
        h->pivotCellIndex = quad->id;
    }
    if (doomed.isEmpty())
        return 0;

    zlProgramLog().writeLine(QStringLiteral(
        "To restore deleted holes you can increase QuadTolerance in zlt file and reopen the project."));
    // Side files read later name holes by their place in the fastener map.
    holeIndexMap.resize(count);
    // Built while the doomed holes are still in the list: of four holes with the second doomed,
    // the map reads 0, -1, 1, 2.
    int next = 0;
    for (int i = 0; i < count; ++i)
        holeIndexMap[i] = doomed.contains(holes.at(i)) ? -1 : next++;
    for (zlHoleTerm* h : qAsConst(doomed)) {
        std::unique_ptr<zlThroughConnectionTerm> copy(h->clone());
        if (removeHole(h))
            adoptDeletedHole(std::move(copy));
    }
    return doomed.size();
}

// Takes over the term: a hole passes to holesDeletedAtOpen, which owns it until determineHoles
// clears the list; anything else is freed with its unique_ptr.
void zlNetScene::adoptDeletedHole(std::unique_ptr<zlThroughConnectionTerm> term)
{
    if (term && term->type == zlTermHole)
        holesDeletedAtOpen.append(static_cast<zlHoleTerm*>(term.release()));
}

int zlNetScene::currentHoleIndex(int readIndex) const
{
    // An empty map means that no hole was renumbered, so the read index still holds.
    if (holeIndexMap.isEmpty())
        return readIndex;
    if (readIndex < 0 || readIndex >= holeIndexMap.size())
        return -1;
    return holeIndexMap.at(readIndex);
}

// Adds one orientation per part without clearing the list, so the list should be empty before the
// call.
void zlNetScene::orientHoles(zlSearchForm form)
{
    const zlCalcNet* base = netByIndex(0);
    for (zlHoleTerm* h : qAsConst(holes)) {
        const zlNetQuad* quad = quadWithId(base, h->pivotCellIndex, form);
        const zlV3d n = zlNetQuad::normalAt(quad, h->uTexCoord, h->vTexCoord, *this);
        h->normal = zlV3d(n.y, n.z, n.x);
        for (int k = 0; k < h->partIndices.size(); ++k) {
            const zlV3d at = toDisplay(h->startPositions.value(k));
            zlMatrix4f m;
            // When no rotation to the normal can be set, the hole falls back on the display's y
            // axis, which is the model's z axis, and keeps it for the parts that follow.
            if (!m.setRotationBetween(at, h->normal)) {
                h->normal = zlV3d(0.0f, 1.0f, 0.0f);
                m.setRotationBetween(at, h->normal);
            }
            h->orientations.append(m);
        }
    }
}

// True when there are no sub-areas, when none has a hole, or when a sub-area's hole lists fewer
// parts than the sub-area, such as 1 of 3.
bool zlNetScene::holesNeedPartChains() const
{
    const int areas = subAreaCount();
    if (areas == 0)
        return true;
    bool anyHole = false;
    for (int j = 0; j < areas; ++j) {
        const zlHoleTerm* h = holeOfSubArea(j);
        if (!h)
            continue;
        anyHole = true;
        if (h->partIndices.size() < partsOfSubArea(j).size())
            return true;
    }
    return !anyHole;
}

// Needs the normals from orientHoles. Parts, positions and orientations are appended together, so
// that an index means the same part in each list.
void zlNetScene::completeHolePartChains(zlSearchForm form)
{
    const zlCalcNet* base = netByIndex(0);
    for (zlHoleTerm* h : qAsConst(holes)) {
        if (h->pivotCellIndex < 0)
            continue;
        const zlNetQuad* start = quadWithId(base, h->pivotCellIndex, form);
        if (!start)
            continue;
        for (int link = 4; link <= 5; ++link) {
            // A chain that comes back to a quadrangle it passed ends there.
            QSet<const zlNetQuad*> seen;
            seen.insert(start);
            // Follows one link slot from quadrangle to quadrangle until a negative id ends the
            // chain; the second slot starts again at the pivot's quadrangle.
            for (int id = start->links[link]; id >= 0;) {
                const zlNetQuad* q = quadWithId(base, id, form);
                if (!q || seen.contains(q))
                    break;
                seen.insert(q);
                // The hole's u and v are reused on each linked quadrangle, so its point there
                // follows that quadrangle's own corners.
                const zlV3d p = quadPoint(*q, h->uTexCoord, h->vTexCoord);
                h->partIndices.append(q->partIndex);
                h->startPositions.append(p);
                h->endPositions.append(p);
                zlMatrix4f m;
                m.setRotationBetween(toDisplay(p), h->normal);
                h->orientations.append(m);
                id = q->links[link];
            }
        }
        h->subAreaIndex = subAreaOfParts(h->partIndices);
    }
}

void zlNetScene::sortHoleParts()
{
    for (zlHoleTerm* h : qAsConst(holes))
        h->sortParts();
}

// Sums the gaps between neighbours in the part list, so the order of the parts matters: three
// parts with gaps of 0.2 and 0.3 give 0.5. A pair without a gap, or with a negative one, adds
// nothing, and a single part gives 0.
void zlNetScene::updateHoleValues()
{
    for (zlHoleTerm* h : qAsConst(holes)) {
        float sum = 0.0f;
        for (int m = 0; m + 1 < h->partIndices.size(); ++m) {
            float g = -1.0f;
            const QVector<int> other{h->partIndices.at(m + 1)};
            if (gapAtPoint(h->partIndices.at(m), other, h->startPositions.value(m), zlComplexNode::kindGap, g,
                           -1) &&
                g >= 0.0f)
                sum += g;
        }
        h->gap = sum;
    }
}

// Returns false only for a fixture whose hole was deleted, which the caller then has to drop. A
// negative read index maps to -1 and the term stays.
bool zlNetScene::remapReadHoleIndex(zlThroughConnectionTerm* term) const
{
    if (!term || !term->isInHole() || holeIndexMap.isEmpty())
        return true;
    auto* fixture = static_cast<zlFixtureTerm*>(term);
    const int mapped = currentHoleIndex(fixture->holeIndex);
    if (mapped < 0 && fixture->holeIndex >= 0) {
        zlProgramLog().writeLine(QStringLiteral("Fixture ") + zlQuotedName(term->name) +
                                 QStringLiteral(" of the deleted hole #") +
                                 QString::number(fixture->holeIndex) + QStringLiteral(" is dropped"));
        return false;
    }
    fixture->holeIndex = mapped;
    return true;
}

void zlNetScene::remapStageHoles(zlStage* stage) const
{
    if (!stage || holeIndexMap.isEmpty())
        return;
    // Drops first, while the clearance records still carry the read indices.
    for (int k = stage->termCount() - 1; k >= 0; --k) {
        // The walk runs backwards so that a removal does not shift the terms still to be visited.
        const zlThroughConnectionTerm* term = stage->termAt(k);
        if (term->isInHole() && currentHoleIndex(static_cast<const zlFixtureTerm*>(term)->holeIndex) < 0 &&
            static_cast<const zlFixtureTerm*>(term)->holeIndex >= 0) {
            zlProgramLog().writeLine(QStringLiteral("Fixture ") + zlQuotedName(term->name) +
                                     QStringLiteral(" of the deleted hole #") +
                                     QString::number(static_cast<const zlFixtureTerm*>(term)->holeIndex) +
                                     QStringLiteral(" is dropped"));
            stage->removeTerm(k);
        }
    }
    for (int k = 0; k < stage->termCount(); ++k)
        if (stage->termAt(k)->isInHole()) {
            auto* fixture = static_cast<zlFixtureTerm*>(stage->termAt(k));
            fixture->holeIndex = currentHoleIndex(fixture->holeIndex);
        }
    // Records are kept even when their hole is gone; they then carry -1.
    for (zlHoleClearance* record : stage->holeClearances())
        record->hole = currentHoleIndex(record->hole);
}
