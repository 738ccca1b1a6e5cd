// The bulk-data card classes: one class per card name, each laying out its typed fields from
// one layout table, with the generic parse and the id renumbering operations.
#pragma once

#include "fem/bdf_field.h"
#include "fem/bdf_values.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The 37 card classes in the order of the layout table.
enum class zlBdfCardType {
    Grid,
    Spoint,
    PSolid,
    PShell,
    PRod,
    PBar,
    PBeam,
    PFast,
    PBush,
    Tria3,
    Quad4,
    Tria6,
    Quad8,
    Rod,
    Bar,
    Beam,
    Bush,
    Fast,
    Tetra,
    Penta,
    Hexa,
    RBE1,
    RBE2,
    RBE3,
    Mat1,
    Mat2,
    Mat8,
    Mat9,
    Spc1,
    Spc,
    Mpc,
    Cord1C,
    Cord1R,
    Cord1S,
    Cord2C,
    Cord2R,
    Cord2S,
    Count
};

class zlBdfElementAbstract;

// One row of the layout table: the card name, one kind letter per leading entry (I integer,
// R real, C character, M mixed), the character entries whose default is not the empty text,
// and the entries that hold grid references for renumberNodes.
struct zlBdfCardLayout {
    zlBdfCardType type;
    const char* name;
    const char* kinds;
    int textDefaultEntry[2];
    const char* textDefault[2];
    // Grid entries: nodeFirst..nodeLast, the mixed entry nodeMixed when it holds an integer,
    // and nodeExtraFirst..nodeExtraLast; -1 for none.
    int nodeFirst, nodeLast, nodeMixed, nodeExtraFirst, nodeExtraLast;
    // A new, blank card of the class with recordRoom bytes after its fields for the record text
    // (zlBdfElementAbstract::recordTextRoom; the list cards keep none).
    zlBdfElementAbstract* (*create)(int recordRoom);
};

// The layout row of a card class.
const zlBdfCardLayout& zlBdfLayout(zlBdfCardType type);
// The layout row of a card name (exact, case-sensitive); null for names no class reads.
const zlBdfCardLayout* zlBdfFindLayout(const QString& name);
// The same for a name in Latin-1 characters.
const zlBdfCardLayout* zlBdfFindLayout(const char* name, int length);
// True for the classes that read their fields by the generic parse of the layout; the list
// cards lay out their own.
bool zlBdfHasGenericParse(zlBdfCardType type);

// A text of a record in Latin-1 characters.
struct zlBdfByteText {
    const char* p;
    int n;
};

// A new, blank card of the named class, with the room for its record text that the caller asks
// for (zlBdfElementAbstract::recordTextRoom); null for names no class reads.
std::unique_ptr<zlBdfElementAbstract> zlBdfCreateCard(const QString& name, int recordRoom = 0);

class zlBdfElementAbstract
{
  public:
    virtual ~zlBdfElementAbstract();
    zlBdfElementAbstract(const zlBdfElementAbstract&) = delete;
    // Cards come from the card pool: a deck makes one per record.
    static void* operator new(size_t size);
    static void operator delete(void* card, size_t size);
    zlBdfElementAbstract& operator=(const zlBdfElementAbstract&) = delete;

    // Fills the fields from the record's texts (text 0 is the card name); false at the first
    // text that does not fit, the fields taken before keep their values.
    virtual bool parseFields(const QStringList& texts);
    // The generic parseFields for texts in Latin-1 characters, with the same outcome; texts
    // that need the string forms are converted one by one.
    bool parseFieldBytes(const zlBdfByteText* texts, int count);
    virtual void setId(int value);
    // Replace ids by 1-based positions from the tables; an absent id becomes 0.
    virtual void renumberId(const zlBdfIdTable& table);
    virtual void renumberSecondId(const zlBdfIdTable& table);
    virtual void renumberNodes(const zlBdfIdTable& grids);
    virtual void renumberGridList(const zlBdfIdTable& grids, const zlBdfIdTable& points);
    virtual void renumberCordGrids(const zlBdfIdTable& grids);

