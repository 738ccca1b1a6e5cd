// The layout table of the card classes, the card base with its generic parse and the id
// renumbering operations.
#include "fem/bdf_card.h"

#include "fem/bdf_card_pool.h"
#include "fem/bdf_list_cards.h"
#include "foundation/keyword_tables.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace
{

template <class Card> zlBdfElementAbstract* makeCard(int recordRoom)
{
    return new Card(recordRoom);
}

// The list cards lay out their own fields and keep their record text apart.
template <class Card> zlBdfElementAbstract* makeListCard(int)
{
    return new Card;
}

#define NO_TEXT                                                                                              \
    {-1, -1},                                                                                                \
    {                                                                                                        \
        nullptr, nullptr                                                                                     \
    }
#define NO_NODES -1, -1, -1, -1, -1

// Kinds per entry, in card order (Nastran field names in the comments; "-" marks a position
// that the card format leaves empty).
const zlBdfCardLayout kLayouts[] = {
    // ID CP X1 X2 X3 CD PS SEID
    {zlBdfCardType::Grid, "GRID", "IIRRRICI", NO_TEXT, NO_NODES, makeCard<zlBdfElementGrid>},
    // ID1, ID2 or THRU, ID3..ID8
    {zlBdfCardType::Spoint, "SPOINT", "IMIIIIII", NO_TEXT, NO_NODES, makeCard<zlBdfElementSpoint>},
    // PID MID CORDM IN STRESS ISOP
    {zlBdfCardType::PSolid, "PSOLID", "IIIMMM", NO_TEXT, NO_NODES, makeCard<zlBdfElementPSolid>},
    // PID MID1 T MID2 12I/T**3 MID3 TS/T NSM Z1 Z2 MID4
    {zlBdfCardType::PShell, "PSHELL", "IIRIRIRRRRI", NO_TEXT, NO_NODES, makeCard<zlBdfElementPShell>},
    // PID MID A J C NSM
    {zlBdfCardType::PRod, "PROD", "IIRRRR", NO_TEXT, NO_NODES, makeCard<zlBdfElementPRod>},
    // PID MID A I1 I2 J NSM - C1 C2 D1 D2 E1 E2 F1 F2 K1 K2 I12
    {zlBdfCardType::PBar, "PBAR", "IIRRRRRIRRRRRRRRRRR", NO_TEXT, NO_NODES, makeCard<zlBdfElementPBar>},
    // PID MID, end A: A I1 I2 I12 J NSM C1 C2 D1 D2 E1 E2 F1 F2, SO X/XB, station: A I1 I2 I12 J
    // NSM C1 C2 D1 D2 E1 E2 F1 F2, K1 K2 S1 S2 NSI(A) NSI(B) CW(A) CW(B) M1(A) M2(A) M1(B) M2(B)
    // N1(A) N2(A) N1(B) N2(B)
    {zlBdfCardType::PBeam, "PBEAM",
     "II"
     "RRRRRRRRRRRRRR"
     "MR"
     "RRRRRRRRRRRRRR"
     "RRRRRRRRRRRRRRRR",
     NO_TEXT, NO_NODES, makeCard<zlBdfElementPbeam>},
    // PID D MCID MFLAG KT1 KT2 KT3 KR1 KR2 KR3 MASS GE
    {zlBdfCardType::PFast, "PFAST", "IRIIRRRRRRRR", NO_TEXT, NO_NODES, makeCard<zlBdfElementPFast>},
    // PID "K" K1..K6 - "RCV" SA ST EA ET
    {zlBdfCardType::PBush,
     "PBUSH",
     "ICRRRRRRCCRRRR",
     {1, 9},
     {"K", "RCV"},
     NO_NODES,
     makeCard<zlBdfElementPBush>},
    // EID PID G1 G2 G3 THETA/MCID ZOFFS - - TFLAG T1 T2 T3
    {zlBdfCardType::Tria3, "CTRIA3", "IIIIIMRIIIRRR", NO_TEXT, 2, 4, -1, -1, -1, makeCard<zlBdfElementTria3>},
    // EID PID G1..G4 THETA/MCID ZOFFS - TFLAG T1..T4
    {zlBdfCardType::Quad4, "CQUAD4", "IIIIIIMRIIRRRR", NO_TEXT, 2, 5, -1, -1, -1,
     makeCard<zlBdfElementQuad4>},
    // EID PID G1..G6 THETA/MCID ZOFFS T1 T2 T3 TFLAG
    {zlBdfCardType::Tria6, "CTRIA6", "IIIIIIIIMRRRRI", NO_TEXT, 2, 7, -1, -1, -1,
     makeCard<zlBdfElementTria6>},
    // EID PID G1..G8 T1..T4 THETA/MCID ZOFFS TFLAG
    {zlBdfCardType::Quad8, "CQUAD8", "IIIIIIIIIIRRRRMRI", NO_TEXT, 2, 9, -1, -1, -1,
     makeCard<zlBdfElementQuad8>},
    // EID PID G1 G2
    {zlBdfCardType::Rod, "CROD", "IIII", NO_TEXT, 2, 3, -1, -1, -1, makeCard<zlBdfElementRod>},
    // EID PID GA GB X1/G0 X2 X3 OFFT PA PB W1A W2A W3A W1B W2B W3B
    {zlBdfCardType::Bar, "CBAR", "IIIIMMMCIIRRRRRR", NO_TEXT, 2, 3, 4, -1, -1, makeCard<zlBdfElementBar>},
    // EID PID GA GB X1/G0 X2 X3 OFFT/BIT PA PB W1A W2A W3A W1B W2B W3B SA SB
    {zlBdfCardType::Beam, "CBEAM", "IIIIMMMMIIRRRRRRII", NO_TEXT, 2, 3, 4, 16, 17,
     makeCard<zlBdfElementBeam>},
    // EID PID GA GB X1/GO X2 X3 CID S OCID S1 S2 S3
    {zlBdfCardType::Bush, "CBUSH", "IIIIMMMMRMRRR", NO_TEXT, 2, 3, 4, -1, -1, makeCard<zlBdfElementBush>},
    // EID PID TYPE IDA IDB GS GA GB XS YS ZS
    {zlBdfCardType::Fast, "CFAST", "IICIIIIIRRR", NO_TEXT, 5, 7, -1, -1, -1, makeCard<zlBdfElementFast>},
    // EID PID G1..G10
    {zlBdfCardType::Tetra, "CTETRA", "IIIIIIIIIIII", NO_TEXT, 2, 11, -1, -1, -1, makeCard<zlBdfElementTetra>},
    // EID PID G1..G15
    {zlBdfCardType::Penta, "CPENTA", "IIIIIIIIIIIIIIIII", NO_TEXT, 2, 16, -1, -1, -1,
     makeCard<zlBdfElementPenta>},
    // EID PID G1..G20
    {zlBdfCardType::Hexa, "CHEXA", "IIIIIIIIIIIIIIIIIIIIII", NO_TEXT, 2, 21, -1, -1, -1,
     makeCard<zlBdfElementHexa>},
    // EID (the rest is laid out by the parser)
    {zlBdfCardType::RBE1, "RBE1", "I", NO_TEXT, NO_NODES, makeListCard<zlBdfElementRBE1>},
    // EID GN CM
    {zlBdfCardType::RBE2, "RBE2", "IIC", NO_TEXT, NO_NODES, makeListCard<zlBdfElementRBE2>},
    // EID - REFGRID REFC
    {zlBdfCardType::RBE3, "RBE3", "ICIC", NO_TEXT, NO_NODES, makeListCard<zlBdfElementRBE3>},
    // MID E G NU RHO A TREF GE ST SC SS MCSID
    {zlBdfCardType::Mat1, "MAT1", "IRRRRRRRRRRI", NO_TEXT, NO_NODES, makeCard<zlBdfElementMat1>},
    // MID G11 G12 G13 G22 G23 G33 RHO A1 A2 A3 TREF GE ST SC SS MCSID
    {zlBdfCardType::Mat2, "MAT2", "IRRRRRRRRRRRRRRRI", NO_TEXT, NO_NODES, makeCard<zlBdfElementMat2>},
    // MID E1 E2 NU12 G12 G1Z G2Z RHO A1 A2 TREF Xt Xc Yt Yc S GE F12 STRN
    {zlBdfCardType::Mat8, "MAT8", "IRRRRRRRRRRRRRRRRRR", NO_TEXT, NO_NODES, makeCard<zlBdfElementMat8>},
    // MID G11..G16 G22..G26 G33..G36 G44..G46 G55 G56 G66 RHO A1..A6 TREF GE
    {zlBdfCardType::Mat9, "MAT9", "IRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR", NO_TEXT, NO_NODES,
     makeCard<zlBdfElementMat9>},
    // SID C (the grids are laid out by the parser)
    {zlBdfCardType::Spc1, "SPC1", "IC", NO_TEXT, NO_NODES, makeListCard<zlBdfElementSpc1>},
    // SID G1 C1 D1 G2 C2 D2
    {zlBdfCardType::Spc, "SPC", "IICRICR", NO_TEXT, NO_NODES, makeCard<zlBdfElementSpc>},
    // SID (the triples are laid out by the parser)
    {zlBdfCardType::Mpc, "MPC", "I", NO_TEXT, NO_NODES, makeListCard<zlBdfElementMpc>},
    // CIDA G1A G2A G3A CIDB G1B G2B G3B
    {zlBdfCardType::Cord1C, "CORD1C", "IIIIIIII", NO_TEXT, NO_NODES, makeCard<zlBdfElementCord1C>},
    {zlBdfCardType::Cord1R, "CORD1R", "IIIIIIII", NO_TEXT, NO_NODES, makeCard<zlBdfElementCord1R>},
    {zlBdfCardType::Cord1S, "CORD1S", "IIIIIIII", NO_TEXT, NO_NODES, makeCard<zlBdfElementCord1S>},
    // CID RID A1 A2 A3 B1 B2 B3 C1 C2 C3
    {zlBdfCardType::Cord2C, "CORD2C", "IIRRRRRRRRR", NO_TEXT, NO_NODES, makeCard<zlBdfElementCord2C>},
    {zlBdfCardType::Cord2R, "CORD2R", "IIRRRRRRRRR", NO_TEXT, NO_NODES, makeCard<zlBdfElementCord2R>},
    {zlBdfCardType::Cord2S, "CORD2S", "IIRRRRRRRRR", NO_TEXT, NO_NODES, makeCard<zlBdfElementCord2S>},
};

#undef NO_TEXT
#undef NO_NODES

static_assert(sizeof kLayouts / sizeof kLayouts[0] == static_cast<size_t>(zlBdfCardType::Count),
              "one layout row per card class");

// Card names as strings, built once so that a new card shares its name's data.
const QString& cardName(zlBdfCardType type)
{
    static const std::vector<QString> names = [] {
        std::vector<QString> list;
        for (const zlBdfCardLayout& row : kLayouts)
            list.push_back(QString::fromLatin1(row.name));
        return list;
    }();
    return names[static_cast<size_t>(type)];
}

// A deck makes one card per record: a card of a plain class takes a 32-byte block of the pool.
static_assert(sizeof(zlBdfElementGrid) <= 32, "a card holds few bytes");

// Fields of the layout block follow each other, each rounded up to the largest alignment.
constexpr size_t kFieldAlign = std::max(
    {alignof(zlBdfFieldInt), alignof(zlBdfFieldFloat), alignof(zlBdfFieldString), alignof(zlBdfFieldUnion)});
static_assert(kFieldAlign <= alignof(std::max_align_t), "a new[] block holds every field kind");

constexpr size_t roundUp(size_t size)
{
    return (size + kFieldAlign - 1) / kFieldAlign * kFieldAlign;
}

size_t fieldSize(char kind)
{
    switch (kind) {
    case 'I':
        return roundUp(sizeof(zlBdfFieldInt));
    case 'R':
        return roundUp(sizeof(zlBdfFieldFloat));
    case 'C':
        return roundUp(sizeof(zlBdfFieldString));
    default:
        return roundUp(sizeof(zlBdfFieldUnion));
    }
}

// Where each field of a layout lies in the card's field block, and the block's size.
struct FieldPlacement {
    std::vector<uint16_t> offsets;
    size_t blockSize = 0;
};

const FieldPlacement& placement(zlBdfCardType type)
{
    static const std::vector<FieldPlacement> table = [] {
        std::vector<FieldPlacement> rows;
        for (const zlBdfCardLayout& row : kLayouts) {
            FieldPlacement p;
            for (const char* kind = row.kinds; *kind; ++kind) {
                p.offsets.push_back(static_cast<uint16_t>(p.blockSize));
                p.blockSize += fieldSize(*kind);
            }
            rows.push_back(std::move(p));
        }
        return rows;
    }();
    return table[static_cast<size_t>(type)];
}

// Field k of a card's layout block.
zlBdfField* layoutField(unsigned char* block, const FieldPlacement& place, const char* kinds, int k)
{
    void* slot = block + place.offsets[static_cast<size_t>(k)];
    switch (kinds[k]) {
    case 'I':
        return static_cast<zlBdfFieldInt*>(slot);
    case 'R':
        return static_cast<zlBdfFieldFloat*>(slot);
    case 'C':
        return static_cast<zlBdfFieldString*>(slot);
    default:
        return static_cast<zlBdfFieldUnion*>(slot);
    }
}

// The record text's pieces: a length below 128 and the characters; 128 plus the length and
// the characters two to a byte, for texts of number characters only; 254 for the layout's
// name; 255, a length of four bytes and the characters, for longer texts.
constexpr unsigned char kPackedText = 128;
constexpr unsigned char kLayoutName = 254;
constexpr unsigned char kLongText = 255;
constexpr int kLongestPacked = kLayoutName - kPackedText - 1;
// The characters of the packed texts by their four bits; 15 pads an odd length.
constexpr char kPackedChars[] = "0123456789.-+Ee";

inline unsigned codeOf(char c)
{
    return static_cast<unsigned char>(c);
}

inline unsigned codeOf(QChar c)
{
    return c.unicode();
}

// The four bits of each character of a packed text; 15 for the characters they do not hold.
struct NibbleTable {
    unsigned char of[256];
    constexpr NibbleTable() : of()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = 15;
        for (int k = 0; k < 15; ++k)
            of[static_cast<unsigned char>(kPackedChars[k])] = static_cast<unsigned char>(k);
    }
};
constexpr NibbleTable kNibbles;

