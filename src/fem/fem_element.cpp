// Element fills and the node fill.
#include "fem/fem_element.h"

#include <algorithm>

namespace
{

// A pin-flag value above 1 lists released components: digits 1..6 only.
bool isPinFlag(int value)
{
    // 0, 1 and negative values pass unchecked, so callers must sort out blanks first.
    if (value <= 1)
        return true;
    // Digits are taken from the right: 456 yields 6, 5, 4 and passes, while 102 fails at its 0.
    // Repeated digits are accepted.
    for (; value > 0; value /= 10) {
        const int digit = value % 10;
        if (digit < 1 || digit > 6)
            return false;
    }
    return true;
}

} // namespace

// Node slots start at 0, which no accepted grid id can equal, so a 0 left in further means the
// card gave no node there.
zlFemElement::zlFemElement(int type, int cornerCount, int furtherCount)
    : typeCode(type), corners(cornerCount, 0), further(furtherCount, 0)
{
}

zlFemElement::~zlFemElement() = default;

// Reads the shared start of the cards: element id, property id, corner nodes from entry 2, then
// the further nodes. Members are written as soon as they are read, so a false answer leaves the
// element partly filled.
bool zlFemElement::setFromCard(const zlBdfElementAbstract& card)
{
    const int eid = card.intAt(0);
    if (eid <= 0)
        return false;
    elementId = eid;
    const int pid = card.intAt(1);
    if (pid <= 0)
        return false;
    propertyId = pid;

    const int n = cornerCount();
    for (int i = 0; i < n; ++i) {
        const int node = card.intAt(2 + i);
        // The search covers just the corners already read, so a repeated node is refused without
        // comparing a slot with its own old content.
        if (node < 1 || std::find(corners.begin(), corners.begin() + i, node) != corners.begin() + i)
            return false;
        corners[i] = node;
    }
    for (int i = 0; i < furtherCount(); ++i) {
        const int node = card.intAt(2 + n + i);
        if (zlBdfIsBlank(node))
            continue;
        // This needs the complete corner list, which is why the corners are read in a loop of
        // their own. With four corners, the further nodes start at entry 6.
        if (node < 1 || std::find(corners.begin(), corners.end(), node) != corners.end())
            return false;
        if (std::find(further.begin(), further.begin() + i, node) != further.begin() + i)
            return false;
        further[i] = node;
    }
    return true;
}

zlFemElement2D::zlFemElement2D(int type, int cornerCount, int furtherCount)
    : zlFemElement(type, cornerCount, furtherCount), thickness(cornerCount, 0.0f)
{
}

bool zlFemElement2D::setFromCard(const zlBdfElementAbstract& card)
{
    if (!zlFemElement::setFromCard(card))
        return false;
    // Entries of THETA/MCID, ZOFFS, TFLAG and the first thickness, by shell type.
    struct Entries {
        int angle, zoffs, tflag, firstThickness;
    };
    // Node counts shift the entries: in the first row three nodes fill entries 2 to 4, so the
    // angle is at 5; in the last, eight nodes and four thicknesses push it to 14. typeCode is the
    // row index, so it must be 0 to 3 here.
    static const Entries kEntries[4] = {{5, 6, 9, 10}, {6, 7, 9, 10}, {8, 9, 13, 10}, {14, 15, 16, 10}};
    const Entries& e = kEntries[typeCode];

    // One entry serves two meanings: an integer names a coordinate system, a real is an angle.
    // Anything else leaves both members as they were.
    if (const zlBdfFieldUnion* angle = card.unionAt(e.angle)) {
        if (angle->holdsInt())
            mcid = angle->intValue();
        else if (angle->holdsFloat())
            theta = angle->floatValue();
    }
    const float z = card.realAt(e.zoffs);
    if (!zlBdfIsBlank(z))
        zoffs = z;
    const int flag = card.intAt(e.tflag);
    if (!zlBdfIsBlank(flag)) {
        if (flag != 0 && flag != 1)
            return false;
        tflag = flag;
    }
    // One thickness per corner. A blank keeps the 0.0 set by the constructor, while a negative
    // value rejects the card.
    for (int i = 0; i < cornerCount(); ++i) {
        const float t = card.realAt(e.firstThickness + i);
        if (zlBdfIsBlank(t))
            continue;
        if (t < 0.0f)
            return false;
        thickness[i] = t;
    }
    return true;
}