    // The card in fixed field format with its field width, lines joined by CR LF.
    QString cardText() const;
    // The same text appended as 8-bit characters (the form of the record report).
    void appendCardText(QByteArray& out) const;

    zlBdfCardType type() const { return static_cast<zlBdfCardType>(m_type); }
    const QString& name() const;
    QString recordText() const;
    int fieldWidth() const { return m_fieldWidth; }
    void setFieldWidth(int width) { m_fieldWidth = static_cast<uint8_t>(width); }

    // The room for the record text of these texts (the first count, at most 9) that a card made
    // with it keeps in the block of the layout's fields: one block per card instead of two.
    static int recordTextRoom(const zlBdfByteText* texts, int count);

    // The field list: the layout's fields in table order, then the ones a list card appends.
    std::vector<zlBdfField*> fields() const;
    int fieldCount() const;
    // Entry k of the field list; null outside the list.
    zlBdfField* field(int k) const;
    // Appends a field of a list card; the other cards have only the layout's fields.
    void appendField(zlBdfField* field);

    // Typed reads of entry k. A missing entry, or one of another kind, reads as blank.
    int intAt(int k) const;
    float realAt(int k) const;
    QString textAt(int k) const;
    const zlBdfFieldUnion* unionAt(int k) const;
    bool isBlankAt(int k) const;

    // The generic rule that reads one text into a field; false when the text does not fit.
    static bool readText(zlBdfField* field, const QString& text);
    static bool readText(zlBdfField* field, const zlBdfByteText& text);

  protected:
    // recordRoom: bytes after the layout's fields for the record text (at most 65535).
    explicit zlBdfElementAbstract(zlBdfCardType type, int recordRoom = 0);

    // The record text: the first count texts, each padded to 9 characters, joined.
    void rebuildRecordText(const QStringList& texts, int count);
    void rebuildRecordText(const zlBdfByteText* texts, int count);
    // Room for the record text of texts of these lengths.
    unsigned char* newRecordText(int length);
    // Renumbers an integer field, or a mixed field holding an integer; blanks stay when
    // keepBlank is set.
    static void renumberField(zlBdfField* field, const zlBdfIdTable& table, bool keepBlank = true);
    void renumberEntry(int k, const zlBdfIdTable& table, bool keepBlank = true);
    // Renumbers a grid by its component text: scalar points for an empty text or "0".
    static void renumberGridByComponent(zlBdfField* grid, const QString& component, const zlBdfIdTable& grids,
                                        const zlBdfIdTable& points);

    // The leading fields of the layout, in table order.
    int layoutEntryCount() const;
    // The fields a list card appends after the layout's; null for the other cards.
    virtual std::vector<zlBdfField*>* appendedFields() { return nullptr; }
    const std::vector<zlBdfField*>* appendedFields() const
    {
        return const_cast<zlBdfElementAbstract*>(this)->appendedFields();
    }

  private:
    // cardText through the field texts; appendCardTextQuick forms the same bytes directly and
    // answers false (appending nothing) for cards with non-ASCII texts or non-finite reals.
    QString cardTextGeneral() const;
    bool appendCardTextQuick(QByteArray& out) const;

    const zlBdfCardLayout& layout() const { return zlBdfLayout(type()); }

    // A deck makes a card per record and the first write of fresh memory is slow on some
    // systems, so a card holds few bytes: its layout row by its type, whose name and field
    // offsets serve every card of the type, the layout's fields in one block from the card
    // pool, and only the list cards a list of the fields they append.
    // The texts of the record text, each as its length (one byte, or 255 and four bytes) and
    // its Latin-1 characters, or 254 alone for the layout's name, in the block of the layout's
    // fields where it has room there, otherwise from the card pool; null until built.
    // recordText pads them.
    char* m_recordText = nullptr;
    // The layout's fields, one slot each, in one block from the card pool.
    unsigned char* m_layoutFields = nullptr;
    int32_t m_recordLength = 0;
    // Bytes after the layout's fields in their block, for the record text; 0 for none.
    uint16_t m_recordRoom = 0;
    uint8_t m_fieldWidth = 8;
    uint8_t m_type;
};

