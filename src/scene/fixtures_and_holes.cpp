// The bookkeeping between the hole list and the fixtures of the current stage: access,
// insertion, installation into holes, removal, the links both ways and derived values.
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

#include <cmath>
#include <memory>

namespace
{

// The ranges start inverted, so the first real value replaces both ends. With no sized fixture a
// caller gets a minimum of 3.4e38 above a maximum of -3.4e38 and must test for that before using
// them.
const float kNoRangeMin = 3.4e38f;
const float kNoRangeMax = -3.4e38f;
const float kNoDistance = 3.4e36f;

// The cast rests on isInHole() being true just for terms derived from zlFixtureTerm. Null and
// other terms give nullptr, so callers can test and use the result in one if.
zlFixtureTerm* asFixture(zlThroughConnectionTerm* term)
{
    return term && term->isInHole() ? static_cast<zlFixtureTerm*>(term) : nullptr;
}

// Rivets, fasteners and black-fix fasteners: the fixtures whose diameter and force are shown.
zlFixtureTerm* asSizedFixture(zlThroughConnectionTerm* term)
{
    if (!term || !(term->type == zlTermRivet || term->type == zlTermFastener || term->type == zlTermBlackFix))
        return nullptr;
    return static_cast<zlFixtureTerm*>(term);
}

// A fixture placed in a hole takes the hole's direction: holes keep their normal in display
// order (y, z, x), fixtures in model order. The force follows the normal.
void alignWithHole(zlFixtureTerm* fixture, const zlHoleTerm* hole)
{
    // A model normal (1, 2, 3) stands in the hole as (2, 3, 1); taking its z, x, y gives (1, 2, 3)
    // again.
    fixture->normal = zlV3d(hole->normal.z, hole->normal.x, hole->normal.y);
    // The force value stays the same, but it has to be set again after the normal has changed, so
    // that it is applied along the new direction.
    fixture->setNormalForce(fixture->forceN);
    fixture->forceT = 0.0f;
}

// The hole's parts and positions; the fixture keeps its own pivot.
void takeHoleParts(zlThroughConnectionTerm* fixture, const zlHoleTerm* hole)
{
    // These five values are put back after copyParts, so the fixture leaves with the pivot it came
    // with. A caller that wants the hole's pivot must set it before calling this, as
    // fillHoleWithDefault does.
    const zlV3d pivot = fixture->pivotPosition;
    const int32_t pivotPart = fixture->pivotPartIndex;
    const int32_t pivotCell = fixture->pivotCellIndex;
    const float u = fixture->uTexCoord;
    const float v = fixture->vTexCoord;
    fixture->copyParts(*hole);
    fixture->pivotPosition = pivot;
    fixture->pivotPartIndex = pivotPart;
    fixture->pivotCellIndex = pivotCell;
    fixture->uTexCoord = u;
    fixture->vTexCoord = v;
}

// Links an empty hole and a fixture both ways.
void linkIntoHole(zlFixtureTerm* fixture, zlHoleTerm* hole, int h)
{
    // The hole points to the fixture, while the fixture holds the hole's position in the list.
    // That is why h must be the position of this very hole, and why inserting or removing holes
    // has to shift the stored indices. The caller checks that the hole is empty.
    hole->perforationStructure = fixture;
    fixture->holeIndex = h;
    fixture->subAreaIndex = hole->subAreaIndex;
}

// Equality by value, so a copy held outside the stage can name a fixture in it. Diameter, forces
// and the hole index are not compared.
bool sameTerm(const zlThroughConnectionTerm& a, const zlThroughConnectionTerm& b)
{
    return a.type == b.type && a.name == b.name && a.index == b.index &&
           a.pivotPartIndex == b.pivotPartIndex && a.pivotCellIndex == b.pivotCellIndex &&
           a.partIndices == b.partIndices && a.normal == b.normal && a.subAreaIndex == b.subAreaIndex &&
           a.startPositions == b.startPositions && a.endPositions == b.endPositions;
}

} // namespace

// ---- accessors ----

zlStage* zlNetScene::currentStageObject() const
{
    // Without a valid current stage this is nullptr, which fixtureCount turns into 0 and fixture
    // into nullptr, so loops over the fixtures simply do not run.
    return currentStage >= 0 && currentStage < stages.size() ? stages.at(currentStage) : nullptr;
}

