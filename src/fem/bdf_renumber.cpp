// The reader's renumbering after the last file: record categories and id tables, scalar-point
// expansion, merging of equal materials and properties, ids replaced by positions, local grid
// positions carried into the basic system, and the property groups of each file.
#include "fem/bdf_card_order.h"
#include "fem/bdf_list_cards.h"
#include "fem/bdf_load_sink.h"
#include "fem/bdf_reader.h"
#include "fem/coord_system.h"
#include "foundation/keyword_tables.h"
#include "foundation/log.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace
{

// Index of the first name after the card names of zlBdfCardNames: the category of the cards
// that are not listed there (RBE1, RBE2, RBE3, SPC1, SPC, MPC).
constexpr int kUnlisted = 31;

struct CardClass {
    int category = zlSPEC_EXTRA;
    bool shell = false;
};

// The category of every card class, by the place of its name in zlBdfCardNames.
const CardClass& classOf(zlBdfCardType type)
{
    static const std::vector<CardClass> table = [] {
        std::vector<CardClass> rows(static_cast<size_t>(zlBdfCardType::Count));
        for (size_t t = 0; t < rows.size(); ++t) {
            int k = zlFindName(zlBdfCardNames,
                               QString::fromLatin1(zlBdfLayout(static_cast<zlBdfCardType>(t)).name));
            if (k < 0)
                k = kUnlisted;
            CardClass& row = rows[t];
            if (k <= 7)
                row.category = k;
            else if (k == 8)
                row.category = zlSPEC_POINT;
            else if (k <= 12)
                row.category = zlSPEC_MATERIALS;
            else if (k <= 24) {
                row.category = zlSPEC_ELEMENTS;
                row.shell = k <= 16;
            } else if (k <= 30)
                row.category = zlSPEC_COORDS;
            else
                row.category = zlSPEC_EXTRA;
        }
        return rows;
    }();
    return table[static_cast<size_t>(type)];
}

// A card with its id, read once: sorting compares the ids without touching the cards.
struct IdCard {
    int32_t id;
    zlBdfElementAbstract* card;
};

// Ascending id (zlBdfCompareIds); stable, so that cards of equal id keep their reading order.
void sortById(std::vector<IdCard>& cards)
{
    std::stable_sort(cards.begin(), cards.end(),
                     [](const IdCard& a, const IdCard& b) { return a.id < b.id; });
}

// The kept cards of a list by hash, so that a card's equal is looked for among the kept cards
// of its hash only. Cards belong to groups (parts); only cards of one group are merged.
class EqualCards
{
  public:
    // Position of the first kept card of the group that equals the card; -1 for none.
    int find(const zlBdfElementAbstract& card, int group, const std::vector<zlBdfElementAbstract*>& kept,
             unsigned long long hash) const
    {
        const auto bucket = m_buckets.find(hash);
        if (bucket == m_buckets.end())
            return -1;
        for (const Entry& e : bucket->second)
            if (e.group == group && zlBdfCardsEqual(*kept[e.position], card))
                return e.position;
        return -1;
    }
    void add(unsigned long long hash, int group, int position)
    {
        m_buckets[hash].push_back({position, group});
    }

  private:
    struct Entry {
        int position;
        int group;
    };
    std::unordered_map<unsigned long long, std::vector<Entry>> m_buckets;
};

// Appends the card to the kept list unless an equal card of its group is kept already; the
// position of the kept card.
int keepOnce(zlBdfElementAbstract* card, int group, std::vector<zlBdfElementAbstract*>& kept,
             EqualCards& index)
{
    const unsigned long long hash = zlBdfCardHash(*card);
    int position = index.find(*card, group, kept, hash);
    if (position < 0) {
        position = static_cast<int>(kept.size());
        kept.push_back(card);
        index.add(hash, group, position);
    }
    return position;
}

// One scalar-point card per id of an SPOINT card: a list of up to eight ids, or a range. False
// for a range that cannot be expanded.
bool expandScalarPoints(const zlBdfElementAbstract& card,
                        std::vector<std::unique_ptr<zlBdfElementAbstract>>& points)
{
    const int first = card.intAt(0);
    if (zlBdfIsBlank(first))
        return true;
    auto add = [&points](int id) {
        auto point = std::make_unique<zlBdfElementSpoint>();
        point->setId(id);
        points.push_back(std::move(point));
    };
    add(first);
    const zlBdfFieldUnion* second = card.unionAt(1);
    if (!second)
        return true;
    if (second->holdsInt()) {
        add(second->intValue());
        for (int k = 2; k < 8 && !card.isBlankAt(k); ++k)
            add(card.intAt(k));
    } else if (second->holdsKeyword() && zlBdfKeywordText(second->keyword()) == QLatin1String("THRU")) {
        const int last = card.intAt(2);
        if (zlBdfIsBlank(last))
            return true;
        if (!zlBdfRangeIsValid(first, last))
            return false;
        for (int64_t id = static_cast<int64_t>(first) + 1; id <= last; ++id)
            add(static_cast<int>(id));
    }
    return true;
}

zlCoordForm formOf(zlBdfCardType type)
{
    switch (type) {
    case zlBdfCardType::Cord1C:
    case zlBdfCardType::Cord2C:
        return zlCoordForm::Cylindrical;
    case zlBdfCardType::Cord1S:
    case zlBdfCardType::Cord2S:
        return zlCoordForm::Spherical;
    default:
        return zlCoordForm::Rectangular;
    }
}

bool isCord1(zlBdfCardType type)
{
    return type == zlBdfCardType::Cord1C || type == zlBdfCardType::Cord1R || type == zlBdfCardType::Cord1S;
}

// A real field read as a coordinate: blank is 0.
float coordinateAt(const zlBdfElementAbstract& card, int k)
{
    const float v = card.realAt(k);
    return zlBdfIsBlank(v) ? 0.0f : v;
}

bool isBasic(int cp)
{
    return cp == 0 || zlBdfIsBlank(cp);
}

} // namespace

