// Finite elements of the model, filled from their renumbered bulk-data cards, and the node
// record filled from a GRID card. Node ids are internal ids: node position + 1.
#pragma once

#include "fem/bdf_card.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

class zlFemElement
{
  public:
    virtual ~zlFemElement();
    zlFemElement(const zlFemElement&) = delete;
    zlFemElement& operator=(const zlFemElement&) = delete;

    // Fills the element from its card; false for a card it does not accept (the element may
    // then be partly filled). The common fill: ids above 0, distinct corner nodes, distinct
    // optional further nodes.
    virtual bool setFromCard(const zlBdfElementAbstract& card);

    // Appends the element's bulk-data card (small fields, lines ending with CR LF).
    virtual void writeCard(QByteArray& buffer) const = 0;
    // The card name, EID, PID and the nodes up to the last one given, in small or large fields.
    virtual void writeCommonFields(QByteArray& buffer, const QString& cardName) const;
    virtual void writeCommonFieldsLarge(QByteArray& buffer, const QString& cardName) const;

    // The binary record: the save writes the type code first; the load reads what follows the
    // code and answers false when the record does not fit this element or ends early.
    virtual bool saveBinary(QIODevice& device) const;
    virtual bool loadBinary(QIODevice& device);

    int cornerCount() const { return static_cast<int>(corners.size()); }
    int furtherCount() const { return static_cast<int>(further.size()); }

    int32_t typeCode;
    int32_t elementId = -1;
    int32_t propertyId = -1;
    int32_t reserved[2] = {-1, -1};
    std::vector<int32_t> corners; // 0 until filled
    std::vector<int32_t> further; // mid-side nodes; 0 means absent

  protected:
    zlFemElement(int type, int cornerCount, int furtherCount);
};

// Shells: CTRIA3, CQUAD4, CTRIA6, CQUAD8.
class zlFemElement2D : public zlFemElement
{
  public:
    bool setFromCard(const zlBdfElementAbstract& card) override;
    void writeCard(QByteArray& buffer) const override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;

    std::vector<float> thickness; // T1..Tn, 0 when not given
    int32_t mcid = -1;
    float theta = 0.0f;
    float zoffs = 0.0f;
    int32_t tflag = -1;

  protected:
    zlFemElement2D(int type, int cornerCount, int furtherCount);
};

class zlFemElementTri3 : public zlFemElement2D
{
  public:
    zlFemElementTri3() : zlFemElement2D(0, 3, 0) {}
};
class zlFemElementQuad4 : public zlFemElement2D
{
  public:
    zlFemElementQuad4() : zlFemElement2D(1, 4, 0) {}
};
class zlFemElementTri6 : public zlFemElement2D
{
  public:
    zlFemElementTri6() : zlFemElement2D(2, 3, 3) {}
};
class zlFemElementQuad8 : public zlFemElement2D
{
  public:
    zlFemElementQuad8() : zlFemElement2D(3, 4, 4) {}
};

// Solids: the common fill only.
class zlFemElement3D : public zlFemElement
{
  public:
    void writeCard(QByteArray& buffer) const override;

  protected:
    using zlFemElement::zlFemElement;
};
class zlFemElementTetra : public zlFemElement3D
{
  public:
    zlFemElementTetra() : zlFemElement3D(4, 4, 6) {}
};
class zlFemElementPenta : public zlFemElement3D
{
  public:
    zlFemElementPenta() : zlFemElement3D(5, 6, 9) {}
};
class zlFemElementHexa : public zlFemElement3D
{
  public:
    zlFemElementHexa() : zlFemElement3D(6, 8, 12) {}
};

class zlFemElementRod : public zlFemElement
{
  public:
    zlFemElementRod() : zlFemElement(7, 2, 0) {}
    void writeCard(QByteArray& buffer) const override;
};

// Line elements with an orientation: CBAR, CBEAM, CBUSH.
class zlFemElement1D : public zlFemElement
{
  public:
    bool setFromCard(const zlBdfElementAbstract& card) override;
    void writeCard(QByteArray& buffer) const override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;

    // -1 none; -10 on a CBUSH whose orientation vector is not given in full.
    int32_t g0 = -1;
    float x[3] = {0.0f, 0.0f, 0.0f};
    // CBAR: PA, PB; CBEAM: PA, PB, SA, SB; CBUSH: CID, OCID. -1 when not given.
    int32_t listLength;
    std::vector<int32_t> list;
    // CBAR and CBEAM: offsets W1A..W3B up to the last one given; CBUSH: S, S1, S2, S3.
    int32_t valueCount = 0;
    float values[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

  protected:
    zlFemElement1D(int type, int listSize);
};

class zlFemElementBar : public zlFemElement1D
{
  public:
    zlFemElementBar() : zlFemElement1D(8, 2) {}
};
class zlFemElementBeam : public zlFemElement1D
{
  public:
    zlFemElementBeam() : zlFemElement1D(9, 4) {}
    bool setFromCard(const zlBdfElementAbstract& card) override;
};
class zlFemElementBush : public zlFemElement1D
{
  public:
    zlFemElementBush() : zlFemElement1D(11, 2) {}
};

// CFAST: a fastener between two patches; its corner nodes are GA and GB.
class zlFemElementFast : public zlFemElement
{
  public:
    zlFemElementFast() : zlFemElement(10, 2, 0) {}
    bool setFromCard(const zlBdfElementAbstract& card) override;
    void writeCard(QByteArray& buffer) const override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;

    int32_t gs = -1;
    float piercing[3] = {0.0f, 0.0f, 0.0f};
    QString connection = QStringLiteral("ELEM");
    int32_t ida = -1;
    int32_t idb = -1;
};

// The card name of an element type code (0..11).
QString zlFemElementCardName(int typeCode);

// A new, empty element for an element card; null for other cards.
std::unique_ptr<zlFemElement> zlFemCreateElement(zlBdfCardType type);

// A node of the model, in the basic coordinate system.
struct zlBdfNode {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t components = 0; // bit d - 1 for component digit d
    int32_t id = 0;

    bool setFromCard(const zlBdfElementAbstract& card);
    // Sets the bit of a component digit 1..6; false for any other character.
    bool addComponent(QChar digit);
};

// A component text: empty, a single digit 0..6, or digits 1..6 only.
bool zlIsComponentString(const QString& text);