zlHoleTerm* zlNetScene::hole(int i) const
{
    return i >= 0 && i < holes.size() ? holes.at(i) : nullptr;
}

zlThroughConnectionTerm* zlNetScene::fixture(int i) const
{
    const zlStage* stage = currentStageObject();
    return stage && i >= 0 && i < stage->termCount() ? stage->termAt(i) : nullptr;
}

int zlNetScene::fixtureCount() const
{
    const zlStage* stage = currentStageObject();
    return stage ? stage->termCount() : 0;
}

// Compares addresses, not contents; findFixture is the search by value. A term of another stage
// gives -1, which removeFixtureAt refuses.
int zlNetScene::fixtureIndex(const zlThroughConnectionTerm* term) const
{
    const int count = fixtureCount();
    for (int i = 0; i < count; ++i)
        if (fixture(i) == term)
            return i;
    return -1;
}

int zlNetScene::holeIndex(const zlHoleTerm* h) const
{
    for (int i = 0; i < holes.size(); ++i)
        if (holes.at(i) == h)
            return i;
    return -1;
}

// The result keeps the length and order of the terms, with -1 for one that is not in the current
// stage, so entry k still belongs to term k.
void zlNetScene::fixtureIndices(const QList<zlThroughConnectionTerm*>& terms, QList<int>& indices) const
{
    indices.clear();
    for (const zlThroughConnectionTerm* term : terms)
        indices.append(fixtureIndex(term));
}

void zlNetScene::holeIndices(const QList<zlHoleTerm*>& list, QList<int>& indices) const
{
    indices.clear();
    for (const zlHoleTerm* h : list)
        indices.append(holeIndex(h));
}

int zlNetScene::findFixture(const zlThroughConnectionTerm& term) const
{
    const int count = fixtureCount();
    for (int i = 0; i < count; ++i)
        if (fixture(i)->equals(term))
            return i;
    return -1;
}

// Holes are tried in list order and the first that lists the node wins; lastIndexOf serves only as
// a membership test.
zlHoleTerm* zlNetScene::holeOfComplexNode(int complexNode) const
{
    for (zlHoleTerm* h : holes)
        if (h->netComplexNodes.lastIndexOf(complexNode) >= 0)
            return h;
    return nullptr;
}

zlHoleTerm* zlNetScene::holeOfSubArea(int id) const
{
    for (zlHoleTerm* h : holes)
        if (h->subAreaIndex == id)
            return h;
    return nullptr;
}

// Compares the positions of both holes on each part they share and returns the longest difference,
// pointing from hole j to hole i. With differences of length 2 on one part and 5 on another, the
// second is returned. Without a shared part, or with a bad index, each component is kNoDistance.
zlV3d zlNetScene::holeDistance(int i, int j) const
{
    zlV3d best(kNoDistance, kNoDistance, kNoDistance);
    const zlHoleTerm* a = hole(i);
    const zlHoleTerm* b = hole(j);
    if (!a || !b)
        return best;
    // The comparison below is strict, so a difference of zero length does not replace the start
    // value: a hole measured against itself also gives kNoDistance.
    float bestLength = 0.0f;
    // Part and position lists run in parallel, entry p of one belonging to entry p of the other;
    // the shorter one ends the loop.
    for (int p = 0; p < a->partIndices.size() && p < a->startPositions.size(); ++p)
        for (int q = 0; q < b->partIndices.size() && q < b->startPositions.size(); ++q) {
            if (a->partIndices.at(p) != b->partIndices.at(q))
                continue;
            const zlV3d d = a->startPositions.at(p) - b->startPositions.at(q);
            const float length = d.length();
            if (length > bestLength) {
                best = d;
                bestLength = length;
            }
        }
    return best;
}

void zlNetScene::fixtureDiameterRange(float& minimum, float& maximum) const
{
    minimum = kNoRangeMin;
    maximum = kNoRangeMax;
    const int count = fixtureCount();
    for (int i = 0; i < count; ++i)
        if (const zlFixtureTerm* f = asSizedFixture(fixture(i))) {
            minimum = qMin(minimum, f->diameter);
            maximum = qMax(maximum, f->diameter);
        }
}

