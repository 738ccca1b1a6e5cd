// Fixture terms: constructors, type words, display colours and the copy rules of each kind.
#include "calc/fixture_terms.h"

#include "view3d/gl_shapes.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{

// Makes, names, colours, compares and copies the terms, with the type code as the key.
// zlCreateTerm turns a code into an object of the matching class, and clone follows it with the
// virtual copyFrom, so a clone carries just what that class's copyFrom takes over. The overrides
// build on copyBaseFrom, which also brings the source's type code and part lists, so fields sized
// by the parts are filled after it. Holes add a second path, copy construction and assignment,
// which also handles who deletes the markers. The tables here are indexed by type code, so their
// order must match zlTermType.
const char* const kTypeKeywords[7] = {"RIVET", "FASTENER", "CLAMP", "PROBE", "DRILL", "HOLE", "BLACKFIX"};
// The word a default name starts with; the black-fix term has none.
const char* const kDefaultNameWords[7] = {"Rivet", "Fastener", "Clamp", "Probe", "Drill", "Hole", ""};

const uint32_t kOtherStateColor = 0xffff0000u;

uint32_t tableColor(const uint32_t (&colors)[3], int state)
{
    // The display state comes from the caller, so it is checked before it indexes the table. Any
    // other state gives opaque red.
    return state >= 0 && state <= 2 ? colors[state] : kOtherStateColor;
}

int component(uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xffu);
}

// X + d when that stays within 255, else X - d.
int shifted(int x, int d)
{
    // With the steps used here, at most 80, the subtraction is reached only when x is above 175,
    // so the result stays within 0..255.
    return x + d <= 255 ? x + d : x - d;
}

uint32_t argb(uint32_t alpha, int r, int g, int b)
{
    // The parts are not masked: r, g and b must already lie in 0..255, or they would spill into
    // the neighbouring channels.
    return alpha << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

} // namespace

uint64_t zlTermIdentity::next()
{
    // 0 is never handed out, so that it can stand for no term.
    static std::atomic<uint64_t> counter{0};
    // The increment and the read are one atomic step, so two threads making terms at once cannot
    // get the same value. The first value is 1.
    return ++counter;
}

QString zlTermTypeName(int code)
{
    if (code < 0 || code > 6)
        return QStringLiteral("unknown_type");
    return QString::fromLatin1(kTypeKeywords[code]);
}

int zlTermTypeCode(const QString& keyword)
{
    for (int code = 0; code < 7; ++code)
        if (keyword == QLatin1String(kTypeKeywords[code]))
            return code;
    return -1;
}

zlThroughConnectionTerm* zlCreateTerm(int code)
{
    switch (code) {
    case zlTermRivet:
        return new zlRivetTerm;
    case zlTermFastener:
        return new zlFastenerTerm;
    case zlTermClamp:
        return new zlClampTerm;
    case zlTermProbe:
        return new zlProbeTerm;
    case zlTermDrill:
        return new zlDrillTerm;
    case zlTermHole:
        return new zlHoleTerm;
    case zlTermBlackFix:
        return new zlBlackFixTerm;
    default:
        return nullptr;
    }
}

// ---- base ----

zlThroughConnectionTerm::~zlThroughConnectionTerm() = default;

// Leaves treePicked and identity as they are, so the destination remains the same term to code
// that looks it up by identity.
void zlThroughConnectionTerm::copyBaseFrom(const zlThroughConnectionTerm& source)
{
    if (&source == this)
        return;
    // The code follows the source although the C++ class of this object cannot change. A clamp
    // that copies from a rivet then holds code 0, and its clone() makes a zlRivetTerm.
    type = source.type;
    name = source.name;
    index = source.index;
    subAreaIndex = source.subAreaIndex;
    pivotPartIndex = source.pivotPartIndex;
    pivotCellIndex = source.pivotCellIndex;
    pivotPosition = source.pivotPosition;
    uTexCoord = source.uTexCoord;
    vTexCoord = source.vTexCoord;
    normal = source.normal;
    geometryType = source.geometryType;
    highlighted = source.highlighted;
    selected = source.selected;
    shownPartIndex = source.shownPartIndex;
    fieldMask = source.fieldMask;
    partIndices = source.partIndices;
    startPositions = source.startPositions;
    endPositions = source.endPositions;
    netComplexNodes = source.netComplexNodes;
}

