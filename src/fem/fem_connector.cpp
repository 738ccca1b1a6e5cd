// Connector fills. They walk the field lists that the list-card parsers lay out.
#include "fem/fem_connector.h"

#include "fem/fem_element.h"

namespace
{

// Turns parsed list cards into connector objects. A caller picks the object with
// zlFemCreateConnector, then hands the card to its setFromCard, which walks the entries by index
// and uses the small readers here to test an entry's kind before taking its value. The fills
// append to their vectors and write members as they go, so each object should be filled once and
// dropped when the fill answers false.
bool isInt(const zlBdfElementAbstract& card, int k)
{
    const zlBdfField* f = card.field(k);
    return f && f->kind == zlBdfField::KindInt;
}

bool isReal(const zlBdfElementAbstract& card, int k)
{
    const zlBdfField* f = card.field(k);
    return f && f->kind == zlBdfField::KindFloat;
}

bool isText(const zlBdfElementAbstract& card, int k)
{
    const zlBdfField* f = card.field(k);
    return f && f->kind == zlBdfField::KindString;
}

// A component entry: a character entry holding a component text, read as a decimal number.
bool readComponent(const zlBdfElementAbstract& card, int k, int32_t& component)
{
    if (!isText(card, k))
        return false;
    // Empty text passes zlIsComponentString but fails toInt, so it gives component 0; "123" gives
    // 123.
    const QString text = card.textAt(k);
    if (!zlIsComponentString(text))
        return false;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    component = ok ? value : 0;
    return true;
}

// A grid entry above 0 followed by its component entry.
bool readPair(const zlBdfElementAbstract& card, int k, zlFemGridComponent& pair)
{
    const int grid = card.intAt(k);
    if (grid <= 0)
        return false;
    // The grid is stored before the component is checked, so a false answer can leave the pair
    // half written.
    pair.grid = grid;
    return readComponent(card, k + 1, pair.component);
}

// The (GM, CM) pairs after "UM", two entries at a time; pairs not starting with an integer
// (the layout's filler, ALPHA) are skipped.
bool readDependentPairs(const zlBdfElementAbstract& card, int k, std::vector<zlFemGridComponent>& pairs)
{
    // The step stays two even over skipped entries, which keeps grids and components aligned:
    // starting at 5, the grids are looked for at 5, 7, 9.
    for (; k < card.fieldCount(); k += 2) {
        if (!isInt(card, k))
            continue;
        zlFemGridComponent pair;
        if (!readPair(card, k, pair))
            return false;
        pairs.push_back(pair);
    }
    return true;
}

bool readsUM(const zlBdfElementAbstract& card, int k)
{
    return card.textAt(k).trimmed() == QLatin1String("UM");
}

} // namespace

zlFemConnector::~zlFemConnector() = default;

bool zlFemConnectorRBE1::setFromCard(const zlBdfElementAbstract& card)
{
    const int n = card.fieldCount();
    if (n < 3)
        return false;
    const int eid = card.intAt(0);
    if (eid <= 0)
        return false;
    id = eid;
    int k = 1;
    // Entries EID, 10, "123", blank, "UM", 20, "456" give the independent pair (10, 123) at k = 1,
    // skip the blank at 3 and stop at "UM" at 4; the dependent pairs then start at 5.
    while (k < n) {
        if (isInt(card, k)) {
            zlFemGridComponent pair;
            if (!readPair(card, k, pair))
                return false;
            independent.push_back(pair);
            k += 2;
        } else if (card.textAt(k).trimmed().isEmpty()) {
            ++k;
        } else {
            break;
        }
    }
    // A card that ends without "UM" is accepted with no dependent pairs.
    if (k >= n)
        return true;
    if (!readsUM(card, k))
        return false;
    return readDependentPairs(card, k + 1, dependent);
}

