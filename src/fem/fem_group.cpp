// Property-group fills.
#include "fem/fem_group.h"
#include "foundation/outside_path.h"

#include <QFile>

namespace
{

} // namespace

// Turns renumbered property cards into typed property groups. zlFemCreateGroup picks the class for
// a card type, and that class's setFromPropertyCard checks the entries and copies them into ints,
// reals and its own fields. Most blank entries leave the constructor's default in place, so a fill
// expects a newly created group. A fill stops at the first entry it rejects and may have stored
// earlier ones by then, so a group whose fill answered false must not be used.
QString zlFemGroupName(int propertyId)
{
    return QStringLiteral("Group%1").arg(propertyId, 2, 10, QLatin1Char('0'));
}

zlFemGroup::zlFemGroup(int k, int intCount, int realCount)
    : kind(k), ints(intCount, -1), reals(realCount, 0.0f)
{
}

zlFemGroup::~zlFemGroup() = default;

int zlFemGroup::materialId() const
{
    return ints.empty() ? -1 : ints[0];
}

void zlFemGroup::setMaterialId(int id)
{
    if (!ints.empty())
        ints[0] = id;
}

bool zlFemGroup::takePropertyId(const zlBdfElementAbstract& card)
{
    const int pid = card.intAt(0);
    if (pid <= 0)
        return false;
    propertyId = pid;
    name = zlFemGroupName(pid);
    return true;
}

bool zlFemGroup::takeMaterialId(const zlBdfElementAbstract& card)
{
    const int mid = card.intAt(1);
    if (mid <= 0)
        return false;
    // The id lands in ints[0], which materialId() reads back.
    setMaterialId(mid);
    return true;
}

bool zlFemGroupSolid::setFromPropertyCard(const zlBdfElementAbstract& card)
{
    if (!takePropertyId(card) || !takeMaterialId(card))
        return false;
    const int c = card.intAt(2);
    // A blank leaves cordm at -1, so a given 0 stays distinct from no entry at all.
    if (!zlBdfIsBlank(c)) {
        if (c < 0)
            return false;
        cordm = c;
    }
    return true;
}

bool zlFemGroupShell::setFromPropertyCard(const zlBdfElementAbstract& card)
{
    // A warnings file of an earlier run is out of date once properties are read again.
    zlRemoveFile(zlOwnPath(QStringLiteral("__BDFreadWarnings.log")));
    if (!takePropertyId(card))
        return false;
    // (material entry, thickness-like entry) pairs in the order they are tested.
    const int materialEntries[3] = {1, 3, 5};
    const int realEntries[3] = {2, 4, 6};
    // Each pass takes one pair: i = 1 reads entry 3 into ints[1] and entry 4 into reals[1]. A
    // blank material stays -1 and a blank value stays 0.
    for (int i = 0; i < 3; ++i) {
        const int mid = card.intAt(materialEntries[i]);
        if (!zlBdfIsBlank(mid)) {
            if (mid <= 0)
                return false;
            ints[i] = mid;
        }
        const float r = card.realAt(realEntries[i]);
        if (!zlBdfIsBlank(r)) {
            if (r < 0.0f)
                return false;
            reals[i] = r;
        }
    }
    const int mid4 = card.intAt(10);
    if (!zlBdfIsBlank(mid4)) {
        if (mid4 <= 0)
            return false;
        ints[3] = mid4;
    }
    // Entries 7 to 9 go to reals[3] to reals[5] in the loop below, but only the first of them,
    // NSM, must not be negative. Z1 and Z2 may have either sign, so the sign test stands apart
    // from the loop.
    const float nsm = card.realAt(7);
    if (!zlBdfIsBlank(nsm) && nsm < 0.0f)
        return false;
    for (int i = 0; i < 3; ++i) {
        const float r = card.realAt(7 + i);
        if (!zlBdfIsBlank(r))
            reals[3 + i] = r;
    }
    return true;
}

bool zlFemGroupRod::setFromPropertyCard(const zlBdfElementAbstract& card)
{
    if (!takePropertyId(card) || !takeMaterialId(card))
        return false;
    for (int i = 0; i < 4; ++i) {
        const float r = card.realAt(2 + i);
        if (zlBdfIsBlank(r))
            continue;
        if (r < 0.0f)
            return false;
        if (i < 3)
            reals[i] = r; // NSM is checked, not kept
    }
    return true;
}

bool zlFemGroupBar::setFromPropertyCard(const zlBdfElementAbstract& card)
{
    if (!takePropertyId(card) || !takeMaterialId(card))
        return false;
    // valueCount is the position of the last given value plus one, not the number of given values.
    // With A, I1 and D1 on the card, D1 is entry 10, goes to reals[6] and makes valueCount 7; the
    // skipped slots between hold 0.
    valueCount = 0;
    for (int i = 0; i < 4; ++i) { // A, I1, I2, J
        const float r = card.realAt(2 + i);
        if (zlBdfIsBlank(r))
            continue;
        if (r < 0.0f)
            return false;
        reals[i] = r;
        valueCount = i + 1;
    }
    // Entries 6 and 7 are passed over, so from here on the distance between entry and slot grows
    // from 2 to 4.
    for (int i = 0; i < 10; ++i) { // C1 .. K2
        const float r = card.realAt(8 + i);
        if (zlBdfIsBlank(r))
            continue;
        reals[4 + i] = r;
        valueCount = 5 + i;
    }
    return true;
}

