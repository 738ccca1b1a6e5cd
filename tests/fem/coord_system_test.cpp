// Coordinate systems of bulk data: accepted and rejected cards and the transform to basic.
#include "card_builder.h"
#include "fem/coord_system.h"
#include "qt_print.h"

#include <gtest/gtest.h>

TEST(CoordSystem, Cord1AcceptReject)
{
    struct Case {
        QStringList card;
        bool accepted;
        int second;
        int grids[6];
    };
    const Case cases[] = {
        {{"CORD1R", "5", "1", "2", "3"}, true, -1, {1, 2, 3, -1, -1, -1}},
        {{"CORD1R", "5", "1", "2", "1"}, false, 0, {}},
        {{"CORD1C", "5", "1", "2", "3", "6", "7", "8", "9"}, true, 6, {1, 2, 3, 7, 8, 9}},
        {{"CORD1S", "5", "1", "2", "3", "", "", "8"}, false, 0, {}}, // G2B without CIDB
        {{"CORD1R", "5", "1", "2", "3", "6", "7", "7", "9"}, false, 0, {}},
        {{"CORD1R", "5", "1", "2", "3", "6", "7", "8"}, false, 0, {}},
        {{"CORD1R", "5", "1", "2", "3", "0", "7", "8", "9"}, false, 0, {}},
        {{"CORD1R", "5", "1", "0", "3"}, false, 0, {}},
        {{"CORD1R", "0", "1", "2", "3"}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.join(',').toStdString());
        auto card = zlTestCard(c.card);
        std::unique_ptr<zlCoordSystem> system = zlCreateCoordSystem(card->type());
        ASSERT_EQ(system->setFromCard(*card), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(system->systemId, 5);
        EXPECT_EQ(system->name, c.card.at(0) + "5");
        EXPECT_EQ(system->secondId, c.second);
        EXPECT_EQ(system->gridCount, 6);
        ASSERT_TRUE(system->gridPoints());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(system->gridPoints()[i], c.grids[i]);
        EXPECT_EQ(system->pointAt(1), system->gridPoints() + 3);
        EXPECT_FALSE(system->pointAt(2));
        EXPECT_FALSE(system->definingPoints());
    }
}

TEST(CoordSystem, Cord2AcceptReject)
{
    struct Case {
        QStringList card;
        bool accepted;
    };
    const Case cases[] = {
        {{"CORD2R", "12", "", "1.", "0.", "0.", "1.", "0.", "1.", "2.", "0.", "0."}, true},
        {{"CORD2R", "12", "0", "1.", "0.", "0.", "1.", "0.", "1.", "2.", "0."}, true},        // C3 blank
        {{"CORD2R", "12", "3", "1.", "0.", "0.", "1.", "0.", "1.", "2.", "0.", "0."}, false}, // RID 3
        {{"CORD2C", "12", "", "1.", "0.", "0.", "1.", "0.", "1.", "1.", "0.", "0."}, false},  // C = A
        {{"CORD2S", "12", "", "1.", "0.", "0.", "1.", "0.", "0.", "2.", "0.", "0."}, false},  // B = A
        {{"CORD2R", "0", "", "1."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.join(',').toStdString());
        auto card = zlTestCard(c.card);
        std::unique_ptr<zlCoordSystem> system = zlCreateCoordSystem(card->type());
        EXPECT_EQ(system->setFromCard(*card), c.accepted);
    }

    zlCoordSystem2 blankB3(5);
    ASSERT_TRUE(blankB3.setFromCard(*zlTestCard({"CORD2R", "12", "", "1.", "2.", "3.", "1.", "2."})));
    EXPECT_EQ(blankB3.name, QString("CORD2R12"));
    EXPECT_EQ(blankB3.secondId, 0);
    EXPECT_EQ(blankB3.gridCount, 0);
    const float expected[9] = {1, 2, 3, 1, 2, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(blankB3.definingPoints()[i], expected[i]);
    EXPECT_FALSE(blankB3.gridPoints());

    const int kinds[] = {1, 2, 3, 4, 5, 6};
    const zlBdfCardType types[] = {zlBdfCardType::Cord1C, zlBdfCardType::Cord1R, zlBdfCardType::Cord1S,
                                   zlBdfCardType::Cord2C, zlBdfCardType::Cord2R, zlBdfCardType::Cord2S};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(zlCreateCoordSystem(types[i])->kindCode, kinds[i]);
}

// Local points carried into the basic system, against points worked out by hand from the axes
// that A, B and C define (third axis along B - A, first axis towards C in the plane of both).
TEST(CoordSystem, ToBasic)
{
    struct Case {
        const char* card;
        float a[3], b[3], c[3];
        float local[3];
        float basic[3];
    };
    const Case cases[] = {
        // Axes of the basic system, origin (1, 0, 0).
        {"CORD2R", {1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {1.5f, -2, 3}, {2.5f, -2, 3}},
        // Third axis along basic x, first axis along basic y, so the second is basic z.
        {"CORD2R", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {3, 1, 2}},
        // C off the first axis: only its direction within the plane counts.
        {"CORD2R", {0, 0, 0}, {0, 0, 2}, {1, 0, 5}, {1, 2, 3}, {1, 2, 3}},
        // Cylindrical: radius 2 at 90 degrees, height 5.
        {"CORD2C", {1, 2, 3}, {1, 2, 4}, {2, 2, 3}, {2, 90, 5}, {1, 4, 8}},
        {"CORD2C", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 180, -1}, {-2, 0, -1}},
        {"CORD2C", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {4, 30, 0}, {0, 3.4641016f, 2}},
        // Spherical: radius, polar angle from the third axis, azimuth from the first.
        {"CORD2S", {1, 1, 1}, {1, 1, 2}, {2, 1, 1}, {2, 90, 0}, {3, 1, 1}},
        {"CORD2S", {1, 1, 1}, {1, 1, 2}, {2, 1, 1}, {2, 90, 90}, {1, 3, 1}},
        {"CORD2S", {1, 1, 1}, {1, 1, 2}, {2, 1, 1}, {2, 0, 45}, {1, 1, 3}},
        {"CORD2S", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 60, 0}, {1.7320508f, 0, 1}},
    };
    for (const Case& c : cases) {
        QStringList texts = {c.card, "9", ""};
        for (const float* p : {c.a, c.b, c.c})
            for (int i = 0; i < 3; ++i)
                texts << QString::number(p[i], 'g', 9);
        SCOPED_TRACE(texts.join(',').toStdString());
        auto card = zlTestCard(texts);
        std::unique_ptr<zlCoordSystem> system = zlCreateCoordSystem(card->type());
        ASSERT_TRUE(system->setFromCard(*card));
        const zlV3d basic =
            static_cast<zlCoordSystem2&>(*system).toBasic(zlV3d(c.local[0], c.local[1], c.local[2]));
        EXPECT_NEAR(basic.x, c.basic[0], 1e-5);
        EXPECT_NEAR(basic.y, c.basic[1], 1e-5);
        EXPECT_NEAR(basic.z, c.basic[2], 1e-5);
    }
    // The CORD1 forms use the same conversion on their grids' positions.
    EXPECT_EQ(zlCoordFormOfKind(1), zlCoordForm::Cylindrical);
    EXPECT_EQ(zlCoordFormOfKind(2), zlCoordForm::Rectangular);
    EXPECT_EQ(zlCoordFormOfKind(3), zlCoordForm::Spherical);
    EXPECT_EQ(zlCoordFormOfKind(5), zlCoordForm::Rectangular);
}