zlFemElement1D::zlFemElement1D(int type, int listSize)
    : zlFemElement(type, 2, 0), listLength(listSize), list(listSize, -1)
{
}

bool zlFemElement1D::setFromCard(const zlBdfElementAbstract& card)
{
    if (!zlFemElement::setFromCard(card))
        return false;
    // Type code 11 reads its own entries from 7 on and returns before the pin flags and offsets.
    const bool bush = typeCode == 11;

    const zlBdfFieldUnion* first = card.unionAt(4);
    // An integer in entry 4 is an orientation grid, which must differ from both ends; otherwise
    // entries 4 to 6 are the components of an orientation vector.
    if (first && first->holdsInt()) {
        const int g = first->intValue();
        if (g <= 0 || g == corners[0] || g == corners[1])
            return false;
        g0 = g;
    } else {
        for (int i = 0; i < 3; ++i) {
            const zlBdfFieldUnion* component = card.unionAt(4 + i);
            if (component && component->holdsFloat()) {
                x[i] = component->floatValue();
            } else {
                // A component that is not a real counts as 0. For type 11 a single such entry also
                // sets g0 to -10: 1.0, blank, 0.0 gives x = (1, 0, 0) with g0 = -10.
                x[i] = 0.0f;
                if (bush)
                    g0 = -10;
            }
        }
    }

    if (bush) {
        const zlBdfFieldUnion* cid = card.unionAt(7);
        if (!cid)
            return false;
        // list[0] takes a coordinate system id of 0 or more, and a keyword is stored as -1.
        if (cid->holdsInt() && cid->intValue() >= 0)
            list[0] = cid->intValue();
        else if (cid->holdsKeyword())
            list[0] = -1;
        else
            return false;
        // listLength follows the slots filled so far, so it stays 1 if the entry at 9 is refused.
        listLength = 1;
        const float s = card.realAt(8);
        if (!zlBdfIsBlank(s))
            values[0] = s;
        const zlBdfFieldUnion* ocid = card.unionAt(9);
        if (!ocid)
            return false;
        // Just -1, 0 or a keyword is accepted here; another system id rejects the card.
        if (ocid->holdsInt() && (ocid->intValue() == -1 || ocid->intValue() == 0))
            list[1] = ocid->intValue();
        else if (ocid->holdsKeyword())
            list[1] = -1;
        else
            return false;
        listLength = 2;
        // The three offset components at entries 10 to 12 are read when list[1] is 0, making
        // valueCount 4; otherwise values[0] alone counts.
        if (list[1] != 0) {
            valueCount = 1;
        } else {
            for (int i = 0; i < 3; ++i) {
                const float si = card.realAt(10 + i);
                if (!zlBdfIsBlank(si))
                    values[1 + i] = si;
            }
            valueCount = 4;
        }
        return true;
    }

    // CBAR and CBEAM: pin flags and offsets.
    for (int i = 0; i < 2; ++i) {
        const int pin = card.intAt(8 + i);
        if (zlBdfIsBlank(pin))
            continue;
        if (!isPinFlag(pin))
            return false;
        list[i] = pin;
    }
    valueCount = 0;
    for (int i = 0; i < 6; ++i) {
        const float w = card.realAt(10 + i);
        if (zlBdfIsBlank(w))
            continue;
        values[i] = w;
        // valueCount runs to the last offset given, not the number given: if entry 12 is the sole
        // one, it becomes 3 and the two slots before it keep their earlier content.
        valueCount = i + 1;
    }
    return true;
}

bool zlFemElementBeam::setFromCard(const zlBdfElementAbstract& card)
{
    if (!zlFemElement1D::setFromCard(card))
        return false;
    // The base fill uses list[0] and list[1] for pin flags, so these two points go to list[2] and
    // list[3]; a blank leaves its slot unchanged.
    for (int i = 0; i < 2; ++i) {
        const int point = card.intAt(16 + i);
        if (zlBdfIsBlank(point))
            continue;
        if (point < 1)
            return false;
        list[2 + i] = point;
    }
    return true;
}

