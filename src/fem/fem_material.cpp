// Material fills, the MAT1 completion and the label tables.
#include "fem/fem_material.h"

namespace
{

// Creates materials for the four MAT card types and fills them from their entries. The class
// chosen by zlFemCreateMaterial fixes the number of values, and the shared setFromCard copies the
// entries into them in card order. For MAT1, completeIsotropic can then derive a missing constant.
// The label tables follow the order of the values, so label k belongs to value k, and
// propertyLabels hands out pointers to these shared tables, which the caller must not delete.
const QStringList kMat1Labels = {"E  (Pa)", "G  (Pa)", "Nu     "};
const QStringList kMat2Labels = {"S11 (Pa)", "S12 (Pa)", "S13 (Pa)",         "S22 (Pa)",
                                 "S23 (Pa)", "S33 (Pa)", "Mass Density (Pa)"};
const QStringList kMat8Labels = {"E1  (Pa)", "E2  (Pa)", "Nu12    ", "G12 (Pa)", "G1Z (Pa)", "G2Z (Pa)", ""};
const QStringList kMat9Labels = {"S11 (Pa)", "S12 (Pa)", "S13 (Pa)", "S14 (Pa)", "S15 (Pa)", "S16 (Pa)",
                                 "S22 (Pa)", "S23 (Pa)", "S24 (Pa)", "S25 (Pa)", "S26 (Pa)", "S33 (Pa)",
                                 "S34 (Pa)", "S35 (Pa)", "S36 (Pa)", "S44 (Pa)", "S45 (Pa)", "S46 (Pa)",
                                 "S55 (Pa)", "S56 (Pa)", "S66 (Pa)", ""};

} // namespace

const QStringList zlFemOrthotropicLabels = {"Ex  (Pa)", "Ey  (Pa)", "Ez  (Pa)", "Gxy (Pa)", "Gyz (Pa)",
                                            "Gxz (Pa)", "NUxy    ", "NUyz    ", "NUxz    "};

zlFemMaterial::zlFemMaterial(int kind, int count) : kindCode(kind), m_values(count, 0.0f)
{
}

zlFemMaterial::~zlFemMaterial() = default;

void zlFemMaterial::setValue(int index, float value)
{
    if (index >= 0 && index < valueCount())
        m_values[index] = value;
}

bool zlFemMaterial::setFromCard(const zlBdfElementAbstract& card)
{
    // The id is tested before anything is written, so a rejected card leaves the material
    // unchanged.
    const int mid = card.intAt(0);
    if (mid <= 0)
        return false;
    materialId = mid;
    name = QStringLiteral("Material") + QString::number(mid);
    // Value i comes from entry i + 1, since entry 0 is the MID. For MAT1 that is E, G, NU and RHO
    // from entries 1 to 4.
    for (int i = 0; i < valueCount(); ++i) {
        const float v = card.realAt(i + 1);
        if (!zlBdfIsBlank(v))
            m_values[i] = v;
    }
    return true;
}

const QStringList* zlFemMaterial1::propertyLabels() const
{
    return &kMat1Labels;
}

const QStringList* zlFemMaterial2::propertyLabels() const
{
    return &kMat2Labels;
}

const QStringList* zlFemMaterial8::propertyLabels() const
{
    return &kMat8Labels;
}

const QStringList* zlFemMaterial9::propertyLabels() const
{
    return &kMat9Labels;
}

bool zlFemMaterial1::completeIsotropic()
{
    float* v = values();
    const float e = v[0], g = v[1], nu = v[2];
    // A blank entry was left at 0, so a constant of 0 or below counts as missing. G = 80 and NU =
    // 0.25 give E = 80 * 2 * 1.25 = 200.
    if (e <= 0.0f && g > 0.0f && nu > 0.0f) {
        v[0] = g * 2.0f * (1.0f + nu);
        return true;
    }
    if (g <= 0.0f && e > 0.0f && nu > 0.0f) {
        v[1] = e / ((nu + 1.0f) * 2.0f);
        return true;
    }
    if (nu <= 0.0f && e > 0.0f && g > 0.0f) {
        v[2] = e / g * 0.5f - 1.0f;
        return true;
    }
    // Nothing was derived: either all three were given, and are kept even if they do not agree
    // with each other, or at least two are missing and the answer is false.
    return e > 0.0f && g > 0.0f && nu > 0.0f;
}

std::unique_ptr<zlFemMaterial> zlFemCreateMaterial(zlBdfCardType type)
{
    switch (type) {
    case zlBdfCardType::Mat1:
        return std::make_unique<zlFemMaterial1>();
    case zlBdfCardType::Mat2:
        return std::make_unique<zlFemMaterial2>();
    case zlBdfCardType::Mat8:
        return std::make_unique<zlFemMaterial8>();
    case zlBdfCardType::Mat9:
        return std::make_unique<zlFemMaterial9>();
    default:
        return nullptr;
    }
}