inline unsigned nibbleOf(unsigned c)
{
    return c < 256 ? kNibbles.of[c] : 15;
}

template <class Char> bool isPackable(const Char* p, int n)
{
    if (n < 2 || n > kLongestPacked)
        return false;
    unsigned any = 0;
    for (int i = 0; i < n; ++i)
        any |= nibbleOf(codeOf(p[i])) + 1;
    // 16 is set only by a character without four bits.
    return (any & 16) == 0;
}

// The bytes a text takes in the record text, packed or not.
int textBytes(int n, bool packed)
{
    if (packed)
        return 1 + (n + 1) / 2;
    return (n < kPackedText ? 1 : 1 + 4) + n;
}

template <class Char> int textBytes(const Char* p, int n)
{
    return textBytes(n, isPackable(p, n));
}

// Writes a text into the record text; characters beyond Latin-1 become 0, as QChar::toLatin1
// makes them.
template <class Char> unsigned char* putText(unsigned char* out, const Char* p, int n, bool packed)
{
    if (packed) {
        *out++ = static_cast<unsigned char>(kPackedText + n);
        for (int i = 0; i < n; i += 2) {
            const unsigned low = i + 1 < n ? nibbleOf(codeOf(p[i + 1])) : 15;
            *out++ = static_cast<unsigned char>(nibbleOf(codeOf(p[i])) << 4 | low);
        }
        return out;
    }
    const uint32_t size = static_cast<uint32_t>(n);
    if (n < kPackedText) {
        *out++ = static_cast<unsigned char>(size);
    } else {
        *out++ = kLongText;
        std::memcpy(out, &size, sizeof size);
        out += sizeof size;
    }
    for (int i = 0; i < n; ++i) {
        const unsigned c = codeOf(p[i]);
        out[i] = c > 0xFF ? 0 : static_cast<unsigned char>(c);
    }
    return out + n;
}