void zlNetScene::fixtureForceRange(float& minimum, float& maximum) const
{
    minimum = kNoRangeMin;
    maximum = kNoRangeMax;
    const int count = fixtureCount();
    for (int i = 0; i < count; ++i)
        if (const zlFixtureTerm* f = asSizedFixture(fixture(i))) {
            // With a stiffness set, the force comes from the computed gap and negative values
            // count as 0; otherwise the stored force is used. A fixture for which fixtureValue has
            // no result, such as a rivet in its own hole, enters the range as 0.
            const float v = stiffness != 0.0f ? qMax(static_cast<float>(fixtureValue(i)), 0.0f) : f->forceN;
            minimum = qMin(minimum, v);
            maximum = qMax(maximum, v);
        }
}

namespace
{

// ((g - rigidity) x stiffness + forceAbs) / 10 in double, through float, halves away from zero;
// g is the computed gap of the first pair at the hole's complex node.
double stiffnessForce(const zlNetScene& scene, const zlHoleTerm* h, const zlFixtureTerm* f)
{
    // A hole without complex nodes, or with a negative first one, falls back to record 0; a record
    // without pairs gives a gap of 0.
    int c = h->netComplexNodes.isEmpty() ? 0 : h->netComplexNodes.first();
    if (c < 0)
        c = 0;
    const zlComplexNode record = scene.subAreaRecord(c);
    const float g = record.pairs.isEmpty() ? 0.0f : record.pairs.first().computedGap;
    // With a gap of 0.5, rigidity 0.25, stiffness 100 and forceAbs 20 this is (25 + 20) / 10 =
    // 4.5, which rounds to 5; -4.5 would round to -5.
    const double value =
        ((static_cast<double>(g) - f->rigidity) * static_cast<double>(scene.stiffness) + f->forceAbs) / 10.0;
    return static_cast<double>(std::round(static_cast<float>(value)));
}

} // namespace

// The type is tested before the cast. The result also depends on what the hole is linked to:
// unless that is a fastener the value is 0, so the links must be up to date for the current stage.
double zlNetScene::fixtureValue(int i) const
{
    zlThroughConnectionTerm* term = fixture(i);
    if (!term || !(term->isInHole() || term->type == zlTermBlackFix))
        return 0.0;
    const auto* f = static_cast<const zlFixtureTerm*>(term);
    const zlHoleTerm* h = hole(f->holeIndex);
    if (!h || !h->perforationStructure || h->perforationStructure->type != zlTermFastener)
        return 0.0;
    return stiffnessForce(*this, h, f);
}

double zlNetScene::holeValue(int i) const
{
    const zlHoleTerm* h = hole(i);
    if (!h || !h->perforationStructure || h->perforationStructure->type != zlTermFastener)
        return 0.0;
    return stiffnessForce(*this, h, static_cast<const zlFixtureTerm*>(h->perforationStructure));
}

// ---- editing ----

namespace
{

// Hole indices at or above from move by step in every stage, clearance records included.
void shiftHoleIndices(const QList<zlStage*>& stages, QVector<zlFastenerHoleLink>& table, int from, int step)
{
    // Holes are shared by the stages, so the fixtures of every stage are visited, not just the
    // current one. Inserting at 2 passes (2, 1): index 1 stays, 2 becomes 3. Removing hole 2
    // passes (3, -1): 3 becomes 2. A negative index, meaning no hole, lies below from and stays.
    for (zlStage* stage : stages) {
        for (int k = 0; k < stage->termCount(); ++k)
            if (zlFixtureTerm* f = asFixture(stage->termAt(k)))
                if (f->holeIndex >= from)
                    f->holeIndex += step;
        for (zlHoleClearance* record : stage->holeClearances())
            if (record->hole >= from)
                record->hole += step;
    }
    for (zlFastenerHoleLink& entry : table)
        for (int& h : entry.holeIndices)
            if (h >= from)
                h += step;
}

} // namespace

// Only exchanges the term at i. Unlike the other editing methods it neither sets hole links nor
// marks the calculation as needed nor reports a project change itself.
void zlNetScene::setFixture(int i, zlThroughConnectionTerm* term)
{
    zlStage* stage = currentStageObject();
    if (!stage || i < 0 || i >= stage->termCount())
        return;
    stage->setTermAt(i, term);
}