void zlThroughConnectionTerm::copyFrom(const zlThroughConnectionTerm& source)
{
    copyBaseFrom(source);
}

zlThroughConnectionTerm* zlThroughConnectionTerm::clone() const
{
    // The stored code picks the class, not the dynamic type of this object. The new object gets
    // its own identity on construction and keeps it through copyFrom.
    zlThroughConnectionTerm* copy = zlCreateTerm(type);
    if (copy)
        copy->copyFrom(*this);
    return copy;
}

// shownPartIndex, netComplexNodes, treePicked and identity are left out, so two terms that differ
// just in these are equal.
bool zlThroughConnectionTerm::equals(const zlThroughConnectionTerm& other) const
{
    return type == other.type && name == other.name && index == other.index &&
           subAreaIndex == other.subAreaIndex && pivotPartIndex == other.pivotPartIndex &&
           pivotCellIndex == other.pivotCellIndex && pivotPosition == other.pivotPosition &&
           uTexCoord == other.uTexCoord && vTexCoord == other.vTexCoord && normal == other.normal &&
           geometryType == other.geometryType && partIndices == other.partIndices &&
           startPositions == other.startPositions && endPositions == other.endPositions &&
           highlighted == other.highlighted && selected == other.selected && fieldMask == other.fieldMask;
}

bool zlThroughConnectionTerm::isInHole() const
{
    // Goes by the type code, not the class: a black-fix term answers false although it derives
    // from zlFixtureTerm.
    return type == zlTermRivet || type == zlTermFastener || type == zlTermDrill;
}

void zlThroughConnectionTerm::setDefaultName(int number)
{
    // Number 7 gives "Rivet07" for a rivet and 12 gives "Rivet12". A black-fix term, or a code
    // outside 0..6, gets the number alone.
    const QString word = type >= 0 && type <= 6 ? QString::fromLatin1(kDefaultNameWords[type]) : QString();
    name = word + (number < 10 ? QStringLiteral("0") : QString()) + QString::number(number);
}

void zlThroughConnectionTerm::copyParts(const zlThroughConnectionTerm& source)
{
    if (&source != this) {
        partIndices = source.partIndices;
        startPositions = source.startPositions;
        endPositions = source.endPositions;
        pivotPartIndex = source.pivotPartIndex;
        pivotCellIndex = source.pivotCellIndex;
        pivotPosition = source.pivotPosition;
        uTexCoord = source.uTexCoord;
        vTexCoord = source.vTexCoord;
    }
    // Stands outside the self check, so a drill's list is rebuilt even when source is this term.
    // It needs the new partIndices: with three parts and forceN 12 the list becomes 12, 0, 0.
    // Without parts it still holds the one entry forceN.
    if (auto* drill = dynamic_cast<zlDrillTerm*>(this)) {
        drill->normalForces.clear();
        drill->normalForces.append(drill->forceN);
        for (int i = 1; i < partIndices.size(); ++i)
            drill->normalForces.append(0.0f);
    }
}

void zlThroughConnectionTerm::sortParts()
{
    // Sorts a copy, because the loop below needs the old order in partIndices to find where each
    // part's positions were. Parts 7, 3, 5 with starts A, B, C become 3, 5, 7 with B, C, A.
    QVector<int32_t> sorted = partIndices;
    std::sort(sorted.begin(), sorted.end());
    QVector<zlV3d> starts, ends;
    starts.reserve(sorted.size());
    ends.reserve(sorted.size());
    for (int32_t v : sorted) {
        // Each value comes from partIndices itself, so p is never -1. It can still lie beyond a
        // position list shorter than the parts, which then yields a default vector.
        const int p = partIndices.indexOf(v);
        starts.append(p < startPositions.size() ? startPositions.at(p) : zlV3d());
        ends.append(p < endPositions.size() ? endPositions.at(p) : zlV3d());
    }
    partIndices = sorted;
    startPositions = starts;
    endPositions = ends;
}

// ---- probe ----