bool isLayoutName(const zlBdfByteText& text, const char* name)
{
    return std::strlen(name) == static_cast<size_t>(text.n) && std::memcmp(text.p, name, text.n) == 0;
}

} // namespace

const zlBdfCardLayout& zlBdfLayout(zlBdfCardType type)
{
    return kLayouts[static_cast<size_t>(type)];
}

const zlBdfCardLayout* zlBdfFindLayout(const QString& name)
{
    static const QHash<QString, const zlBdfCardLayout*> byName = [] {
        QHash<QString, const zlBdfCardLayout*> hash;
        for (const zlBdfCardLayout& row : kLayouts)
            hash.insert(QString::fromLatin1(row.name), &row);
        return hash;
    }();
    return byName.value(name, nullptr);
}

const zlBdfCardLayout* zlBdfFindLayout(const char* name, int length)
{
    // Names of up to 8 characters as keys, sorted: one binary search per record.
    using Key = std::pair<uint64_t, const zlBdfCardLayout*>;
    static const std::vector<Key> keys = [] {
        std::vector<Key> list;
        for (const zlBdfCardLayout& row : kLayouts) {
            uint64_t key = 0;
            std::memcpy(&key, row.name, std::strlen(row.name));
            list.emplace_back(key, &row);
        }
        std::sort(list.begin(), list.end());
        return list;
    }();
    // A 0 byte would make a shorter name's key.
    if (length <= 0 || length > 8 || std::memchr(name, '\0', static_cast<size_t>(length)))
        return nullptr;
    uint64_t key = 0;
    std::memcpy(&key, name, static_cast<size_t>(length));
    const auto at = std::lower_bound(keys.begin(), keys.end(), Key(key, nullptr));
    return at != keys.end() && at->first == key ? at->second : nullptr;
}