bool zlNetScene::insertFixture(const zlThroughConnectionTerm& term, int position)
{
    std::unique_ptr<zlThroughConnectionTerm> copy(term.clone());
    if (!copy)
        return false;
    const bool isHole = copy->type == zlTermHole;
    // A position equal to the count is allowed and appends.
    const int limit = isHole ? holes.size() : fixtureCount();
    if (position < 0 || position > limit)
        return false;
    if (isHole) {
        // The shift comes before the new hole is entered in the fastener table; done afterwards it
        // would also move the new hole's own index.
        shiftHoleIndices(stages, defaultFasteners, position, 1);
        zlHoleTerm* newHole = adoptHole(std::move(copy), position);
        // A link carried over by the copy would name a fixture that belongs to another hole.
        newHole->perforationStructure = nullptr;
        addHoleToFastenerTable(newHole);
    } else {
        // Without a stage the fixture count is 0, so position 0 passes the range check above and
        // the stage must still be tested.
        zlStage* stage = currentStageObject();
        if (!stage)
            return false;
        if (zlFixtureTerm* f = asFixture(copy.get())) {
            // The hole comes from the term's own holeIndex and must exist and be empty; the
            // refusal happens before anything is changed.
            zlHoleTerm* h = hole(f->holeIndex);
            if (!h || h->perforationStructure)
                return false;
            linkIntoHole(f, h, f->holeIndex);
            takeHoleParts(f, h);
            alignWithHole(f, h);
        }
        stage->adoptTerm(position, std::move(copy));
    }
    setCalculationNeeded(true);
    zlCurrentHost()->projectChanged();
    return true;
}

bool zlNetScene::addFixture(const zlThroughConnectionTerm& term)
{
    std::unique_ptr<zlThroughConnectionTerm> copy(term.clone());
    if (!copy)
        return false;
    const bool isHole = copy->type == zlTermHole;
    zlStage* stage = currentStageObject();
    if (!isHole && !stage)
        return false;
    copy->setDefaultName(isHole ? holes.size() + 1 : fixtureCount() + 1);
    copy->index = fixtureCount();
    // A hole added at the end moves no other hole, so no stored index has to shift.
    if (isHole)
        adoptHole(std::move(copy), holes.size());
    else
        stage->adoptTerm(std::move(copy));
    setCalculationNeeded(true);
    zlCurrentHost()->projectChanged();
    return true;
}

bool zlNetScene::installFixtureInHole(const zlThroughConnectionTerm& templateTerm, int h)
{
    zlHoleTerm* target = hole(h);
    zlStage* stage = currentStageObject();
    // The isInHole() test on the template is also what permits the cast to zlFixtureTerm below.
    // All refusals come before the hole is linked, so a failed call leaves it empty.
    if (!target || target->perforationStructure || !templateTerm.isInHole() || !stage)
        return false;
    std::unique_ptr<zlThroughConnectionTerm> made(zlCreateTerm(templateTerm.type));
    if (!made)
        return false;
    made->copyFrom(templateTerm);
    auto* f = static_cast<zlFixtureTerm*>(made.get());
    linkIntoHole(f, target, h);
    takeHoleParts(f, target);
    alignWithHole(f, target);
    // The count is taken before the stage adopts the term: with three fixtures present the new one
    // gets index 3.
    f->index = stage->termCount();
    stage->adoptTerm(std::move(made));
    setCalculationNeeded(true);
    zlCurrentHost()->projectChanged();
    return true;
}

bool zlNetScene::fillHoleWithDefault(int value, int h)
{
    zlHoleTerm* target = hole(h);
    zlStage* stage = currentStageObject();
    if (!target || target->perforationStructure || !stage)
        return false;
    auto fastener = std::make_unique<zlFastenerTerm>();
    // When the library has no entry of that name, the fastener keeps its constructed values; the
    // name is set further down in either case.
    if (const zlFixtureTerm* entry = fastenerLibrary.findByName(target->defaultFastenerName()))
        fastener->copyFrom(*entry);
    linkIntoHole(fastener.get(), target, h);
    // The pivot is taken from the hole before takeHoleParts, which preserves whatever pivot the
    // fixture has at that moment.
    fastener->pivotPartIndex = target->pivotPartIndex;
    fastener->pivotCellIndex = target->pivotCellIndex;
    fastener->pivotPosition = target->pivotPosition;
    fastener->uTexCoord = target->uTexCoord;
    fastener->vTexCoord = target->vTexCoord;
    takeHoleParts(fastener.get(), target);
    alignWithHole(fastener.get(), target);
    fastener->name = target->defaultFastenerName();
    fastener->index = value;
    stage->adoptTerm(std::move(fastener));
    setCalculationNeeded(true, true);
    zlCurrentHost()->projectChanged();
    return true;
}