zlProbeTerm::zlProbeTerm()
{
    type = zlTermProbe;
}

void zlProbeTerm::copyFrom(const zlThroughConnectionTerm& source)
{
    copyBaseFrom(source);
    // A result is not carried over, even from another probe: the copy starts with none.
    result = zlNoTermResult;
}

QString zlProbeTerm::typeName() const
{
    return QStringLiteral("Probe");
}

uint32_t zlProbeTerm::stateColor(int state) const
{
    static const uint32_t colors[3] = {0xff8c0000u, 0xffc80000u, 0xffff6464u};
    return tableColor(colors, state);
}

// ---- clamp ----

zlClampTerm::zlClampTerm()
{
    type = zlTermClamp;
}

zlV3d zlClampTerm::forceAt(int i) const
{
    return i >= 0 && i < forces.size() ? forces.at(i) : zlV3d();
}

void zlClampTerm::copyFrom(const zlThroughConnectionTerm& source)
{
    if (&source == this)
        return;
    // Must come before the forces are rebuilt, since it sets the partIndices that decide their
    // number.
    copyBaseFrom(source);
    const auto* clamp = dynamic_cast<const zlClampTerm*>(&source);
    // From a source of another class, result, thickness and forcePartIndex keep their present
    // values, while the forces below all become default vectors.
    if (clamp) {
        result = clamp->result;
        thickness = clamp->thickness;
        forcePartIndex = clamp->forcePartIndex;
    }
    // Rebuilt to exactly one force per part. With three parts and two source forces the third is a
    // zero vector; source forces beyond the parts are dropped.
    QVector<zlV3d> rebuilt;
    rebuilt.reserve(partIndices.size());
    for (int i = 0; i < partIndices.size(); ++i)
        rebuilt.append(clamp ? clamp->forceAt(i) : zlV3d());
    forces = rebuilt;
}

QString zlClampTerm::typeName() const
{
    return QStringLiteral("Clamp");
}

uint32_t zlClampTerm::stateColor(int state) const
{
    static const uint32_t colors[3] = {0xff006400u, 0xff00b400u, 0xff64ff64u};
    return tableColor(colors, state);
}

// ---- hole ----

zlHoleTerm::zlHoleTerm()
{
    type = zlTermHole;
}

zlHoleTerm::zlHoleTerm(const zlHoleTerm& other) : zlThroughConnectionTerm(other)
{
    gap = other.gap;
    shift = other.shift;
    size = other.size;
    perforationStructure = other.perforationStructure;
    orientations = other.orientations;
    // Copies the pointers, not the drawables. Unless the list is empty this hole does not own
    // them, so it must not use them once their owner has deleted them.
    markers = other.markers;
    m_defaultFastenerName = other.m_defaultFastenerName;
    // Markers added to a copy that had none are the copy's own.
    m_ownsMarkers = markers.isEmpty();
}

zlHoleTerm& zlHoleTerm::operator=(const zlHoleTerm& other)
{
    if (&other == this)
        return *this;
    // Takes the base fields, treePicked included, but the identity's own assignment keeps the
    // value this hole already has.
    zlThroughConnectionTerm::operator=(other);
    gap = other.gap;
    shift = other.shift;
    size = other.size;
    perforationStructure = other.perforationStructure;
    orientations = other.orientations;
    m_defaultFastenerName = other.m_defaultFastenerName;
    // With equal lists both the list and the ownership flag stay, so an owner goes on owning its
    // markers.
    if (markers != other.markers) {
        // Has to run before the list is replaced, which would lose the pointers. If this hole owns
        // A and B and the source lists B and C, A is deleted and B is kept.
        if (m_ownsMarkers)
            for (zlGlGeo* marker : qAsConst(markers))
                if (!other.markers.contains(marker))
                    delete marker;
        markers = other.markers;
        m_ownsMarkers = markers.isEmpty();
    }
    return *this;
}

zlHoleTerm::~zlHoleTerm()
{
    deleteOwnedMarkers();
}

void zlHoleTerm::deleteOwnedMarkers()
{
    // qDeleteAll leaves the deleted pointers in the list, hence the clear that follows. A hole
    // that does not own its markers just forgets them.
    if (m_ownsMarkers)
        qDeleteAll(markers);
    markers.clear();
}