bool zlFemConnectorRBE2::setFromCard(const zlBdfElementAbstract& card)
{
    int count = card.fieldCount();
    // A trailing real must be dropped before the length test and the grid loop, or it would be
    // read as a grid. With five entries of which the last is real, count becomes 4 and just entry
    // 3 is a dependent grid.
    if (count > 0 && isReal(card, count - 1))
        --count; // ALPHA
    if (count <= 3)
        return false;
    const int eid = card.intAt(0);
    if (eid <= 0)
        return false;
    id = eid;
    if (!readPair(card, 1, independent))
        return false;
    for (int k = 3; k < count; ++k) {
        const int grid = card.intAt(k);
        if (grid <= 0)
            return false;
        dependentGrids.push_back(grid);
    }
    return true;
}

bool zlFemConnectorRBE3::setFromCard(const zlBdfElementAbstract& card)
{
    const int n = card.fieldCount();
    if (n < 7)
        return false;
    const int eid = card.intAt(0);
    if (eid <= 0)
        return false;
    id = eid;
    // Entry 1 is passed over; the reference grid and its component are entries 2 and 3.
    if (!readPair(card, 2, reference))
        return false;

    int k = 4;
    // A real entry opens a group and the first non-integer after its grids closes it. From entry
    // 4, the run 1.0, "123", 10, 11, 0.5, "1", 12 gives grids 10 and 11 to weight 1.0, then grid
    // 12 to weight 0.5.
    while (k < n && isReal(card, k)) {
        zlFemWeightGroup group;
        // A weight the card does not give is no weight at all.
        const float weight = card.realAt(k);
        if (zlBdfIsBlank(weight))
            return false;
        group.weight = weight;
        if (!readComponent(card, k + 1, group.component))
            return false;
        for (k += 2; k < n && isInt(card, k); ++k) {
            const int grid = card.intAt(k);
            // Blank entries inside the grid run are skipped before the range test, so they neither
            // end the group nor reject the card.
            if (zlBdfIsBlank(grid))
                continue;
            if (grid <= 0)
                return false;
            group.grids.push_back(grid);
        }
        weightGroups.push_back(std::move(group));
    }
    if (k >= n)
        return true;
    if (!readsUM(card, k))
        return false;
    return readDependentPairs(card, k + 1, dependent);
}

bool zlFemConnectorMPC::setFromCard(const zlBdfElementAbstract& card)
{
    const int n = card.fieldCount();
    if (n < 4)
        return false;
    const int sid = card.intAt(0);
    if (sid <= 0)
        return false;
    id = sid;
    // Each step takes one triple of grid, component and coefficient. With n = 8 the last triple
    // starts at 7 and has a grid alone, so it is kept with component 0 and coefficient 0.
    for (int k = 1; k < n; k += 3) {
        zlFemGridComponent term;
        const int grid = card.intAt(k);
        if (grid <= 0)
            return false;
        term.grid = grid;
        // A last triple cut short by the record: its component and coefficient are blank.
        term.component = 0;
        if (k + 1 < n && !readComponent(card, k + 1, term.component))
            return false;
        const float a = k + 2 < n ? card.realAt(k + 2) : 0.0f;
        // terms and coefficients grow together, so index i in one belongs to index i in the other.
        terms.push_back(term);
        coefficients.push_back(zlBdfIsBlank(a) ? 0.0f : a);
    }
    return true;
}

std::unique_ptr<zlFemConnector> zlFemCreateConnector(zlBdfCardType type)
{
    switch (type) {
    case zlBdfCardType::RBE1:
        return std::make_unique<zlFemConnectorRBE1>();
    case zlBdfCardType::RBE2:
        return std::make_unique<zlFemConnectorRBE2>();
    case zlBdfCardType::RBE3:
        return std::make_unique<zlFemConnectorRBE3>();
    case zlBdfCardType::Mpc:
        return std::make_unique<zlFemConnectorMPC>();
    default:
        return nullptr;
    }
}