bool zlBdfHasGenericParse(zlBdfCardType type)
{
    switch (type) {
    case zlBdfCardType::RBE1:
    case zlBdfCardType::RBE2:
    case zlBdfCardType::RBE3:
    case zlBdfCardType::Spc1:
    case zlBdfCardType::Mpc:
        return false;
    default:
        return true;
    }
}

std::unique_ptr<zlBdfElementAbstract> zlBdfCreateCard(const QString& name, int recordRoom)
{
    const zlBdfCardLayout* row = zlBdfFindLayout(name);
    return std::unique_ptr<zlBdfElementAbstract>(row ? row->create(recordRoom) : nullptr);
}

zlBdfElementAbstract::zlBdfElementAbstract(zlBdfCardType type, int recordRoom)
    : m_recordRoom(static_cast<uint16_t>(std::clamp(recordRoom, 0, 0xFFFF))),
      m_type(static_cast<uint8_t>(type))
{
    const char* kinds = layout().kinds;
    const FieldPlacement& place = placement(type);
    m_layoutFields = static_cast<unsigned char*>(zlBdfPoolAllocate(place.blockSize + m_recordRoom));
    const int count = static_cast<int>(place.offsets.size());
    for (int k = 0; k < count; ++k) {
        void* slot = m_layoutFields + place.offsets[k];
        switch (kinds[k]) {
        case 'I':
            new (slot) zlBdfFieldInt;
            static_cast<zlBdfFieldInt*>(slot)->value = zlBdfBlankInt;
            break;
        case 'R':
            new (slot) zlBdfFieldFloat;
            static_cast<zlBdfFieldFloat*>(slot)->value = zlBdfBlankReal;
            break;
        case 'C': {
            zlBdfFieldString* field = new (slot) zlBdfFieldString;
            for (int d = 0; d < 2; ++d)
                if (layout().textDefaultEntry[d] == k)
                    field->setText(QString::fromLatin1(layout().textDefault[d]));
            break;
        }
        default: {
            zlBdfFieldUnion* mixed = new (slot) zlBdfFieldUnion;
            mixed->setValueKind(zlBdfFieldUnion::ValueKeyword);
            mixed->setKeyword(0);
            break;
        }
        }
    }
}

zlBdfElementAbstract::~zlBdfElementAbstract()
{
    const char* kinds = layout().kinds;
    const FieldPlacement& place = placement(type());
    const int count = static_cast<int>(place.offsets.size());
    for (int k = 0; k < count; ++k) {
        void* slot = m_layoutFields + place.offsets[k];
        switch (kinds[k]) {
        case 'I':
            static_cast<zlBdfFieldInt*>(slot)->~zlBdfFieldInt();
            break;
        case 'R':
            static_cast<zlBdfFieldFloat*>(slot)->~zlBdfFieldFloat();
            break;
        case 'C':
            static_cast<zlBdfFieldString*>(slot)->~zlBdfFieldString();
            break;
        default:
            static_cast<zlBdfFieldUnion*>(slot)->~zlBdfFieldUnion();
            break;
        }
    }
    if (m_recordText && m_recordText != reinterpret_cast<char*>(m_layoutFields) + place.blockSize)
        zlBdfPoolFree(m_recordText, static_cast<size_t>(m_recordLength) + 1);
    zlBdfPoolFree(m_layoutFields, place.blockSize + m_recordRoom);
}

void* zlBdfElementAbstract::operator new(size_t size)
{
    return zlBdfPoolAllocate(size);
}

void zlBdfElementAbstract::operator delete(void* card, size_t size)
{
    zlBdfPoolFree(card, size);
}

const QString& zlBdfElementAbstract::name() const
{
    return cardName(type());
}

int zlBdfElementAbstract::layoutEntryCount() const
{
    return static_cast<int>(placement(type()).offsets.size());
}