bool zlFemGroupBeam::setFromPropertyCard(const zlBdfElementAbstract& card)
{
    if (!takePropertyId(card) || !takeMaterialId(card))
        return false;
    valueCount = 0;
    for (int i = 0; i < 14; ++i) {
        const float r = card.realAt(2 + i);
        if (zlBdfIsBlank(r))
            continue;
        reals[i] = r;
        valueCount = i + 1;
    }
    // Entry 16 decides how the rest of the card is read: a number there is K1, a keyword opens a
    // station, and with neither of them entries 17 to 33 must all be blank.
    const zlBdfFieldUnion* so = card.unionAt(16);
    if (!so || so->holdsInt())
        return false;
    if (so->holdsFloat()) {
        reals[29] = so->floatValue(); // K1 in place of the station
        const float k2 = card.realAt(17);
        if (!zlBdfIsBlank(k2))
            reals[30] = k2;
    } else if (so->keyword() != 0) {
        // The keyword has no slot in reals, so the 17 entries after it go to reals[14] to
        // reals[30], one place closer than before: entry 17 fills slot 14 and entry 33 fills slot
        // 30.
        stationKeyword = so->keyword();
        for (int i = 0; i < 17; ++i) {
            const float r = card.realAt(17 + i);
            if (zlBdfIsBlank(r))
                continue;
            reals[14 + i] = r;
            valueCount = 15 + i;
        }
    } else {
        for (int k = 17; k <= 33; ++k)
            if (!card.isBlankAt(k))
                return false;
    }

    // The checks run on the stored values, so an entry left blank counts as 0: a missing A, I1 or
    // I2 is rejected here. The negated form also rejects a NaN.
    const std::vector<float>& v = reals;
    if (!(v[0] > 0.0f && v[1] > 0.0f && v[2] > 0.0f))
        return false;
    // The product of inertia is bounded by the two moments. With I1 = 4 and I2 = 9, an I12 of 6 or
    // -6 passes (36 against 36) and 7 is rejected (49).
    if (v[3] * v[3] > v[1] * v[2])
        return false;
    if (v[4] < 0.0f || v[5] < 0.0f)
        return false;
    for (int i = 14; i <= 20; ++i)
        if (v[i] < 0.0f)
            return false;
    return true;
}

bool zlFemGroupFast::setFromPropertyCard(const zlBdfElementAbstract& card)
{
    if (!takePropertyId(card))
        return false;
    const int m = card.intAt(2);
    // A blank has to be stored as -1 here because the field starts at 0, which is itself an
    // accepted value.
    if (zlBdfIsBlank(m)) {
        mcid = -1;
    } else {
        if (m < -1)
            return false;
        mcid = m;
    }
    const int flag = card.intAt(3);
    if (!zlBdfIsBlank(flag)) {
        if (flag != 0 && flag != 1)
            return false;
        mflag = flag;
    }
    const float d = card.realAt(1);
    if (!zlBdfIsBlank(d)) {
        if (d <= 0.0f)
            return false;
        reals[0] = d;
    }
    // The six stiffnesses, entries 4 to 9, follow the diameter in reals[1] to reals[6] and are
    // taken with either sign.
    for (int i = 0; i < 6; ++i) {
        const float k = card.realAt(4 + i);
        if (!zlBdfIsBlank(k))
            reals[1 + i] = k;
    }
    return true;
}

bool zlFemGroupBush::setFromPropertyCard(const zlBdfElementAbstract& card)
{
    if (!takePropertyId(card))
        return false;
    // K1..K6 must be given. The recovery line (SA, ST, EA, ET) is optional in bulk data; a
    // coefficient it leaves out stays blank, so that the card written back holds only what
    // the deck gave.
    const int entries[10] = {2, 3, 4, 5, 6, 7, 10, 11, 12, 13};
    for (int i = 0; i < 10; ++i) {
        const float r = card.realAt(entries[i]);
        if (zlBdfIsBlank(r) && i < 6)
            return false;
        // For the last four entries the blank marker itself is stored, not 0. Code that reads
        // reals[6] to reals[9] must test zlBdfIsBlank before it calculates with them.
        reals[i] = r;
    }
    valueCount = 10;
    return true;
}

std::unique_ptr<zlFemGroup> zlFemCreateGroup(zlBdfCardType type)
{
    // The caller owns the new group. Its propertyId is 0 and its name empty until a fill has
    // accepted the PID.
    switch (type) {
    case zlBdfCardType::PSolid:
        return std::make_unique<zlFemGroupSolid>();
    case zlBdfCardType::PShell:
        return std::make_unique<zlFemGroupShell>();
    case zlBdfCardType::PRod:
        return std::make_unique<zlFemGroupRod>();
    case zlBdfCardType::PBar:
        return std::make_unique<zlFemGroupBar>();
    case zlBdfCardType::PBeam:
        return std::make_unique<zlFemGroupBeam>();
    case zlBdfCardType::PFast:
        return std::make_unique<zlFemGroupFast>();
    case zlBdfCardType::PBush:
        return std::make_unique<zlFemGroupBush>();
    default:
        return nullptr;
    }
}