// Cards whose whole layout is the table row.
#define ZL_BDF_PLAIN_CARD(Class, Type)                                                                       \
    class Class : public zlBdfElementAbstract                                                                \
    {                                                                                                        \
      public:                                                                                                \
        explicit Class(int recordRoom = 0) : zlBdfElementAbstract(zlBdfCardType::Type, recordRoom) {}        \
    };

ZL_BDF_PLAIN_CARD(zlBdfElementGrid, Grid)
ZL_BDF_PLAIN_CARD(zlBdfElementSpoint, Spoint)
ZL_BDF_PLAIN_CARD(zlBdfElementPSolid, PSolid)
ZL_BDF_PLAIN_CARD(zlBdfElementPRod, PRod)
ZL_BDF_PLAIN_CARD(zlBdfElementPBar, PBar)
ZL_BDF_PLAIN_CARD(zlBdfElementPbeam, PBeam)
ZL_BDF_PLAIN_CARD(zlBdfElementPFast, PFast)
ZL_BDF_PLAIN_CARD(zlBdfElementPBush, PBush)
ZL_BDF_PLAIN_CARD(zlBdfElementTria3, Tria3)
ZL_BDF_PLAIN_CARD(zlBdfElementQuad4, Quad4)
ZL_BDF_PLAIN_CARD(zlBdfElementTria6, Tria6)
ZL_BDF_PLAIN_CARD(zlBdfElementQuad8, Quad8)
ZL_BDF_PLAIN_CARD(zlBdfElementRod, Rod)
ZL_BDF_PLAIN_CARD(zlBdfElementBar, Bar)
ZL_BDF_PLAIN_CARD(zlBdfElementBeam, Beam)
ZL_BDF_PLAIN_CARD(zlBdfElementBush, Bush)
ZL_BDF_PLAIN_CARD(zlBdfElementTetra, Tetra)
ZL_BDF_PLAIN_CARD(zlBdfElementPenta, Penta)
ZL_BDF_PLAIN_CARD(zlBdfElementHexa, Hexa)
ZL_BDF_PLAIN_CARD(zlBdfElementMat1, Mat1)
ZL_BDF_PLAIN_CARD(zlBdfElementMat2, Mat2)
ZL_BDF_PLAIN_CARD(zlBdfElementMat8, Mat8)
ZL_BDF_PLAIN_CARD(zlBdfElementMat9, Mat9)
ZL_BDF_PLAIN_CARD(zlBdfElementCord1C, Cord1C)
ZL_BDF_PLAIN_CARD(zlBdfElementCord1R, Cord1R)
ZL_BDF_PLAIN_CARD(zlBdfElementCord1S, Cord1S)
ZL_BDF_PLAIN_CARD(zlBdfElementCord2C, Cord2C)
ZL_BDF_PLAIN_CARD(zlBdfElementCord2R, Cord2R)
ZL_BDF_PLAIN_CARD(zlBdfElementCord2S, Cord2S)

#undef ZL_BDF_PLAIN_CARD

// PSHELL: its second ids are the four material references MID1..MID4.
class zlBdfElementPShell : public zlBdfElementAbstract
{
  public:
    explicit zlBdfElementPShell(int recordRoom = 0) : zlBdfElementAbstract(zlBdfCardType::PShell, recordRoom)
    {
    }
    void renumberSecondId(const zlBdfIdTable& table) override;
};

// CFAST: its connected ids IDA and IDB are patch ids (shell properties or shell elements).
class zlBdfElementFast : public zlBdfElementAbstract
{
  public:
    explicit zlBdfElementFast(int recordRoom = 0) : zlBdfElementAbstract(zlBdfCardType::Fast, recordRoom) {}
    void renumberPatchIds(const zlBdfIdTable& table);
};

// SPC: G1 and G2 by the rules of their components C1 and C2.
class zlBdfElementSpc : public zlBdfElementAbstract
{
  public:
    explicit zlBdfElementSpc(int recordRoom = 0) : zlBdfElementAbstract(zlBdfCardType::Spc, recordRoom) {}
    void renumberGridList(const zlBdfIdTable& grids, const zlBdfIdTable& points) override;
};