QString zlBdfElementAbstract::recordText() const
{
    if (!m_recordText)
        return QString();
    // Each text padded with blanks to 9 characters, up to a 0 byte, as the text has always
    // been read.
    QByteArray text;
    text.reserve(m_recordLength + 64);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_recordText);
    const unsigned char* end = p + m_recordLength;
    while (p < end) {
        uint32_t n = *p++;
        if (n == kLayoutName) {
            const char* name = layout().name;
            n = static_cast<uint32_t>(std::strlen(name));
            text.append(name, static_cast<int>(n));
            text.append(static_cast<int>(9 - n), ' ');
            continue;
        }
        if (n >= kPackedText && n < kLayoutName) {
            n -= kPackedText;
            for (uint32_t i = 0; i < n; ++i)
                text.append(kPackedChars[(p[i / 2] >> (i % 2 ? 0 : 4)) & 0xF]);
            p += (n + 1) / 2;
        } else {
            if (n == kLongText) {
                std::memcpy(&n, p, sizeof n);
                p += sizeof n;
            }
            text.append(reinterpret_cast<const char*>(p), static_cast<int>(n));
            p += n;
        }
        if (n < 9)
            text.append(static_cast<int>(9 - n), ' ');
    }
    return QString::fromLatin1(text.constData(), static_cast<int>(qstrnlen(text.constData(), text.size())));
}

int zlBdfElementAbstract::fieldCount() const
{
    const std::vector<zlBdfField*>* appended = appendedFields();
    return layoutEntryCount() + (appended ? static_cast<int>(appended->size()) : 0);
}

zlBdfField* zlBdfElementAbstract::field(int k) const
{
    if (k < 0)
        return nullptr;
    const FieldPlacement& place = placement(type());
    const int count = static_cast<int>(place.offsets.size());
    if (k < count)
        return layoutField(m_layoutFields, place, layout().kinds, k);
    k -= count;
    const std::vector<zlBdfField*>* appended = appendedFields();
    return appended && k < static_cast<int>(appended->size()) ? (*appended)[k] : nullptr;
}

std::vector<zlBdfField*> zlBdfElementAbstract::fields() const
{
    std::vector<zlBdfField*> list;
    const int count = fieldCount();
    list.reserve(count);
    for (int k = 0; k < count; ++k)
        list.push_back(field(k));
    return list;
}

void zlBdfElementAbstract::appendField(zlBdfField* field)
{
    if (std::vector<zlBdfField*>* appended = appendedFields())
        appended->push_back(field);
}

int zlBdfElementAbstract::intAt(int k) const
{
    const zlBdfField* f = field(k);
    return f && f->kind == zlBdfField::KindInt ? static_cast<const zlBdfFieldInt*>(f)->value : zlBdfBlankInt;
}

float zlBdfElementAbstract::realAt(int k) const
{
    const zlBdfField* f = field(k);
    return f && f->kind == zlBdfField::KindFloat ? static_cast<const zlBdfFieldFloat*>(f)->value
                                                 : zlBdfBlankReal;
}

QString zlBdfElementAbstract::textAt(int k) const
{
    const zlBdfField* f = field(k);
    return f ? f->toText() : QString();
}

const zlBdfFieldUnion* zlBdfElementAbstract::unionAt(int k) const
{
    const zlBdfField* f = field(k);
    return f && f->kind == zlBdfField::KindUnion ? static_cast<const zlBdfFieldUnion*>(f) : nullptr;
}

bool zlBdfElementAbstract::isBlankAt(int k) const
{
    const zlBdfField* f = field(k);
    if (!f)
        return true;
    switch (f->kind) {
    case zlBdfField::KindInt:
        return static_cast<const zlBdfFieldInt*>(f)->value == zlBdfBlankInt;
    case zlBdfField::KindFloat:
        return static_cast<const zlBdfFieldFloat*>(f)->value == zlBdfBlankReal;
    case zlBdfField::KindString:
        return static_cast<const zlBdfFieldString*>(f)->text.isEmpty();
    default: {
        const zlBdfFieldUnion* u = static_cast<const zlBdfFieldUnion*>(f);
        return u->holdsKeyword() && u->keyword() == 0;
    }
    }
}

bool zlBdfElementAbstract::readText(zlBdfField* field, const QString& text)
{
    const bool empty = zlBdfTextIsEmpty(text);
    switch (field->kind) {
    case zlBdfField::KindInt: {
        if (empty)
            return true;
        int value = 0;
        if (!zlBdfReadInt(text, value))
            return false;
        field->setInt(value);
        return true;
    }
    case zlBdfField::KindFloat: {
        if (empty)
            return true;
        float value = 0.0f;
        if (!zlBdfReadReal(text, value))
            return false;
        field->setFloat(value);
        return true;
    }
    case zlBdfField::KindString:
        // An empty text is not shared with the caller's string, which may be a reused buffer.
        field->setText(text.isEmpty() ? QString(QLatin1String("")) : text);
        return true;
    case zlBdfField::KindUnion: {
        zlBdfFieldUnion* mixed = static_cast<zlBdfFieldUnion*>(field);
        if (empty) {
            mixed->setKeyword(0);
            return true;
        }
        int i = 0;
        float r = 0.0f;
        if (zlBdfReadInt(text, i)) {
            mixed->setValueKind(zlBdfFieldUnion::ValueInt);
            mixed->setInt(i);
            return true;
        }
        if (zlBdfReadReal(text, r)) {
            mixed->setValueKind(zlBdfFieldUnion::ValueFloat);
            mixed->setFloat(r);
            return true;
        }
        const int index = zlFindName(zlBdfKeywordNames, text.trimmed());
        if (index < 0)
            return false;
        mixed->setKeyword(index);
        return true;
    }
    default:
        return false;
    }
}