bool zlBdfReader::classify()
{
    for (auto& list : m_categories)
        list.clear();
    for (zlBdfIdTable& table : m_idTables)
        table.clear();

    std::array<std::vector<IdCard>, zlSPEC_ELEMENTS> working;
    std::vector<IdCard> shells;
    std::vector<std::unique_ptr<zlBdfElementAbstract>> points;
    for (const auto& record : m_records) {
        zlBdfElementAbstract* card = record.get();
        const CardClass& c = classOf(card->type());
        // Grid and element ids are checked as read: after the renumbering every id is a
        // position from 1 on, whatever the card said.
        if ((c.category == zlSPEC_GRID || c.category == zlSPEC_ELEMENTS) && card->intAt(0) <= 0) {
            m_errorText = card->recordText();
            return false;
        }
        if (c.category == zlSPEC_POINT) {
            if (!expandScalarPoints(*card, points)) {
                m_errorText = card->recordText();
                return false;
            }
        } else if (c.category < zlSPEC_ELEMENTS) {
            working[c.category].push_back({card->intAt(0), card});
        } else {
            m_categories[c.category].push_back(card);
            if (c.shell)
                shells.push_back({card->intAt(0), card});
        }
    }
    for (auto& point : points)
        working[zlSPEC_POINT].push_back({point->intAt(0), point.get()});
    m_records.reserve(m_records.size() + points.size());
    for (auto& point : points)
        m_records.push_back(std::move(point));

    for (int c = 0; c < zlSPEC_ELEMENTS; ++c) {
        std::vector<IdCard>& cards = working[c];
        if (cards.empty())
            continue;
        sortById(cards);
        std::vector<zlBdfElementAbstract*>& list = m_categories[c];
        zlBdfIdTable& table = m_idTables[c];
        table.reserve(cards.size());
        list.reserve(cards.size());
        if (c == zlSPEC_MATERIALS) {
            EqualCards kept;
            for (const IdCard& e : cards)
                table.push_back({e.id, keepOnce(e.card, 0, list, kept)});
        } else {
            for (const IdCard& e : cards) {
                table.push_back({e.id, static_cast<int32_t>(list.size())});
                list.push_back(e.card);
            }
        }
    }

    sortById(shells);
    zlBdfIdTable& shellTable = m_idTables[zlSPEC_ELEMENTS];
    shellTable.reserve(shells.size());
    for (size_t i = 0; i < shells.size(); ++i)
        shellTable.push_back({shells[i].id, static_cast<int32_t>(i)});
    return true;
}

