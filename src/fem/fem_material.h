// Materials of the model (MAT1, MAT2, MAT8, MAT9) with the label tables of their values, and the
// completion of the isotropic constants of MAT1.
#pragma once

#include "fem/bdf_card.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

class zlFemMaterial
{
  public:
    // The model deletes materials through this base.
    virtual ~zlFemMaterial();
    zlFemMaterial(const zlFemMaterial&) = delete;
    zlFemMaterial& operator=(const zlFemMaterial&) = delete;

    // The labels of the values of this kind; null in the base. The MAT1 table has no label for
    // RHO (three labels for four values).
    virtual const QStringList* propertyLabels() const { return nullptr; }
    virtual float* values() { return m_values.data(); }
    const float* values() const { return m_values.data(); }
    // Stores the value when the index is within the value count.
    virtual void setValue(int index, float value);
    // MID above 0, then entries 1.. as the values (a blank one stays 0).
    virtual bool setFromCard(const zlBdfElementAbstract& card);
    // Appends the card in large fields under the given name ("MAT1*" ...), lines ending CR LF.
    virtual void writeValuesLarge(QByteArray& buffer, const QString& cardName) const;
    virtual void writeCard(QByteArray& buffer) const = 0;
    // The binary record: the save writes the kind code first; the load reads what follows the
    // code and answers false for a rejected or short record (values beyond the record's count
    // keep theirs).
    virtual bool saveBinary(QIODevice& device) const;
    virtual bool loadBinary(QIODevice& device);

    int valueCount() const { return static_cast<int>(m_values.size()); }

    int32_t kindCode;
    QString name; // "Material" and the id after the fill
    int32_t materialId = -1;

  protected:
    zlFemMaterial(int kind, int count);

  private:
    std::vector<float> m_values;
};

// E, G, NU, RHO.
class zlFemMaterial1 : public zlFemMaterial
{
  public:
    zlFemMaterial1() : zlFemMaterial(1, 4) {}
    const QStringList* propertyLabels() const override;
    void writeCard(QByteArray& buffer) const override;
    // Derives the one missing constant of E, G, NU from the other two (single precision);
    // true when all three are then above 0.
    bool completeIsotropic();
};

// G11, G12, G13, G22, G23, G33, RHO.
class zlFemMaterial2 : public zlFemMaterial
{
  public:
    zlFemMaterial2() : zlFemMaterial(2, 7) {}
    const QStringList* propertyLabels() const override;
    void writeCard(QByteArray& buffer) const override;
};

// E1, E2, NU12, G12, G1Z, G2Z, RHO.
class zlFemMaterial8 : public zlFemMaterial
{
  public:
    zlFemMaterial8() : zlFemMaterial(8, 7) {}
    const QStringList* propertyLabels() const override;
    void writeCard(QByteArray& buffer) const override;
};

// G11..G66 (the 21 entries of the upper triangle, row by row), RHO.
class zlFemMaterial9 : public zlFemMaterial
{
  public:
    zlFemMaterial9() : zlFemMaterial(9, 22) {}
    const QStringList* propertyLabels() const override;
    void writeCard(QByteArray& buffer) const override;
};

// The labels of orthotropic engineering constants; no material kind answers them.
extern const QStringList zlFemOrthotropicLabels;

// A new, empty material for a MAT card; null for other cards.
std::unique_ptr<zlFemMaterial> zlFemCreateMaterial(zlBdfCardType type);