bool zlBdfElementAbstract::readText(zlBdfField* field, const zlBdfByteText& text)
{
    // Texts with characters beyond ASCII, and numbers of the less common forms, are read as
    // strings. A text that starts and ends with a printable ASCII character is not blank (the reader's
    // texts come trimmed); characters beyond ASCII within it fail the plain number forms below.
    const auto printable = [](char c) { return c > ' ' && c < 0x7F; };
    const bool quick = text.n > 0 && printable(text.p[0]) && printable(text.p[text.n - 1]);
    bool empty = !quick;
    for (int i = 0; i < (quick ? 0 : text.n); ++i) {
        const unsigned char c = static_cast<unsigned char>(text.p[i]);
        if (c >= 0x80)
            return readText(field, QString::fromLatin1(text.p, text.n));
        if (!(c == ' ' || (c >= '\t' && c <= '\r')))
            empty = false;
    }
    // A blank number keeps its blank value; a blank mixed field is the empty keyword.
    if (empty && field->kind != zlBdfField::KindString) {
        if (field->kind == zlBdfField::KindUnion)
            static_cast<zlBdfFieldUnion*>(field)->setKeyword(0);
        return true;
    }
    int number = 0;
    float real = 0.0f;
    switch (field->kind) {
    case zlBdfField::KindInt:
        if (zlBdfReadPlainInt(text.p, text.n, number)) {
            static_cast<zlBdfFieldInt*>(field)->value = number;
            return true;
        }
        break;
    case zlBdfField::KindFloat:
        if (zlBdfReadPlainReal(text.p, text.n, real)) {
            static_cast<zlBdfFieldFloat*>(field)->value = real;
            return true;
        }
        break;
    case zlBdfField::KindUnion:
        if (zlBdfReadPlainInt(text.p, text.n, number)) {
            static_cast<zlBdfFieldUnion*>(field)->setValueKind(zlBdfFieldUnion::ValueInt);
            static_cast<zlBdfFieldUnion*>(field)->setInt(number);
            return true;
        }
        break;
    default:
        break;
    }
    return readText(field, QString::fromLatin1(text.p, text.n));
}

unsigned char* zlBdfElementAbstract::newRecordText(int length)
{
    // Built in place, 8-bit like the bulk data: in the room after the layout's fields where the
    // reader asked for it, otherwise one small allocation per card, which matters for decks of
    // a million records.
    char* room = reinterpret_cast<char*>(m_layoutFields) + placement(type()).blockSize;
    if (m_recordText && m_recordText != room)
        zlBdfPoolFree(m_recordText, static_cast<size_t>(m_recordLength) + 1);
    m_recordText = length + 1 <= m_recordRoom
                       ? room
                       : static_cast<char*>(zlBdfPoolAllocate(static_cast<size_t>(length) + 1));
    m_recordLength = length;
    return reinterpret_cast<unsigned char*>(m_recordText);
}

int zlBdfElementAbstract::recordTextRoom(const zlBdfByteText* texts, int count)
{
    count = std::min(count, 9);
    // The name of the card is the layout's, one byte.
    int length = count > 0 ? 1 : 0;
    for (int i = 1; i < count; ++i)
        length += textBytes(texts[i].p, texts[i].n);
    return std::min(length + 1, 0xFFFF);
}

void zlBdfElementAbstract::rebuildRecordText(const zlBdfByteText* texts, int count)
{
    // Each text is looked at once for its form; more than nine texts are looked at again.
    constexpr int kLooked = 9;
    bool packed[kLooked] = {};
    const bool named = count > 0 && isLayoutName(texts[0], layout().name);
    int length = 0;
    for (int i = 0; i < count; ++i) {
        const bool pack = isPackable(texts[i].p, texts[i].n);
        if (i < kLooked)
            packed[i] = pack;
        length += i == 0 && named ? 1 : textBytes(texts[i].n, pack);
    }
    unsigned char* out = newRecordText(length);
    for (int i = 0; i < count; ++i) {
        if (i == 0 && named)
            *out++ = kLayoutName;
        else
            out = putText(out, texts[i].p, texts[i].n,
                          i < kLooked ? packed[i] : isPackable(texts[i].p, texts[i].n));
    }
}

bool zlBdfElementAbstract::parseFieldBytes(const zlBdfByteText* texts, int count)
{
    rebuildRecordText(texts, std::min(count, 9));
    const FieldPlacement& place = placement(type());
    const char* kinds = layout().kinds;
    const int fields = std::min(count - 1, static_cast<int>(place.offsets.size()));
    for (int k = 0; k < fields; ++k)
        if (!readText(layoutField(m_layoutFields, place, kinds, k), texts[k + 1]))
            return false;
    return true;
}

void zlBdfElementAbstract::rebuildRecordText(const QStringList& texts, int count)
{
    count = std::min(count, static_cast<int>(texts.size()));
    const bool named = count > 0 && texts.at(0) == QLatin1String(layout().name);
    int length = 0;
    for (int i = 0; i < count; ++i)
        length += i == 0 && named ? 1 : textBytes(texts.at(i).constData(), texts.at(i).size());
    unsigned char* out = newRecordText(length);
    for (int i = 0; i < count; ++i) {
        if (i == 0 && named)
            *out++ = kLayoutName;
        else
            out = putText(out, texts.at(i).constData(), texts.at(i).size(),
                          isPackable(texts.at(i).constData(), texts.at(i).size()));
    }
}

bool zlBdfElementAbstract::parseFields(const QStringList& texts)
{
    const int n = texts.size();
    rebuildRecordText(texts, std::min(n, 9));
    const int count = std::min(n - 1, layoutEntryCount());
    for (int k = 0; k < count; ++k)
        if (!readText(field(k), texts.at(k + 1)))
            return false;
    return true;
}

void zlBdfElementAbstract::setId(int value)
{
    if (zlBdfField* f = field(0))
        f->setInt(value);
}