bool zlNetScene::setHoleFilled(int h, bool filled)
{
    zlHoleTerm* target = hole(h);
    if (!target)
        return false;
    if (filled) {
        // Filling a hole that is already filled changes no fixture and still returns true, whereas
        // emptying an empty hole returns false.
        if (!target->perforationStructure)
            fillHoleWithDefault(fixtureCount(), h);
        setCalculationNeeded(true, true);
        return true;
    }
    if (!target->perforationStructure)
        return false;
    removeFixtureAt(fixtureIndex(target->perforationStructure), true);
    // Cleared here too, because removeFixtureAt returns early, leaving the link, when the fixture
    // is not in the current stage.
    target->perforationStructure = nullptr;
    setCalculationNeeded(true, true);
    return true;
}

bool zlNetScene::setFastenerForce(int i, float force)
{
    zlThroughConnectionTerm* term = fixture(i);
    if (!term || term->type != zlTermFastener)
        return false;
    auto* f = static_cast<zlFixtureTerm*>(term);
    f->setNormalForce(force);
    f->forceT = 0.0f;
    setCalculationNeeded(true);
    zlCurrentHost()->projectChanged();
    return true;
}

bool zlNetScene::removeFixtureAt(int i, bool iconFlag)
{
    zlStage* stage = currentStageObject();
    if (!stage || i < 0 || i >= stage->termCount())
        return false;
    // The link is cleared while the fixture still exists; otherwise the hole would keep a pointer
    // to a removed term.
    if (zlFixtureTerm* f = asFixture(stage->termAt(i)))
        if (zlHoleTerm* h = hole(f->holeIndex))
            h->perforationStructure = nullptr;
    // Must run before removeTerm, since it looks up the fixture at i to find its hole.
    if (stiffness > 0.0f)
        updateAfterFixtureChange(i);
    stage->removeTerm(i);
    setCalculationNeeded(true, iconFlag);
    zlCurrentHost()->projectChanged();
    return true;
}

bool zlNetScene::removeFixture(const zlThroughConnectionTerm& term)
{
    zlStage* stage = currentStageObject();
    if (!stage)
        return false;
    for (int i = 0; i < stage->termCount(); ++i) {
        if (!sameTerm(*stage->termAt(i), term))
            continue;
        // The type is read before the removal, after which the term can no longer be asked. In
        // this method only a removed clamp marks the calculation as needed.
        const bool clamp = stage->termAt(i)->type == zlTermClamp;
        if (stiffness > 0.0f)
            updateAfterFixtureChange(i);
        stage->removeTerm(i);
        if (clamp)
            setCalculationNeeded(true);
        zlCurrentHost()->projectChanged();
        return true;
    }
    return false;
}

bool zlNetScene::removeFastenerByName(const QString& name)
{
    zlStage* stage = currentStageObject();
    if (!stage)
        return false;
    for (int i = 0; i < stage->termCount(); ++i) {
        zlThroughConnectionTerm* term = stage->termAt(i);
        if (term->type != zlTermFastener || term->name != name)
            continue;
        if (zlHoleTerm* h = hole(static_cast<zlFixtureTerm*>(term)->holeIndex))
            h->perforationStructure = nullptr;
        if (stiffness > 0.0f)
            updateAfterFixtureChange(i);
        stage->removeTerm(i);
        setCalculationNeeded(true, false);
        zlCurrentHost()->projectChanged();
        return true;
    }
    return false;
}

// Takes ownership of the term; one that is not a hole is destroyed on return and gives nullptr. A
// position out of range appends. Stored hole indices and the fastener table are left to the
// caller, as insertFixture shows.
zlHoleTerm* zlNetScene::adoptHole(std::unique_ptr<zlThroughConnectionTerm> term, int position)
{
    if (!term || term->type != zlTermHole)
        return nullptr;
    auto* added = static_cast<zlHoleTerm*>(term.release());
    if (position < 0 || position > holes.size())
        position = holes.size();
    holes.insert(position, added);
    return added;
}

