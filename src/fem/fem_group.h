// Property groups of the model: one group per property card (PSOLID, PSHELL, PROD, PBAR, PBEAM,
// PFAST, PBUSH), holding the property's material ids and section values.
#pragma once

#include "fem/bdf_card.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

class zlFemGroup
{
  public:
    virtual ~zlFemGroup();
    zlFemGroup(const zlFemGroup&) = delete;
    zlFemGroup& operator=(const zlFemGroup&) = delete;

    // The first integer value; -1 for a group without integer values.
    virtual int materialId() const;
    virtual void setMaterialId(int id);
    // Fills the group from its renumbered property card; false for a card it does not accept.
    virtual bool setFromPropertyCard(const zlBdfElementAbstract& card) = 0;
    // The binary record: the save writes the kind code first; the load reads what follows the
    // code and answers false when the record does not fit this group or ends early.
    virtual bool saveBinary(QIODevice& device) const;
    virtual bool loadBinary(QIODevice& device);
    // Appends the property card (small fields, lines ending with CR LF).
    virtual void writeCard(QByteArray& buffer) const = 0;

    int32_t kind; // 3 PSOLID, 2 PSHELL, 4 PROD, 5 PBAR, 6 PBEAM, 1 PFAST, 7 PBUSH
    QString name; // "Group" and the property id, at least two digits: Group07, Group123
    int32_t propertyId = 0;
    std::vector<int32_t> ints; // -1 each
    std::vector<float> reals;  // 0 each
    int32_t reserved[2] = {-1, -1};

  protected:
    zlFemGroup(int kind, int intCount, int realCount);
    // PID above 0, stored with the group's name.
    bool takePropertyId(const zlBdfElementAbstract& card);
    // MID (entry 1) above 0, stored as the material id.
    bool takeMaterialId(const zlBdfElementAbstract& card);
};

class zlFemGroupSolid : public zlFemGroup
{
  public:
    zlFemGroupSolid() : zlFemGroup(3, 1, 0) {}
    bool setFromPropertyCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;
    void writeCard(QByteArray& buffer) const override;
    int32_t cordm = -1;
};

// Integers MID1..MID4; reals T, 12I/T**3, TS/T, NSM, Z1, Z2.
class zlFemGroupShell : public zlFemGroup
{
  public:
    zlFemGroupShell() : zlFemGroup(2, 4, 6) {}
    bool setFromPropertyCard(const zlBdfElementAbstract& card) override;
    void writeCard(QByteArray& buffer) const override;
};

// Reals A, J, C.
class zlFemGroupRod : public zlFemGroup
{
  public:
    zlFemGroupRod() : zlFemGroup(4, 1, 3) {}
    bool setFromPropertyCard(const zlBdfElementAbstract& card) override;
    void writeCard(QByteArray& buffer) const override;
};

// Reals A, I1, I2, J, C1, C2, D1, D2, E1, E2, F1, F2, K1, K2.
class zlFemGroupBar : public zlFemGroup
{
  public:
    zlFemGroupBar() : zlFemGroup(5, 1, 14) {}
    bool setFromPropertyCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;
    void writeCard(QByteArray& buffer) const override;
    int32_t valueCount = 0;
};

// Reals 0..13 end A (A, I1, I2, I12, J, NSM, C1..F2), 14 X/XB, 15..20 the station's A, I1, I2,
// I12, J, NSM, 21..28 its C1..F2, 29 K1, 30 K2.
class zlFemGroupBeam : public zlFemGroup
{
  public:
    zlFemGroupBeam() : zlFemGroup(6, 1, 31) {}
    bool setFromPropertyCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;
    // No card is written for PBEAM.
    void writeCard(QByteArray&) const override {}
    int32_t stationKeyword = 0;
    int32_t valueCount = 0;
};

// Reals D, KT1, KT2, KT3, KR1, KR2, KR3; no material.
class zlFemGroupFast : public zlFemGroup
{
  public:
    zlFemGroupFast() : zlFemGroup(1, 0, 7) {}
    void setMaterialId(int) override {}
    bool setFromPropertyCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;
    // No card is written for PFAST.
    void writeCard(QByteArray&) const override {}
    // Answers -1, unlike the kind field.
    virtual int kindCode() const { return -1; }
    int32_t mcid = 0;
    int32_t mflag = 0;
};

// Reals K1..K6, SA, ST, EA, ET.
class zlFemGroupBush : public zlFemGroup
{
  public:
    zlFemGroupBush() : zlFemGroup(7, 1, 10) {}
    bool setFromPropertyCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;
    void writeCard(QByteArray& buffer) const override;
    int32_t valueCount = 0;
};

// The group's name for a property id.
QString zlFemGroupName(int propertyId);
// A new, empty group for a property card; null for other cards.
std::unique_ptr<zlFemGroup> zlFemCreateGroup(zlBdfCardType type);
