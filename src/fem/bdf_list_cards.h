// Cards with variable-length lists: the rigid elements RBE1, RBE2, RBE3, the single-point
// constraint list SPC1 and the multipoint constraint MPC. Their parsers lay the field list out
// line by line, so that the card can be written back as text.
#pragma once

#include "fem/bdf_card.h"

#include <memory>
#include <vector>

// A card whose parser lays out its field list: the fields it appends after the layout's.
class zlBdfListCard : public zlBdfElementAbstract
{
  protected:
    explicit zlBdfListCard(zlBdfCardType type) : zlBdfElementAbstract(type) {}
    std::vector<zlBdfField*>* appendedFields() override { return &m_appended; }

  private:
    std::vector<zlBdfField*> m_appended;
};

// RBE1: up to six independent grid/component pairs, then "UM" and dependent pairs, then ALPHA.
class zlBdfElementRBE1 : public zlBdfListCard
{
  public:
    zlBdfElementRBE1();
    bool parseFields(const QStringList& texts) override;
    void renumberNodes(const zlBdfIdTable& grids) override;

    zlBdfFieldInt gn[6];
    zlBdfFieldString cn[6];
    zlBdfFieldString filler;
    zlBdfFieldString um;
    std::vector<zlBdfFieldInt> gm;
    std::vector<zlBdfFieldString> cm;
    zlBdfFieldFloat alpha;
};

// RBE2: EID, GN, CM, the dependent grids and an optional ALPHA.
class zlBdfElementRBE2 : public zlBdfListCard
{
  public:
    zlBdfElementRBE2();
    bool parseFields(const QStringList& texts) override;
    void renumberNodes(const zlBdfIdTable& grids) override;

    std::vector<zlBdfFieldInt> gm;
    zlBdfFieldFloat alpha;
};

// One weight group of an RBE3: a weight, a component text and its grids.
struct zlBdfRbe3WeightGroup {
    zlBdfFieldFloat wt;
    zlBdfFieldString c;
    std::vector<zlBdfFieldInt> grids;
};

// RBE3: the reference grid and component, weight groups, an optional "UM" part and "ALPHA".
// Entry 1 (the unused field after EID) doubles as the filler of the layout.
class zlBdfElementRBE3 : public zlBdfListCard
{
  public:
    zlBdfElementRBE3();
    bool parseFields(const QStringList& texts) override;
    void renumberNodes(const zlBdfIdTable& grids) override;

    zlBdfFieldFloat alpha;
    zlBdfFieldString um;
    zlBdfFieldString alphaKeyword;
    std::vector<std::unique_ptr<zlBdfRbe3WeightGroup>> groups;
    std::vector<zlBdfFieldInt> gm;
    std::vector<zlBdfFieldString> cm;
};

// SPC1: SID, C and a list of grids or a range "first THRU last".
class zlBdfElementSpc1 : public zlBdfListCard
{
  public:
    zlBdfElementSpc1();
    bool parseFields(const QStringList& texts) override;
    void renumberGridList(const zlBdfIdTable& grids, const zlBdfIdTable& points) override;
    bool isRange() const { return thru.text == QLatin1String("THRU"); }

    zlBdfFieldString thru;
    std::vector<zlBdfFieldInt> grids;
};

// MPC: SID and (G, C, A) triples.
class zlBdfElementMpc : public zlBdfListCard
{
  public:
    zlBdfElementMpc();
    bool parseFields(const QStringList& texts) override;
    void renumberGridList(const zlBdfIdTable& grids, const zlBdfIdTable& points) override;

    std::vector<zlBdfFieldInt> g;
    std::vector<zlBdfFieldString> c;
    std::vector<zlBdfFieldFloat> a;
};