// The base fill is not called because this card has text in entry 2 and its end grids at 6 and 7.
// Those grids are optional here, so a corner may stay unset, and the two are not compared with
// each other.
bool zlFemElementFast::setFromCard(const zlBdfElementAbstract& card)
{
    const int eid = card.intAt(0), pid = card.intAt(1);
    if (eid <= 0 || pid <= 0)
        return false;
    elementId = eid;
    propertyId = pid;
    const int a = card.intAt(3), b = card.intAt(4);
    if (a <= 0 || b <= 0 || a == b)
        return false;
    ida = a;
    idb = b;
    const int s = card.intAt(5);
    if (!zlBdfIsBlank(s)) {
        if (s <= 0)
            return false;
        gs = s;
    }
    for (int i = 0; i < 2; ++i) {
        const int node = card.intAt(6 + i);
        if (zlBdfIsBlank(node))
            continue;
        if (node <= 0)
            return false;
        corners[i] = node;
    }
    const QString type = card.textAt(2);
    // The comparison is exact, so padding or lower case rejects the card.
    if (type != QLatin1String("PROP") && type != QLatin1String("ELEM"))
        return false;
    connection = type;
    // One given coordinate is enough to replace the grid from entry 5: with 100 there and 2.5 in
    // entry 8, gs becomes 0 and piercing becomes (2.5, 0, 0).
    if (!card.isBlankAt(8) || !card.isBlankAt(9) || !card.isBlankAt(10)) {
        gs = 0;
        for (int i = 0; i < 3; ++i) {
            const float c = card.realAt(8 + i);
            piercing[i] = zlBdfIsBlank(c) ? 0.0f : c;
        }
    }
    return true;
}

std::unique_ptr<zlFemElement> zlFemCreateElement(zlBdfCardType type)
{
    switch (type) {
    case zlBdfCardType::Tria3:
        return std::make_unique<zlFemElementTri3>();
    case zlBdfCardType::Quad4:
        return std::make_unique<zlFemElementQuad4>();
    case zlBdfCardType::Tria6:
        return std::make_unique<zlFemElementTri6>();
    case zlBdfCardType::Quad8:
        return std::make_unique<zlFemElementQuad8>();
    case zlBdfCardType::Tetra:
        return std::make_unique<zlFemElementTetra>();
    case zlBdfCardType::Penta:
        return std::make_unique<zlFemElementPenta>();
    case zlBdfCardType::Hexa:
        return std::make_unique<zlFemElementHexa>();
    case zlBdfCardType::Rod:
        return std::make_unique<zlFemElementRod>();
    case zlBdfCardType::Bar:
        return std::make_unique<zlFemElementBar>();
    case zlBdfCardType::Beam:
        return std::make_unique<zlFemElementBeam>();
    case zlBdfCardType::Bush:
        return std::make_unique<zlFemElementBush>();
    case zlBdfCardType::Fast:
        return std::make_unique<zlFemElementFast>();
    default:
        return nullptr;
    }
}

bool zlBdfNode::addComponent(QChar digit)
{
    const ushort c = digit.unicode();
    if (c < '1' || c > '6')
        return false;
    // Digit d sets bit d - 1, so "13" gives 1 + 4 = 5. A repeated digit changes nothing.
    components |= 1 << (c - '1');
    return true;
}

bool zlBdfNode::setFromCard(const zlBdfElementAbstract& card)
{
    const int nodeId = card.intAt(0);
    if (nodeId <= 0)
        return false;
    id = nodeId;
    const int cp = card.intAt(1);
    // Coordinates are stored without any transformation, so a card naming a system other than 0 is
    // refused.
    if (!zlBdfIsBlank(cp) && cp != 0)
        return false;
    float* position[3] = {&x, &y, &z};
    for (int i = 0; i < 3; ++i) {
        const float v = card.realAt(2 + i);
        *position[i] = zlBdfIsBlank(v) ? 0.0f : v;
    }
    // Bits are added to those already in components, and empty text adds none. A space or a '0'
    // rejects the card.
    for (const QChar c : card.textAt(6))
        if (!addComponent(c))
            return false;
    return true;
}

bool zlIsComponentString(const QString& text)
{
    // "0" is valid just on its own; longer text must use digits 1 to 6, so "10" fails. Empty text
    // skips the loop and passes, which readComponent turns into component 0.
    if (text.size() == 1)
        return text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('6');
    for (const QChar c : text)
        if (c < QLatin1Char('1') || c > QLatin1Char('6'))
            return false;
    return true;
}