bool zlNetScene::removeHole(zlHoleTerm* target)
{
    const int i = holeIndex(target);
    // An unknown pointer has index -1 and is refused before it is dereferenced.
    if (i < 0 || target->perforationStructure)
        return false;
    // A hole that holds a fixture in any stage stays.
    for (const zlStage* stage : qAsConst(stages))
        for (int k = 0; k < stage->termCount(); ++k)
            if (const zlFixtureTerm* f = asFixture(stage->termAt(k)))
                if (f->holeIndex == i)
                    return false;
    // The table entry goes while the hole is still in the list, and the indices are shifted only
    // after the hole has left it. The object is deleted last, as the table step still needs it.
    removeHoleFromFastenerTable(target);
    holes.removeAt(i);
    shiftHoleIndices(stages, defaultFasteners, i + 1, -1);
    delete target;
    setCalculationNeeded(true);
    zlCurrentHost()->projectChanged();
    return true;
}

// The map gives the new position for each old one: with {1, 2, 0} a fixture in hole 2 now refers
// to hole 0. Indices outside the map, such as -1, stay. Call it once per reordering, as a second
// call would map the new indices again.
void zlNetScene::remapHoleReferences(const QVector<int>& map)
{
    auto remap = [&map](int& h) {
        if (h >= 0 && h < map.size())
            h = map.at(h);
    };
    for (zlStage* stage : qAsConst(stages)) {
        for (int k = 0; k < stage->termCount(); ++k)
            if (zlFixtureTerm* f = asFixture(stage->termAt(k)))
                remap(f->holeIndex);
        for (zlHoleClearance* record : stage->holeClearances())
            remap(record->hole);
    }
    for (zlFastenerHoleLink& entry : defaultFasteners)
        for (int& h : entry.holeIndices)
            remap(h);
}

// Rebuilds the hole pointers from the fixtures' hole indices, for the current stage only. Clearing
// all of them first makes holes used just in other stages appear empty; if two fixtures name the
// same hole, the later one is kept.
void zlNetScene::relinkHolesAndFixtures()
{
    for (zlHoleTerm* h : qAsConst(holes))
        h->perforationStructure = nullptr;
    const int count = fixtureCount();
    for (int i = 0; i < count; ++i)
        if (zlFixtureTerm* f = asFixture(fixture(i)))
            if (zlHoleTerm* h = hole(f->holeIndex))
                h->perforationStructure = f;
}

// Acts only for a fastener in a known hole, and reads the fixture at i, so callers run it before
// they remove the term.
void zlNetScene::updateAfterFixtureChange(int i)
{
    const zlThroughConnectionTerm* term = fixture(i);
    if (!term || term->type != zlTermFastener)
        return;
    const zlHoleTerm* h = hole(static_cast<const zlFixtureTerm*>(term)->holeIndex);
    if (!h)
        return;
    // The hole's stg point is opened in the point set of parts 1 and 2 and the gaps are
    // interpolated again; a scene without such a set has nothing to open.
    const int s = stgPointSetIndex(1, 2);
    if (s < 0)
        return;
    zlStgPointSet& set = *stgPointSets[static_cast<size_t>(s)];
    const int c = h->netComplexNodes.value(0, -1);
    if (c < 0)
        return;
    for (int m = 0; m < set.masters.size(); ++m) {
        // This is a copy; the changed value reaches the set only through setMasterPoint. The point
        // is matched by the hole's name and the first match ends the search.
        zlStgPoint p = set.masterPoint(m);
        if (p.name != h->name)
            continue;
        p.value = 10000.0f;
        set.setMasterPoint(m, p);
        break;
    }
    // The order matters: the slave points follow the changed master point, the interpolation is
    // rebuilt from the updated set, the initial gap is interpolated from that, and an existing
    // calculation then loads the new gaps.
    set.recoverSlavePoints();
    if (interpolationKind == 1)
        set.buildTrigPolynoms(trigDegree);
    else if (interpolationKind == 2)
        set.buildSplines(stgInterpolationSettings());
    interpolateInitialGap();
    if (calculation)
        calculation->loadInitialGaps(0);
}