bool zlBdfReader::renumber()
{
    if (!classify())
        return false;
    const auto& t = m_idTables;

    for (zlBdfElementAbstract* card : m_categories[zlSPEC_GRID])
        card->renumberId(t[zlSPEC_GRID]);

    // Scalar points are numbered after the grids.
    const int32_t gridCount = static_cast<int32_t>(m_categories[zlSPEC_GRID].size());
    for (zlBdfIdPair& entry : m_idTables[zlSPEC_POINT])
        entry.index += gridCount;
    for (zlBdfElementAbstract* card : m_categories[zlSPEC_POINT])
        card->renumberId(t[zlSPEC_POINT]);

    for (zlBdfElementAbstract* card : m_categories[zlSPEC_MATERIALS])
        card->renumberId(t[zlSPEC_MATERIALS]);

    renumberProperties();
    renumberPartComments();
    renumberElements();

    // CORD2 cards, system ids and the CP fields keep their values; the cards of the extra
    // category keep every id as read.
    for (zlBdfElementAbstract* card : m_categories[zlSPEC_COORDS])
        if (isCord1(card->type()))
            card->renumberCordGrids(t[zlSPEC_GRID]);

    toBasicCoordinates();
    return true;
}

void zlBdfReader::renumberProperties()
{
    // Positions run over the seven property lists in category order.
    int32_t offset = 0;
    for (int k = 0; k < zlBdfPropertyCategories; ++k) {
        zlBdfIdTable& table = m_idTables[k];
        if (table.empty())
            continue;
        std::vector<zlBdfElementAbstract*>& list = m_categories[k];
        if (k != zlSPEC_PFAST && k != zlSPEC_PBUSH)
            for (zlBdfElementAbstract* card : list)
                card->renumberSecondId(m_idTables[zlSPEC_MATERIALS]);

        if (!m_partComments.empty()) {
            // A card's part is the first comment that lists its id; cards of no part form one
            // group of their own (-1).
            QHash<int, int> partOf;
            for (size_t p = 0; p < m_partComments.size(); ++p)
                for (int32_t id : m_partComments[p].properties[k])
                    if (!partOf.contains(id))
                        partOf.insert(id, static_cast<int>(p));
            std::vector<zlBdfElementAbstract*> cards;
            cards.swap(list);
            EqualCards kept;
            for (size_t i = 0; i < cards.size(); ++i)
                table[i].index = keepOnce(cards[i], partOf.value(cards[i]->intAt(0), -1), list, kept);
        }

        for (zlBdfIdPair& entry : table)
            entry.index += offset;
        for (zlBdfElementAbstract* card : list)
            card->renumberId(table);
        offset += static_cast<int32_t>(list.size());
    }
}

void zlBdfReader::renumberPartComments()
{
    for (zlBdfPartComment& part : m_partComments)
        for (int k = 0; k < zlBdfPropertyCategories; ++k)
            for (int32_t& id : part.properties[k])
                id = zlBdfFindIndex(id, m_idTables[k]);
}

void zlBdfReader::renumberElements()
{
    const auto& t = m_idTables;
    const zlBdfIdTable& shells = t[zlSPEC_ELEMENTS];
    int next = static_cast<int>(shells.size());
    for (zlBdfElementAbstract* card : m_categories[zlSPEC_ELEMENTS]) {
        card->renumberNodes(t[zlSPEC_GRID]);
        const zlBdfCardType type = card->type();
        if (classOf(type).shell) {
            card->renumberId(shells);
            card->renumberSecondId(t[zlSPEC_PSHELL]);
            continue;
        }
        card->setId(++next);
        switch (type) {
        case zlBdfCardType::Tetra:
        case zlBdfCardType::Penta:
        case zlBdfCardType::Hexa:
            card->renumberSecondId(t[zlSPEC_PSOLID]);
            break;
        case zlBdfCardType::Rod:
            card->renumberSecondId(t[zlSPEC_PROD]);
            break;
        case zlBdfCardType::Bar:
            card->renumberSecondId(t[zlSPEC_PBAR]);
            break;
        case zlBdfCardType::Beam:
            card->renumberSecondId(t[zlSPEC_PBEAM]);
            break;
        case zlBdfCardType::Bush:
            card->renumberSecondId(t[zlSPEC_PBUSH]);
            break;
        case zlBdfCardType::Fast: {
            card->renumberSecondId(t[zlSPEC_PFAST]);
            auto* fast = static_cast<zlBdfElementFast*>(card);
            const QString connection = card->textAt(2);
            if (connection == QLatin1String("PROP"))
                fast->renumberPatchIds(t[zlSPEC_PSHELL]);
            else if (connection == QLatin1String("ELEM"))
                fast->renumberPatchIds(shells);
            break;
        }
        default:
            break;
        }
    }
}

