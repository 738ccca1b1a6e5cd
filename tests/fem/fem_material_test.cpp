// Materials of the finite-element model: filling, completion and labels.
#include "card_builder.h"
#include "fem/fem_material.h"
#include "qt_print.h"

#include <gtest/gtest.h>

// Checks how material cards become objects with an indexed array of float values. The first test
// parses text cards with setFromCard, then lets completeIsotropic derive the missing one of E, G
// and Nu, so filling must come before completion. It also covers blank, surplus and out-of-range
// values. The second creates materials by card type and compares their kind code, value count and
// label texts.
TEST(FemMaterial, FillAndMat1Completion)
{
    // Expected values in float; the non-trivial ones come from material_reference.py.
    struct Case {
        QStringList card;
        bool completes;
        float e, g, nu;
    };
    // The rows follow E = 2 G (1 + Nu): 2 * 80000 * 1.25 gives 200000, and 210000 / 2.6 gives
    // 80769.23. A negative Nu counts as missing, so -0.1 is replaced by 210000 / 162000 - 1 =
    // 0.296296. With fewer than two usable values completion returns false and leaves the values
    // as read.
    const Case cases[] = {
        {{"MAT1", "3", "", "80000.", "0.25"}, true, 200000.0f, 80000.0f, 0.25f},
        {{"MAT1", "3", "200000.", "", "0.25"}, true, 200000.0f, 80000.0f, 0.25f},
        {{"MAT1", "3", "200000.", "80000."}, true, 200000.0f, 80000.0f, 0.25f},
        {{"MAT1", "3", "", "77000.", "0.3"}, true, 200200.0f, 77000.0f, 0.3f},
        {{"MAT1", "3", "210000.", "", "0.3"}, true, 210000.0f, 80769.234375f, 0.3f},
        {{"MAT1", "3", "210000.", "81000."}, true, 210000.0f, 81000.0f, 0.29629623889923096f},
        {{"MAT1", "3", "210000.", "81000.", "-0.1"}, true, 210000.0f, 81000.0f, 0.29629623889923096f},
        {{"MAT1", "3", "210000.", "81000.", "0.4"}, true, 210000.0f, 81000.0f, 0.4f}, // all given: kept
        {{"MAT1", "3", "", "", "0.3"}, false, 0.0f, 0.0f, 0.3f},
        {{"MAT1", "3"}, false, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.join(',').toStdString());
        zlFemMaterial1 mat;
        ASSERT_TRUE(mat.setFromCard(*zlTestCard(c.card)));
        EXPECT_EQ(mat.completeIsotropic(), c.completes);
        EXPECT_EQ(mat.values()[0], c.e);
        EXPECT_EQ(mat.values()[1], c.g);
        EXPECT_EQ(mat.values()[2], c.nu);
    }

    zlFemMaterial1 rho;
    // The text 7.8-9 is the bulk data short form of 7.8e-9. The fifth number has no place among
    // the four values.
    ASSERT_TRUE(rho.setFromCard(*zlTestCard({"MAT1", "12", "1.", "2.", "3.", "7.8-9", "1.2-5"})));
    EXPECT_EQ(rho.name, QString("Material12"));
    EXPECT_EQ(rho.materialId, 12);
    EXPECT_EQ(rho.values()[3], 7.8e-9f);
    EXPECT_EQ(rho.valueCount(), 4);
    // Indices 4 and -1 lie just outside the range 0 to 3; these writes must leave the density at
    // index 3 as read.
    rho.setValue(4, 99.0f);
    rho.setValue(-1, 99.0f);
    rho.setValue(1, 5.0f);
    EXPECT_EQ(rho.values()[1], 5.0f);
    EXPECT_EQ(rho.values()[3], 7.8e-9f);

    zlFemMaterial2 mat2;
    // The blank third field reads as zero and still holds its place, so 7 lands at index 6.
    ASSERT_TRUE(mat2.setFromCard(*zlTestCard({"MAT2", "3", "1.", "2.", "", "4.", "5.", "6.", "7."})));
    EXPECT_EQ(mat2.name, QString("Material3"));
    EXPECT_EQ(mat2.values()[2], 0.0f);
    EXPECT_EQ(mat2.values()[6], 7.0f);
    EXPECT_FALSE(zlFemMaterial2().setFromCard(*zlTestCard({"MAT2", "0", "1."})));

    zlFemMaterial9 mat9;
    QStringList texts = {"MAT9", "4"};
    // Each number equals its field position, so value n must land at index n - 1; the numbers 23
    // to 30 are surplus.
    for (int i = 1; i <= 30; ++i)
        texts << QString::number(i) + ".";
    ASSERT_TRUE(mat9.setFromCard(*zlTestCard(texts)));
    EXPECT_EQ(mat9.valueCount(), 22);
    EXPECT_EQ(mat9.values()[20], 21.0f); // G66
    EXPECT_EQ(mat9.values()[21], 22.0f); // RHO
}

TEST(FemMaterial, KindsAndLabels)
{
    struct Case {
        zlBdfCardType card;
        int kind;
        int values;
        QStringList labels;
    };
    // Labels need not match the value count: MAT1 has three for four values, and MAT8 and MAT9 end
    // with an empty one.
    const Case cases[] = {
        {zlBdfCardType::Mat1, 1, 4, {"E  (Pa)", "G  (Pa)", "Nu     "}},
        {zlBdfCardType::Mat2,
         2,
         7,
         {"S11 (Pa)", "S12 (Pa)", "S13 (Pa)", "S22 (Pa)", "S23 (Pa)", "S33 (Pa)", "Mass Density (Pa)"}},
        {zlBdfCardType::Mat8,
         8,
         7,
         {"E1  (Pa)", "E2  (Pa)", "Nu12    ", "G12 (Pa)", "G1Z (Pa)", "G2Z (Pa)", ""}},
        {zlBdfCardType::Mat9, 9, 22, {"S11 (Pa)", "S12 (Pa)", "S13 (Pa)", "S14 (Pa)", "S15 (Pa)", "S16 (Pa)",
                                      "S22 (Pa)", "S23 (Pa)", "S24 (Pa)", "S25 (Pa)", "S26 (Pa)", "S33 (Pa)",
                                      "S34 (Pa)", "S35 (Pa)", "S36 (Pa)", "S44 (Pa)", "S45 (Pa)", "S46 (Pa)",
                                      "S55 (Pa)", "S56 (Pa)", "S66 (Pa)", ""}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<zlFemMaterial> mat = zlFemCreateMaterial(c.card);
        ASSERT_TRUE(mat);
        EXPECT_EQ(mat->kindCode, c.kind);
        EXPECT_EQ(mat->valueCount(), c.values);
        ASSERT_TRUE(mat->propertyLabels());
        // Byte for byte, blanks included.
        EXPECT_EQ(mat->propertyLabels()->join('|').toLatin1(), c.labels.join('|').toLatin1());
    }
    EXPECT_EQ(zlFemOrthotropicLabels.join('|'),
              QString("Ex  (Pa)|Ey  (Pa)|Ez  (Pa)|Gxy (Pa)|Gyz (Pa)|Gxz (Pa)|NUxy    |NUyz    |NUxz    "));
    // A card type that is no material yields a null pointer.
    EXPECT_FALSE(zlFemCreateMaterial(zlBdfCardType::Grid));
}