void zlBdfElementAbstract::renumberField(zlBdfField* field, const zlBdfIdTable& table, bool keepBlank)
{
    if (!field)
        return;
    int value = 0;
    if (field->kind == zlBdfField::KindInt)
        value = static_cast<zlBdfFieldInt*>(field)->value;
    else if (field->kind == zlBdfField::KindUnion && static_cast<zlBdfFieldUnion*>(field)->holdsInt())
        value = static_cast<zlBdfFieldUnion*>(field)->intValue();
    else
        return;
    if (keepBlank && value == zlBdfBlankInt)
        return;
    const int number = zlBdfFindIndex(value, table);
    if (number != value)
        field->setInt(number);
}

void zlBdfElementAbstract::renumberEntry(int k, const zlBdfIdTable& table, bool keepBlank)
{
    renumberField(field(k), table, keepBlank);
}

void zlBdfElementAbstract::renumberGridByComponent(zlBdfField* grid, const QString& component,
                                                   const zlBdfIdTable& grids, const zlBdfIdTable& points)
{
    const QString c = component.trimmed();
    const bool scalar = c.isEmpty() || c == QLatin1String("0");
    renumberField(grid, scalar ? points : grids);
}

void zlBdfElementAbstract::renumberId(const zlBdfIdTable& table)
{
    renumberEntry(0, table, false);
}

void zlBdfElementAbstract::renumberSecondId(const zlBdfIdTable& table)
{
    renumberEntry(1, table, false);
}

void zlBdfElementAbstract::renumberNodes(const zlBdfIdTable& grids)
{
    const zlBdfCardLayout& row = layout();
    if (row.nodeFirst >= 0)
        for (int k = row.nodeFirst; k <= row.nodeLast; ++k)
            renumberEntry(k, grids);
    if (row.nodeMixed >= 0) {
        const zlBdfFieldUnion* mixed = unionAt(row.nodeMixed);
        if (mixed && mixed->holdsInt())
            renumberEntry(row.nodeMixed, grids);
    }
    if (row.nodeExtraFirst >= 0)
        for (int k = row.nodeExtraFirst; k <= row.nodeExtraLast; ++k)
            renumberEntry(k, grids);
}

void zlBdfElementAbstract::renumberGridList(const zlBdfIdTable&, const zlBdfIdTable&)
{
}

void zlBdfElementAbstract::renumberCordGrids(const zlBdfIdTable& grids)
{
    for (int k : {1, 2, 3, 5, 6, 7})
        renumberEntry(k, grids);
}

void zlBdfElementPShell::renumberSecondId(const zlBdfIdTable& table)
{
    for (int k : {1, 3, 5, 10})
        renumberEntry(k, table);
}

void zlBdfElementFast::renumberPatchIds(const zlBdfIdTable& table)
{
    renumberEntry(3, table);
    renumberEntry(4, table);
}

void zlBdfElementSpc::renumberGridList(const zlBdfIdTable& grids, const zlBdfIdTable& points)
{
    renumberGridByComponent(field(1), textAt(2), grids, points);
    renumberGridByComponent(field(4), textAt(5), grids, points);
}

namespace
{

// A field text fitted to the width: reals are compacted first (no leading zero, exponent
// without "e" and without leading zeros, mantissa digits given up before exponent digits);
// whatever is still too long is cut.
QString fitFieldText(const QString& text, bool real, int width)
{
    if (text.size() <= width)
        return text;
    if (!real)
        return text.left(width);
    QString t = text;
    const int sign = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (t.size() > sign && t.at(sign) == QLatin1Char('0'))
        t.remove(sign, 1);
    const int e = t.indexOf(QLatin1Char('e'));
    if (e < 0)
        return t.left(width);
    const QString mantissa = t.left(e);
    QString exponent = t.mid(e + 1);
    QString expSign;
    if (exponent.startsWith(QLatin1Char('+')) || exponent.startsWith(QLatin1Char('-'))) {
        expSign = exponent.left(1);
        exponent.remove(0, 1);
    }
    int zeros = 0;
    while (zeros + 1 < exponent.size() && exponent.at(zeros) == QLatin1Char('0'))
        ++zeros;
    const QString tail = expSign + exponent.mid(zeros);
    if (mantissa.size() + tail.size() <= width)
        return mantissa + tail;
    return mantissa.left(std::max(0, width - tail.size())) + tail;
}

} // namespace

QString zlBdfElementAbstract::cardTextGeneral() const
{
    const int width = m_fieldWidth == 16 ? 16 : 8;
    const int perLine = 64 / width;
    std::vector<QString> texts;
    const std::vector<zlBdfField*> list = fields();
    texts.reserve(list.size());
    int last = list.empty() ? -1 : 0;
    for (size_t i = 0; i < list.size(); ++i) {
        texts.push_back(list[i]->toText());
        if (!texts.back().isEmpty())
            last = static_cast<int>(i);
    }
    QString out = (width == 16 ? name() + QLatin1Char('*') : name()).leftJustified(8, QLatin1Char(' '));
    for (int i = 0; i <= last; ++i) {
        if (i != 0 && i % perLine == 0)
            out += width == 16 ? QLatin1String("\r\n*       ") : QLatin1String("\r\n        ");
        const zlBdfField* f = list[i];
        const bool real =
            f->kind == zlBdfField::KindFloat ||
            (f->kind == zlBdfField::KindUnion && static_cast<const zlBdfFieldUnion*>(f)->holdsFloat());
        out += fitFieldText(texts[i], real, width).leftJustified(width, QLatin1Char(' '));
    }
    return out.trimmed();
}