void zlHoleTerm::copyFrom(const zlThroughConnectionTerm& source)
{
    if (&source == this)
        return;
    // Unlike assignment, this leaves shift, the markers and their ownership, and the default
    // fastener name as they are.
    copyBaseFrom(source);
    if (const auto* hole = dynamic_cast<const zlHoleTerm*>(&source)) {
        gap = hole->gap;
        size = hole->size;
        // Both holes then point to the same fixture; neither deletes it.
        perforationStructure = hole->perforationStructure;
        orientations = hole->orientations;
    }
}

QString zlHoleTerm::typeName() const
{
    // A hole answers with its own name, where the other kinds return a fixed word.
    return name;
}

uint32_t zlHoleTerm::stateColor(int state) const
{
    static const uint32_t colors[3] = {0xff787878u, 0xffb4b4b4u, 0xfff0f0f0u};
    return tableColor(colors, state);
}

void zlHoleTerm::scaleMarkers(float factor)
{
    const int count = std::min(partIndices.size(), markers.size());
    for (int i = 0; i < count; ++i) {
        // Entries that are not cones, null ones included, give null here and are skipped.
        auto* cone = qobject_cast<zlGlCone*>(markers.at(i));
        if (!cone)
            continue;
        const float r = factor * cone->radius;
        // Height and radius scale together, so the cone keeps its proportions: radius 2 and factor
        // 1.5 give r = 3 and a second point at y = 0.45.
        cone->build(zlV3d(0.0f, 0.0f, 0.0f), zlV3d(0.0f, 0.15f * r, 0.0f), r);
        cone->buildPickData();
    }
}

// ---- fixtures in holes ----

void zlFixtureTerm::copyFixtureFrom(const zlFixtureTerm& source, bool withColor)
{
    // forceAbs, partIndex and shown are not taken from the source by this method.
    copyBaseFrom(source);
    diameter = source.diameter;
    length = source.length;
    if (withColor)
        color = source.color;
    // The vector and forceN are copied separately. Going through setNormalForce instead would
    // replace the vector with one along the normal and lose any sideways part.
    setForce(source.force());
    forceN = source.forceN;
    forceT = source.forceT;
    result = source.result;
    thickness = source.thickness;
    holeIndex = source.holeIndex;
    rigidity = source.rigidity;
    sliping = source.sliping;
}

void zlFixtureTerm::copyFrom(const zlThroughConnectionTerm& source)
{
    if (&source == this)
        return;
    // Null when the source is a clamp, probe or hole, which have no fixture values; just the base
    // fields are copied then.
    const auto* fixture = dynamic_cast<const zlFixtureTerm*>(&source);
    if (source.type == zlTermBlackFix) {
        // A black-fix source leaves other kinds untouched; a black-fix destination takes all of
        // it, so that a duplicated stage keeps its black-fix terms.
        if (type == zlTermBlackFix && fixture)
            copyFixtureFrom(*fixture, true);
        return;
    }
    if (fixture)
        copyFixtureFrom(*fixture, source.type == zlTermFastener);
    else
        copyBaseFrom(source);
}

uint32_t zlFixtureTerm::stateColor(int state) const
{
    const int r = component(color, 16), g = component(color, 8), b = component(color, 0);
    switch (state) {
    case 0:
        return color;
    case 1: {
        // Each channel moves by 50, or by 80 when another channel would overflow. The tests run in
        // order and see steps already changed: for 230, 190, 40 red raises the green step to 80,
        // so green overflows too and raises red's to 80, giving 150, 110, 120. The default colour
        // 170, 170, 31 simply becomes 220, 220, 81.
        int dr = 50, dg = 50, db = 50;
        if (r + 50 > 255)
            dg = db = 80;
        if (g + dg > 255)
            dr = db = 80;
        if (b + db > 255)
            dg = dr = 80;
        return argb(0xffu, shifted(r, dr), shifted(g, dg), shifted(b, db));
    }
    case 2:
        // Partly transparent, alpha 150 of 255, with each channel moved by 10: 170 becomes 180,
        // and 250 becomes 240.
        return argb(0x96u, shifted(r, 10), shifted(g, 10), shifted(b, 10));
    default:
        return kOtherStateColor;
    }
}

