// Connectors of the model: the rigid elements RBE1, RBE2, RBE3 and the multipoint constraint MPC,
// filled from their list cards. Grid ids are the GRID ids as read (these cards are not renumbered).
#pragma once

#include "fem/bdf_card.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

// A grid and its degrees of freedom; the component text "123" is held as 123.
struct zlFemGridComponent {
    int32_t grid = -1;
    int32_t component = 123456;
};

class QIODevice;

class zlFemConnector
{
  public:
    enum Kind { KindRBE1 = 0, KindRBE2 = 1, KindRBE3 = 2, KindMPC = 3 };

    virtual ~zlFemConnector();
    zlFemConnector(const zlFemConnector&) = delete;
    zlFemConnector& operator=(const zlFemConnector&) = delete;

    // Fills the connector from its parsed card; false for a card it does not accept.
    virtual bool setFromCard(const zlBdfElementAbstract& card) = 0;
    // The binary record: the save writes the kind code first; the load reads what follows the
    // code, appending to the vectors, and answers false for a rejected or short record.
    virtual bool saveBinary(QIODevice& device) const = 0;
    virtual bool loadBinary(QIODevice& device) = 0;
    // Appends the card (small fields, lines ending with CR LF); always true.
    virtual bool writeCard(QByteArray& buffer) const = 0;

    int32_t kindCode;
    int32_t id = -1; // EID of a rigid element, SID of an MPC

  protected:
    explicit zlFemConnector(int kind) : kindCode(kind) {}
};

class zlFemConnectorRBE1 : public zlFemConnector
{
  public:
    zlFemConnectorRBE1() : zlFemConnector(KindRBE1) {}
    bool setFromCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;
    bool writeCard(QByteArray& buffer) const override;

    std::vector<zlFemGridComponent> independent; // GN, CN
    std::vector<zlFemGridComponent> dependent;   // GM, CM
};

class zlFemConnectorRBE2 : public zlFemConnector
{
  public:
    zlFemConnectorRBE2() : zlFemConnector(KindRBE2) {}
    bool setFromCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;
    bool writeCard(QByteArray& buffer) const override;

    zlFemGridComponent independent; // GN, CM
    std::vector<int32_t> dependentGrids;
};

struct zlFemWeightGroup {
    float weight = 1.0f;
    int32_t component = -1;
    std::vector<int32_t> grids;
};

class zlFemConnectorRBE3 : public zlFemConnector
{
  public:
    zlFemConnectorRBE3() : zlFemConnector(KindRBE3) {}
    bool setFromCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;
    bool writeCard(QByteArray& buffer) const override;

    zlFemGridComponent reference; // REFGRID, REFC
    std::vector<zlFemWeightGroup> weightGroups;
    std::vector<zlFemGridComponent> dependent; // GM, CM
};

class zlFemConnectorMPC : public zlFemConnector
{
  public:
    zlFemConnectorMPC() : zlFemConnector(KindMPC) {}
    bool setFromCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;
    bool writeCard(QByteArray& buffer) const override;

    std::vector<zlFemGridComponent> terms; // G, C
    std::vector<float> coefficients;       // A, one per term
};

// A new, empty connector for an RBE1, RBE2, RBE3 or MPC card; null for other cards.
std::unique_ptr<zlFemConnector> zlFemCreateConnector(zlBdfCardType type);