namespace
{

inline bool isAsciiWhite(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

void appendPadded(QByteArray& out, const char* text, int n, int width)
{
    out.append(text, n);
    if (n < width)
        out.append(width - n, ' ');
}

// fitFieldText for a real's characters, padded to the width.
void appendReal(QByteArray& out, const char* text, int n, int width)
{
    if (n <= width) {
        appendPadded(out, text, n, width);
        return;
    }
    char t[32];
    int tn = 0;
    const int sign = text[0] == '-' ? 1 : 0;
    for (int i = 0; i < n; ++i)
        if (!(i == sign && text[i] == '0'))
            t[tn++] = text[i];
    const char* e = static_cast<const char*>(std::memchr(t, 'e', tn));
    if (!e) {
        appendPadded(out, t, std::min(tn, width), width);
        return;
    }
    const int mantissa = static_cast<int>(e - t);
    int from = mantissa + 1;
    char tail[16];
    int tailN = 0;
    if (from < tn && (t[from] == '+' || t[from] == '-'))
        tail[tailN++] = t[from++];
    while (from + 1 < tn && t[from] == '0')
        ++from;
    while (from < tn)
        tail[tailN++] = t[from++];
    const int start = out.size();
    out.append(t, mantissa + tailN <= width ? mantissa : std::max(0, width - tailN));
    out.append(tail, tailN);
    const int written = out.size() - start;
    if (written < width)
        out.append(width - written, ' ');
}

} // namespace

bool zlBdfElementAbstract::appendCardTextQuick(QByteArray& out) const
{
    const int width = m_fieldWidth == 16 ? 16 : 8;
    const int perLine = 64 / width;
    const int count = fieldCount();
    // The layout's fields found without a call per field: the report writes every card.
    const FieldPlacement& place = placement(type());
    const int layoutCount = static_cast<int>(place.offsets.size());
    const char* kinds = layout().kinds;
    auto fieldOf = [&](int i) {
        return i < layoutCount ? layoutField(m_layoutFields, place, kinds, i) : field(i);
    };
    int last = count == 0 ? -1 : 0;
    for (int i = 0; i < count; ++i) {
        const zlBdfField* f = fieldOf(i);
        bool empty = true;
        switch (f->kind) {
        case zlBdfField::KindInt:
            empty = static_cast<const zlBdfFieldInt*>(f)->value == zlBdfBlankInt;
            break;
        case zlBdfField::KindFloat: {
            const float v = static_cast<const zlBdfFieldFloat*>(f)->value;
            if (v != zlBdfBlankReal && !std::isfinite(v))
                return false;
            empty = v == zlBdfBlankReal;
            break;
        }
        case zlBdfField::KindString: {
            const QString& text = static_cast<const zlBdfFieldString*>(f)->text;
            if (!isAscii(text))
                return false;
            empty = text.isEmpty();
            break;
        }
        case zlBdfField::KindUnion: {
            const zlBdfFieldUnion* u = static_cast<const zlBdfFieldUnion*>(f);
            if (u->holdsFloat() && !std::isfinite(u->floatValue()))
                return false;
            if (u->holdsKeyword() && u->keyword() != 0 && !isAscii(zlBdfKeywordText(u->keyword())))
                return false;
            empty = !u->holdsInt() && !u->holdsFloat() &&
                    (!u->holdsKeyword() || u->keyword() == 0 || zlBdfKeywordText(u->keyword()).isEmpty());
            break;
        }
        default:
            break;
        }
        if (!empty)
            last = i;
    }
    const int start = out.size();
    out.append(layout().name);
    if (width == 16)
        out.append('*');
    if (out.size() - start < 8)
        out.append(8 - (out.size() - start), ' ');
    char buffer[32];
    for (int i = 0; i <= last; ++i) {
        if (i != 0 && i % perLine == 0)
            out.append(width == 16 ? "\r\n*       " : "\r\n        ", 10);
        const zlBdfField* f = fieldOf(i);
        int value = 0;
        bool integer = false;
        float real = 0.0f;
        bool isReal = false;
        QString text;
        switch (f->kind) {
        case zlBdfField::KindInt:
            value = static_cast<const zlBdfFieldInt*>(f)->value;
            integer = value != zlBdfBlankInt;
            break;
        case zlBdfField::KindFloat:
            real = static_cast<const zlBdfFieldFloat*>(f)->value;
            isReal = real != zlBdfBlankReal;
            break;
        case zlBdfField::KindString:
            text = static_cast<const zlBdfFieldString*>(f)->text;
            break;
        case zlBdfField::KindUnion: {
            const zlBdfFieldUnion* u = static_cast<const zlBdfFieldUnion*>(f);
            if (u->holdsInt()) {
                value = u->intValue();
                integer = true;
            } else if (u->holdsFloat()) {
                real = u->floatValue();
                isReal = true;
            } else if (u->holdsKeyword() && u->keyword() != 0) {
                text = zlBdfKeywordText(u->keyword());
            }
            break;
        }
        default:
            break;
        }
        if (integer) {
            const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
            const int n = static_cast<int>(r.ptr - buffer);
            appendPadded(out, buffer, std::min(n, width), width);
        } else if (isReal) {
            appendReal(out, buffer, zlBdfRealChars(real, buffer), width);
        } else {
            const int n = std::min(static_cast<int>(text.size()), width);
            const int at = out.size();
            out.resize(at + n);
            char* d = out.data() + at;
            for (int k = 0; k < n; ++k)
                d[k] = static_cast<char>(text.at(k).unicode());
            if (n < width)
                out.append(width - n, ' ');
        }
    }
    int end = out.size();
    while (end > start && isAsciiWhite(out.at(end - 1)))
        --end;
    out.resize(end);
    return true;
}

void zlBdfElementAbstract::appendCardText(QByteArray& out) const
{
    if (!appendCardTextQuick(out))
        out.append(cardTextGeneral().toLatin1());
}

QString zlBdfElementAbstract::cardText() const
{
    QByteArray text;
    if (appendCardTextQuick(text))
        return QString::fromLatin1(text);
    return cardTextGeneral();
}