int zlBdfReader::toBasicCoordinates()
{
    const std::vector<zlBdfElementAbstract*>& systems = m_categories[zlSPEC_COORDS];
    const std::vector<zlBdfElementAbstract*>& grids = m_categories[zlSPEC_GRID];
    // The first system of each id in list order: (card, 0 for a CORD2 or the first system of a
    // CORD1, 1 for the second system of a CORD1).
    QHash<int, std::pair<const zlBdfElementAbstract*, int>> byId;
    for (const zlBdfElementAbstract* card : systems) {
        const int first = card->intAt(0);
        if (!byId.contains(first))
            byId.insert(first, {card, 0});
        if (isCord1(card->type())) {
            const int second = card->intAt(4);
            if (!zlBdfIsBlank(second) && !byId.contains(second))
                byId.insert(second, {card, 1});
        }
    }

    int converted = 0;
    for (zlBdfElementAbstract* grid : grids) {
        const int cp = grid->intAt(1);
        if (isBasic(cp))
            continue;
        const auto found = byId.constFind(cp);
        if (found == byId.constEnd())
            return -4;
        const zlBdfElementAbstract& system = *found->first;
        zlV3d points[3];
        if (isCord1(system.type())) {
            const int base = found->second == 0 ? 1 : 5;
            for (int j = 0; j < 3; ++j) {
                const int ref = system.intAt(base + j);
                if (ref <= 0 || ref > static_cast<int>(grids.size()))
                    return -1;
                const zlBdfElementAbstract& point = *grids[static_cast<size_t>(ref - 1)];
                if (!isBasic(point.intAt(1)))
                    return -2;
                points[j] = zlV3d(coordinateAt(point, 2), coordinateAt(point, 3), coordinateAt(point, 4));
            }
        } else {
            if (!isBasic(system.intAt(1)))
                return -3;
            for (int j = 0; j < 3; ++j)
                points[j] = zlV3d(coordinateAt(system, 2 + 3 * j), coordinateAt(system, 3 + 3 * j),
                                  coordinateAt(system, 4 + 3 * j));
        }
        const zlV3d local(coordinateAt(*grid, 2), coordinateAt(*grid, 3), coordinateAt(*grid, 4));
        const zlV3d basic = zlCoordToBasic(formOf(system.type()), points[0], points[1], points[2], local);
        grid->field(2)->setFloat(basic.x);
        grid->field(3)->setFloat(basic.y);
        grid->field(4)->setFloat(basic.z);
        grid->field(1)->setInt(0);
        ++converted;
    }
    return converted;
}

bool zlBdfReader::buildPartGroups()
{
    m_fileGroups.clear();
    const int files = static_cast<int>(m_fileCounts.size());
    if (files < 2)
        return false;
    if (m_sink)
        m_sink->addLogString(QStringLiteral("\r\nCreate part groups:   nParts =") + QString::number(files) +
                                 QStringLiteral("\r\n"),
                             zlLOG_LOAD_INFO);
    zlBdfPropertyCounts offsets{};
    for (const zlBdfPropertyCounts& counts : m_fileCounts) {
        zlBdfFileGroup group;
        int categories = 0;
        for (int k = 0; k < zlBdfPropertyCategories; ++k) {
            const zlBdfIdTable& table = m_idTables[k];
            const int64_t from = offsets[k];
            const int64_t to = std::min<int64_t>(from + counts[k], static_cast<int64_t>(table.size()));
            offsets[k] += counts[k];
            if (counts[k] == 0)
                continue;
            for (int64_t e = from; e < to; ++e) {
                group.positions.push_back(table[static_cast<size_t>(e)].index);
                group.ids.push_back(table[static_cast<size_t>(e)].id);
            }
            ++categories;
        }
        if (categories == 0)
            return false;
        m_fileGroups.push_back(std::move(group));
        zlProgramLog().writeLine(QStringLiteral("\r\nNumber of part groups = ") +
                                 QString::number(categories) + QStringLiteral("\r\n"));
    }
    return true;
}