void zlFixtureTerm::setForce(const zlV3d& force)
{
    forceX = force.x;
    forceY = force.y;
    forceZ = force.z;
}

void zlFixtureTerm::setNormalForce(float force)
{
    forceN = force;
    // Uses the normal as it is now, so set the normal first; changing it later does not turn the
    // vector. Normal (0, 0, 1) and force 25 give (0, 0, 25).
    setForce(normal * force);
}

void zlFixtureTerm::updateForceN()
{
    // The projection of the force on the normal, which is not normalised here: a normal of length
    // 2 would double the value.
    const float n = normal.x * forceX + normal.y * forceY + normal.z * forceZ;
    const float whole = std::round(n);
    // Removes small rounding residue: 24.995 becomes 25, while 24.98 is 0.02 away and stays.
    forceN = std::fabs(whole - n) <= 0.01f ? whole : n;
}

zlFastenerTerm::zlFastenerTerm()
{
    type = zlTermFastener;
}

QString zlFastenerTerm::typeName() const
{
    return QStringLiteral("Fastener");
}

zlRivetTerm::zlRivetTerm()
{
    type = zlTermRivet;
}

QString zlRivetTerm::typeName() const
{
    return QStringLiteral("Rivet");
}

uint32_t zlRivetTerm::stateColor(int state) const
{
    static const uint32_t colors[3] = {0xff000050u, 0xff0000c8u, 0xff7878ffu};
    return tableColor(colors, state);
}

zlBlackFixTerm::zlBlackFixTerm()
{
    type = zlTermBlackFix;
}

QString zlBlackFixTerm::typeName() const
{
    return QStringLiteral("BlackFix");
}

uint32_t zlBlackFixTerm::stateColor(int) const
{
    // The state is ignored, so highlighting or selecting a black-fix term does not change this
    // colour.
    return 0xff000000u;
}

zlDrillTerm::zlDrillTerm()
{
    type = zlTermDrill;
}

float zlDrillTerm::normalForceAt(int i) const
{
    return i >= 0 && i < normalForces.size() ? normalForces.at(i) : 0.0f;
}

void zlDrillTerm::copyFrom(const zlThroughConnectionTerm& source)
{
    if (&source == this)
        return;
    zlFixtureTerm::copyFrom(source);
    const auto* drill = dynamic_cast<const zlDrillTerm*>(&source);
    // The code is tested as well as the class, because a drill that copied from another kind
    // carries that kind's code. In all these cases the present normalForces stay.
    if (source.type != zlTermDrill || !drill || drill->normalForces.isEmpty() || drill->partIndices.isEmpty())
        return;
    // Entries the source has for its parts; a source with fewer forces than parts gives fewer.
    const int count = std::min(drill->partIndices.size(), drill->normalForces.size());
    // Overwrites from the front and appends what is missing, but does not shorten the list: 1, 2,
    // 3 with source forces 9, 8 becomes 9, 8, 3.
    for (int i = 0; i < count; ++i) {
        if (i < normalForces.size())
            normalForces[i] = drill->normalForces.at(i);
        else
            normalForces.append(drill->normalForces.at(i));
    }
}

QString zlDrillTerm::typeName() const
{
    return QStringLiteral("Drill");
}

uint32_t zlDrillTerm::stateColor(int state) const
{
    static const uint32_t colors[3] = {0xff646464u, 0xffb4b4b4u, 0xffffffffu};
    return tableColor(colors, state);
}

int zlHoleTerm::numberFromName() const
{
    // Accepts just the ASCII digits 0 to 9. The index must be valid, so the length is tested
    // before each call.
    const auto isDigit = [this](int i) { return name.at(i).unicode() >= '0' && name.at(i).unicode() <= '9'; };
    const int n = name.size();
    if (n == 0 || !isDigit(n - 1))
        return 0;
    // At most two digits count, so the result is 0..99: "Hole07" gives 7 and "Hole123" gives 23.
    const bool two = n >= 2 && isDigit(n - 2);
    return name.right(two ? 2 : 1).toInt();
}
