// The clamp, hole and probe edit dialogs driven through their widgets: forces along the normal or
// in 3D, moves of a term onto a point of its nets, sizes and names of holes, and sets.
#include "fixture_dialog_fixture.h"

#include "dialogs/clamp_dialog.h"
#include "dialogs/hole_dialog.h"
#include "dialogs/probe_dialog.h"

#include "expect_xyz.h"

#include <gtest/gtest.h>

// Drives the clamp, hole and probe edit dialogs by typing, toggling and pressing their widgets,
// then compares the result code, the edited term and the changed-field mask with expected values.
// The tables pair an action with its outcome, and each row builds a fresh term and dialog, so rows
// don't influence one another. Positions come from the holes of the fixture's s, which gives every
// test points known to lie on net nodes. Dialogs get raw pointers to terms, so a term is declared
// before its dialog and outlives it.
class ClampHoleProbeDialogs : public zlFixtureDialogTest
{
  protected:
    // Start positions of hole h, both of them on the net nodes of its parts.
    QVector<zlV3d> holeStarts(int h) const { return s->hole(h)->startPositions; }

    // A clamp on the parts of hole 0 at its positions, normal (0, 0.6, 0.8), forces (1, 2, 3)
    // and (4, 5, 6).
    std::unique_ptr<zlClampTerm> clamp()
    {
        // The normal has length 1 (0.36 + 0.64), so a typed normal force of 10 becomes exactly 10
        // times the normal. Both forces also have a part across the normal, which shows whether an
        // update keeps the full vector or only the normal part.
        auto c = std::make_unique<zlClampTerm>();
        c->name = "C1";
        c->partIndices = {0, 1};
        c->startPositions = holeStarts(0);
        c->endPositions = holeStarts(0);
        c->normal = zlV3d(0.0f, 0.6f, 0.8f);
        c->forces = {zlV3d(1.0f, 2.0f, 3.0f), zlV3d(4.0f, 5.0f, 6.0f)};
        return c;
    }

    static void typePoint(QLineEdit* x, QLineEdit* y, QLineEdit* z, const zlV3d& p)
    {
        // Text is produced by zlFieldNumber, so the point is typed as a formatted number and not
        // as a raw float.
        zlType(x, zlFieldNumber(p.x));
        zlType(y, zlFieldNumber(p.y));
        zlType(z, zlFieldNumber(p.z));
    }

    static QVector<zlV3d> shifted(QVector<zlV3d> points, const zlV3d& d)
    {
        // The list is taken by value, so the caller's points stay as they were and can still serve
        // as the unmoved expectation.
        for (zlV3d& p : points)
            p += d;
        return points;
    }
};

TEST_F(ClampHoleProbeDialogs, FormsOfTheThreeDialogs)
{
    // One term of each kind is enough here, since only captions, sizes, default buttons and
    // enabled states are read and no dialog is run.
    auto c = clamp();
    zlWinDialogClampUpdate cd(c.get());
    EXPECT_EQ(cd.windowTitle(), QString("Edit Clamp"));
    EXPECT_EQ(cd.size(), QSize(613, 321));
    EXPECT_EQ(cd.m_checkPos->text(), QString("Position (x,y,z),mm regard to"));
    EXPECT_EQ(cd.label_3->text(), QString("Applied to"));
    // The default button is the one Enter triggers in a QDialog. For the clamp it is OK, for the
    // hole and the probe it is Update.
    EXPECT_TRUE(cd.m_buttonOK->isDefault());
    EXPECT_FALSE(cd.m_dirX->isEnabled());
    auto h = zlCloneAs<zlHoleTerm>(s->hole(0));
    zlWinDialogHoleUpdate hd(h.get());
    EXPECT_EQ(hd.windowTitle(), QString("Edit Hole"));
    EXPECT_EQ(hd.size(), QSize(613, 346));
    EXPECT_EQ(hd.label->text(), QString("D, mm"));
    EXPECT_TRUE(hd.m_buttonUpdate->isDefault());
    EXPECT_EQ(hd.m_buttonClear->text(), QString("Clear"));
    zlProbeTerm p;
    zlWinDialogProbeUpdate pd(&p);
    EXPECT_EQ(pd.windowTitle(), QString("Edit Probe"));
    EXPECT_EQ(pd.size(), QSize(613, 245));
    EXPECT_TRUE(pd.m_buttonUpdate->isDefault());
    // The casts give the braced list a single element type; three different dialog pointer types
    // would not deduce one.
    for (QDialog* d : {static_cast<QDialog*>(&cd), static_cast<QDialog*>(&hd), static_cast<QDialog*>(&pd)})
        EXPECT_TRUE(d->windowFlags() & Qt::WindowContextHelpButtonHint);
}

// (inputs, 3D flag, button) on one clamp -> (result, fields of the edited copy).
TEST_F(ClampHoleProbeDialogs, OneClampTable)
{
    const QVector<zlV3d> starts = holeStarts(0);
    // The offset between the first nodes of holes 0 and 1. Typing that node of hole 1 as the
    // position must carry every start and end point of the clamp by this same offset.
    const zlV3d toHole1 = holeStarts(1).at(0) - starts.at(0);
    const zlV3d target = holeStarts(1).at(0);
    // act does the input and may check fields while the dialog is open; the members after it are
    // the expected result code and the state of the clamp once the dialog has closed.
    struct Row {
        const char* what;
        bool threeD;
        // A std::function and not a plain function pointer, because the last row's lambda captures
        // the target point.
        std::function<void(zlWinDialogClampUpdate&)> act;
        int result;
        QString name;
        QVector<zlV3d> forces;
        int forcePartIndex;
        int fieldMask;
        QVector<zlV3d> startPositions;
    };
    const std::vector<Row> rows{
        {"normal force, update, close",
         false,
         [](zlWinDialogClampUpdate& d) {
             // The force shown belongs to part 0 and is its component along the normal: 0.6 * 2 +
             // 0.8 * 3 = 3.6.
             EXPECT_EQ(d.m_forceNormal->text(), QString("3.6"));
             EXPECT_FALSE(d.m_force_X->isEnabled());
             zlType(d.m_forceNormal, "10");
             // Update writes the force without closing the dialog: 10 * (0, 0.6, 0.8) = (0, 6, 8),
             // so the Y field turns to 6. The Escape that follows yields the closed result but
             // doesn't take the written force back.
             zlPress(d.m_buttonUpdate);
             EXPECT_EQ(d.m_force_Y->text(), QString("6"));
             zlEscape(d);
         },
         zlFixtureDialogClosed,
         "C1",
         {zlV3d(0.0f, 6.0f, 8.0f), zlV3d(4.0f, 5.0f, 6.0f)},
         0,
         0,
         starts},
        {"3D force on the second part",
         true,
         [](zlWinDialogClampUpdate& d) {
             // With the 3D flag the roles swap: the three components can be edited and the normal
             // force is only displayed.
             EXPECT_FALSE(d.m_forceNormal->isEnabled());
             d.m_comboForce->setCurrentIndex(1);
             EXPECT_EQ(d.m_force_Z->text(), QString("6"));
             // Selecting the second part loads its force (4, 5, 6), whose normal component is 0.6
             // * 5 + 0.8 * 6 = 7.8.
             EXPECT_EQ(d.m_forceNormal->text(), QString("7.8"));
             typePoint(d.m_force_X, d.m_force_Y, d.m_force_Z, zlV3d(3.0f, 4.0f, 0.0f));
             zlPress(d.m_buttonOK);
             // After OK the field is expected to hold the length of (3, 4, 0), which is 5. The
             // component along the normal would be 0.6 * 4 = 2.4.
             EXPECT_EQ(d.m_forceNormal->text(), QString("5"));
         },
         zlFixtureDialogApply,
         "C1",
         {zlV3d(1.0f, 2.0f, 3.0f), zlV3d(3.0f, 4.0f, 0.0f)},
         1,
         0,
         starts},
        {"boxes toggled, remove",
         false,
         [](zlWinDialogClampUpdate& d) {
             // The three boxes set bits 0x200, 0x400 and 0x20 in the clamp's own fieldMask, and
             // they stay set although the dialog ends with Remove. Remove writes no force, so both
             // vectors keep their parts across the normal.
             zlToggle(d.m_checkNormalForce);
             zlToggle(d.m_checkForce3D);
             zlToggle(d.m_checkDir);
             zlPress(d.m_buttonRemove);
         },
         zlFixtureDialogRemove,
         "C1",
         {zlV3d(1.0f, 2.0f, 3.0f), zlV3d(4.0f, 5.0f, 6.0f)},
         0,
         0x200 | 0x400 | 0x20,
         starts},
        {"point off every net: name applied, no move",
         false,
         [](zlWinDialogClampUpdate& d) {
             // The name box accounts for bit 0x40. OK also rewrites the untouched force from the
             // normal field: 3.6 * (0, 0.6, 0.8) = (0, 2.16, 2.88), so the part of (1, 2, 3)
             // across the normal is dropped.
             zlType(d.m_name, "C9");
             zlToggle(d.m_checkName);
             typePoint(d.m_posX, d.m_posY, d.m_posZ, zlV3d(1e5f, 1e5f, 1e5f));
             zlPress(d.m_buttonOK);
         },
         zlFixtureDialogApply,
         "C9",
         {zlV3d(0.0f, 2.16f, 2.88f), zlV3d(4.0f, 5.0f, 6.0f)},
         0,
         0x40,
         starts},
        {"moved onto the next hole's node",
         false,
         [target](zlWinDialogClampUpdate& d) {
             // The typed point is the first node of hole 1, so the move is accepted. The force is
             // again reduced to its normal part, as any OK outside 3D does with the field left at
             // 3.6.
             typePoint(d.m_posX, d.m_posY, d.m_posZ, target);
             zlPress(d.m_buttonOK);
         },
         zlFixtureDialogApply,
         "C1",
         {zlV3d(0.0f, 2.16f, 2.88f), zlV3d(4.0f, 5.0f, 6.0f)},
         0,
         0,
         shifted(starts, toHole1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Set before the dialog is built, since the rows check which force fields are enabled as
        // soon as they start.
        s->problem3D = row.threeD;
        auto c = clamp();
        // An index no part can have, so the later check tells whether the dialog wrote the field:
        // Remove leaves -5, an update replaces it with the selected part.
        c->forcePartIndex = -5;
        zlWinDialogClampUpdate d(c.get());
        // The action receives a plain QDialog, and the downcast is valid because d is the very
        // dialog passed in.
        EXPECT_EQ(run(d, [&row](QDialog& w) { row.act(static_cast<zlWinDialogClampUpdate&>(w)); }),
                  row.result);
        EXPECT_EQ(c->name, row.name);
        // Fatal on purpose, since the loop below reads entries 0 and 1.
        ASSERT_EQ(c->forces.size(), 2);
        for (int i = 0; i < 2; ++i)
            zlExpectNearXyz(c->forces.at(i), row.forces.at(i), 1e-6);
        EXPECT_EQ(c->forcePartIndex, row.result == zlFixtureDialogRemove ? -5 : row.forcePartIndex);
        EXPECT_EQ(c->fieldMask, row.fieldMask);
        EXPECT_EQ(c->startPositions, row.startPositions);
        EXPECT_EQ(c->endPositions, row.startPositions);
        // With a single clamp the edits go straight into the clamp, and the changed-field mask
        // stays 0 even when name, force or position was altered. The mask matters for sets.
        EXPECT_EQ(d.getFieldMaskChanged(), 0);
    }
    s->problem3D = false;
}

// A clamp made without forces gets a zero force for every part before entry j is written.
TEST_F(ClampHoleProbeDialogs, NewClampWithoutForces)
{
    auto c = clamp();
    c->name = "ClampNew";
    c->forces.clear();
    zlWinDialogClampUpdate d(c.get());
    // A missing force shows as empty text, not as 0.
    EXPECT_TRUE(d.m_forceNormal->text().isEmpty());
    // The second part is chosen so that writing its force requires an entry for the first part
    // too, expected as a zero vector.
    d.m_comboForce->setCurrentIndex(1);
    EXPECT_TRUE(d.m_force_X->text().isEmpty());
    EXPECT_EQ(run(d,
                  [](QDialog& w) {
                      auto& cd = static_cast<zlWinDialogClampUpdate&>(w);
                      zlType(cd.m_forceNormal, "10");
                      zlPress(cd.m_buttonOK);
                  }),
              zlFixtureDialogApply);
    EXPECT_EQ(c->forces, (QVector<zlV3d>{zlV3d(), zlV3d(0.0f, 6.0f, 8.0f)}));
    EXPECT_EQ(c->forcePartIndex, 1);

    // Without parts: no position, no force item, and Update writes no force.
    zlClampTerm bare;
    zlWinDialogClampUpdate b(&bare);
    EXPECT_FALSE(b.m_comboPartPos->isEnabled());
    EXPECT_EQ(b.m_comboForce->currentIndex(), -1);
    EXPECT_EQ(run(b, [](QDialog& w) { zlPress(static_cast<zlWinDialogClampUpdate&>(w).m_buttonOK); }),
              zlFixtureDialogApply);
    EXPECT_TRUE(bare.forces.isEmpty());
}

TEST_F(ClampHoleProbeDialogs, SetOfClamps)
{
    auto a = clamp();
    // Along a's normal these are 0.6 * 6 + 0.8 * 8 = 10 on part 0 and 0.6 * 3 + 0.8 * 4 = 5 on
    // part 1.
    a->forces = {zlV3d(0.0f, 6.0f, 8.0f), zlV3d(0.0f, 3.0f, 4.0f)};
    auto b = clamp();
    b->name = "C2";
    // b touches only part 1 and has another normal, so the set mixes clamps that share one part
    // and differ on the other. Its normal force is 10, the z component of its force.
    b->partIndices = {1};
    b->startPositions.resize(1);
    b->normal = zlV3d(0.0f, 0.0f, 1.0f);
    b->forces = {zlV3d(1.0f, 1.0f, 10.0f)};
    {
        zlWinDialogClampUpdate d(QVector<zlThroughConnectionTerm*>{a.get(), b.get()});
        EXPECT_EQ(d.m_name->text(), QString("C1, C2"));
        EXPECT_FALSE(d.m_name->isEnabled());
        EXPECT_FALSE(d.m_force_X->isEnabled());
        EXPECT_TRUE(d.m_dirX->text().isEmpty());
        // Only a has part 0, so its 10 is shown as the common value; b has no say for this part.
        EXPECT_EQ(d.m_forceNormal->text(), QString("10"));
        // The list is the union of the parts of both clamps, 0 and 1, with the shared part listed
        // once.
        EXPECT_EQ(d.m_comboForce->count(), 2);
        EXPECT_EQ(d.m_comboForce->currentIndex(), 0);
        EXPECT_TRUE(d.termModified.partIndices.isEmpty()); // parts enter when their force is typed
        // Plate1: a pushes 5 along its normal, b 10.
        d.m_comboForce->setCurrentIndex(1);
        EXPECT_EQ(d.m_forceNormal->text(), QString("???"));
        d.m_comboForce->setCurrentIndex(0);
        EXPECT_EQ(run(d,
                      [](QDialog& w) {
                          auto& cd = static_cast<zlWinDialogClampUpdate&>(w);
                          zlType(cd.m_forceNormal, "20");
                          zlPress(cd.m_buttonOK);
                      }),
                  zlFixtureDialogApply);
        // Only the normal force bit is reported, and the edit is collected in the modified term:
        // 20 * (0, 0.6, 0.8) = (0, 12, 16) for part 0. The clamps of the set keep their own
        // values, as the check on a shows.
        EXPECT_EQ(d.getFieldMaskChanged(), 0x200);
        EXPECT_EQ(d.getTermModified()->forcePartIndex, 0);
        EXPECT_EQ(d.getTermModified()->partIndices, (QVector<int32_t>{0}));
        EXPECT_EQ(d.getTermModified()->forces, (QVector<zlV3d>{zlV3d(0.0f, 12.0f, 16.0f)}));
        EXPECT_EQ(a->forces.at(0), zlV3d(0.0f, 6.0f, 8.0f));
    }
    // Clamps applying their forces to different parts: no current item; differing normal
    // forces: "???", and Update applies nothing.
    b->forcePartIndex = 1;
    // 11 equals neither of a's normal forces, 10 and 5. The former 10 would have matched a's force
    // on part 0 and left a common value to show.
    b->forces = {zlV3d(0.0f, 0.0f, 11.0f)};
    zlWinDialogClampUpdate d(QVector<zlThroughConnectionTerm*>{a.get(), b.get()});
    EXPECT_EQ(d.m_comboForce->currentIndex(), -1);
    EXPECT_EQ(d.m_forceNormal->text(), QString("???"));
    EXPECT_EQ(run(d, [](QDialog& w) { zlPress(static_cast<zlWinDialogClampUpdate&>(w).m_buttonOK); }),
              zlFixtureDialogApply);
    EXPECT_EQ(d.getFieldMaskChanged(), 0);
}

// (inputs, button) on an empty hole whose positions lie (1, 2, 3) short of the nodes of hole 0
// -> (result, changed-field mask, the edited hole).
TEST_F(ClampHoleProbeDialogs, OneHoleTable)
{
    const QVector<zlV3d> onNet = holeStarts(0);
    const zlV3d d123(1.0f, 2.0f, 3.0f);
    // The hole starts beside the nodes, so typing a node's coordinates is a real move of (1, 2,
    // 3).
    const QVector<zlV3d> offNet = shifted(onNet, -d123);
    struct Row {
        const char* what;
        std::function<void(zlWinDialogHoleUpdate&)> act;
        int result;
        // Changed fields as bits: 0x2 for the size, 0x10 for the position, 0x40 for the name.
        // Unlike for the clamp, the mask is filled for a single hole too.
        int mask;
        QString name;
        float size;
        QVector<zlV3d> starts;
        zlV3d translation; // stored (y, z, x)
    };
    const zlV3d t0(10.0f, 20.0f, 30.0f);
    const zlV3d p0 = onNet.at(0);
    const std::vector<Row> rows{
        {"moved by (1, 2, 3)",
         [p0](zlWinDialogHoleUpdate& d) {
             // In stored (y, z, x) order the move (1, 2, 3) is (2, 3, 1), so the translation goes
             // from (10, 20, 30) to (12, 23, 31), while the positions shift in plain (x, y, z)
             // order.
             typePoint(d.m_posX, d.m_posY, d.m_posZ, p0);
             zlPress(d.m_buttonUpdate);
         },
         zlFixtureDialogApply, 0x10, "H1", 3.2f, onNet, zlV3d(12.0f, 23.0f, 31.0f)},
        {"point off every net: name and size applied",
         [](zlWinDialogHoleUpdate& d) {
             // A position that fits no net cancels only the move: name and size are still written,
             // and bit 0x10 stays out of the mask.
             zlType(d.m_name, "H9");
             zlType(d.m_D, "4");
             typePoint(d.m_posX, d.m_posY, d.m_posZ, zlV3d(1e5f, 1e5f, 1e5f));
             zlPress(d.m_buttonUpdate);
         },
         zlFixtureDialogApply, 0x40 | 0x2, "H9", 4.0f, offNet, t0},
        {"name and D retyped unchanged",
         [](zlWinDialogHoleUpdate& d) {
             // The mask records a difference in value, not the act of typing, so entering the same
             // name and size gives 0.
             zlType(d.m_name, "H1");
             zlType(d.m_D, "3.2");
             zlPress(d.m_buttonUpdate);
         },
         zlFixtureDialogApply, 0, "H1", 3.2f, offNet, t0},
        {"remove", [](zlWinDialogHoleUpdate& d) { zlPress(d.m_buttonRemove); }, zlFixtureDialogRemove, 0,
         "H1", 3.2f, offNet, t0},
        {"closed", [](zlWinDialogHoleUpdate& d) { zlEscape(d); }, zlFixtureDialogClosed, 0, "H1", 3.2f,
         offNet, t0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto h = zlCloneAs<zlHoleTerm>(s->hole(0));
        // Without a perforation structure the hole counts as empty, and Clear is disabled.
        h->perforationStructure = nullptr;
        h->name = "H1";
        h->size = 3.2f;
        h->normal = zlV3d(1.0f, 2.0f, 3.0f);
        h->startPositions = offNet;
        h->endPositions = offNet;
        // An empty list would let the translation checks at the end of the loop pass without
        // comparing anything.
        ASSERT_FALSE(h->orientations.isEmpty());
        for (zlMatrix4f& m : h->orientations) {
            m.m[12] = t0.x;
            m.m[13] = t0.y;
            m.m[14] = t0.z;
        }
        zlWinDialogHoleUpdate d(h.get());
        // The hole's normal is stored as (y, z, x) like the translation, so (1, 2, 3) reads x = 3,
        // y = 1, z = 2. Three different components make any mix-up of axes visible.
        EXPECT_EQ(d.m_dirX->text(), QString("3"));
        EXPECT_EQ(d.m_dirY->text(), QString("1"));
        EXPECT_EQ(d.m_dirZ->text(), QString("2"));
        EXPECT_FALSE(d.m_buttonClear->isEnabled());
        EXPECT_EQ(run(d, [&row](QDialog& w) { row.act(static_cast<zlWinDialogHoleUpdate&>(w)); }),
                  row.result);
        EXPECT_EQ(d.fieldMaskChanged, row.mask);
        EXPECT_EQ(h->name, row.name);
        EXPECT_EQ(h->size, row.size);
        EXPECT_EQ(h->startPositions, row.starts);
        EXPECT_EQ(h->endPositions, row.starts);
        for (const zlMatrix4f& m : qAsConst(h->orientations))
            EXPECT_EQ(zlV3d(m.m[12], m.m[13], m.m[14]), row.translation);
    }
}

TEST_F(ClampHoleProbeDialogs, HoleClearAndSets)
{
    auto filled = zlCloneAs<zlHoleTerm>(s->hole(0));
    ASSERT_TRUE(filled->perforationStructure);
    {
        zlWinDialogHoleUpdate d(filled.get());
        // Clear closes the dialog with a result code of its own, which the caller can tell from
        // Apply and Remove.
        EXPECT_EQ(run(d, [](QDialog& w) { zlPress(static_cast<zlWinDialogHoleUpdate&>(w).m_buttonClear); }),
                  zlFixtureDialogClearHole);
    }
    auto empty1 = zlCloneAs<zlHoleTerm>(s->hole(1));
    auto empty2 = zlCloneAs<zlHoleTerm>(s->hole(2));
    empty1->perforationStructure = nullptr;
    empty2->perforationStructure = nullptr;
    empty1->size = 3.2f;
    empty2->size = 3.5f;
    // Expected values for a set: dShown is what D holds before typing, mask and size what the
    // dialog collected in termModified. A size of 0.1 means D was not taken over.
    struct Row {
        const char* what;
        QVector<zlThroughConnectionTerm*> set;
        QString typed; // into D; empty: nothing typed
        bool clearEnabled;
        QString dShown;
        int mask;
        float size;
    };
    // 3.5 is already the size of empty2 but not of empty1, so it counts as a change; 3.2 retyped
    // for a set where all holes have it does not. The third row has one hole, yet goes through the
    // set constructor.
    const std::vector<Row> rows{
        {"??? left", {empty1.get(), empty2.get()}, "", false, "???", 0, 0.1f},
        {"a value one hole lacks", {empty1.get(), empty2.get()}, "3.5", false, "???", 0x2, 3.5f},
        {"the common value retyped", {empty1.get()}, "3.2", false, "3.2", 0, 0.1f},
        {"one filled hole enables Clear", {empty1.get(), filled.get()}, "5", true, "3.2", 0x2, 5.0f},
    };
    filled->size = 3.2f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zlWinDialogHoleUpdate d(row.set);
        EXPECT_FALSE(d.m_posX->isEnabled());
        EXPECT_TRUE(d.m_name->isEnabled());
        EXPECT_EQ(d.m_buttonClear->isEnabled(), row.clearEnabled);
        EXPECT_EQ(d.m_D->text(), row.dShown);
        EXPECT_EQ(run(d,
                      [&row](QDialog& w) {
                          auto& hd = static_cast<zlWinDialogHoleUpdate&>(w);
                          if (!row.typed.isEmpty())
                              zlType(hd.m_D, row.typed);
                          zlPress(hd.m_buttonUpdate);
                      }),
                  zlFixtureDialogApply);
        EXPECT_EQ(d.fieldMaskChanged, row.mask);
        EXPECT_EQ(d.termModified.size, row.size);
    }
    EXPECT_EQ(empty2->size, 3.5f);
}

TEST_F(ClampHoleProbeDialogs, ProbeMovedAndProbeSetsOnlyRemoved)
{
    zlProbeTerm p;
    p.name = "P1";
    p.partIndices = {0, 1};
    p.startPositions = holeStarts(0);
    p.endPositions = holeStarts(0);
    p.normal = zlV3d(0.0f, 0.6f, 0.8f);
    p.shownPartIndex = 1;
    // Measured at index 1, because the probe shows its second part and the typed position replaces
    // that part's point. The whole probe then moves by this offset.
    const zlV3d d1 = holeStarts(1).at(1) - holeStarts(0).at(1);
    {
        zlWinDialogProbeUpdate d(&p);
        EXPECT_EQ(d.m_comboPartPos->currentIndex(), 1);
        EXPECT_EQ(d.m_dirZ->text(), QString("0.8"));
        EXPECT_EQ(run(d,
                      [this](QDialog& w) {
                          auto& pd = static_cast<zlWinDialogProbeUpdate&>(w);
                          zlType(pd.m_name, "P9");
                          // Ticking the position box is what puts 0x10 into the probe's fieldMask;
                          // the new name sets no bit there.
                          zlToggle(pd.m_checkPos);
                          typePoint(pd.m_posX, pd.m_posY, pd.m_posZ, holeStarts(1).at(1));
                          zlPress(pd.m_buttonUpdate);
                      }),
                  zlFixtureDialogApply);
    }
    EXPECT_EQ(p.name, QString("P9"));
    EXPECT_EQ(p.fieldMask, 0x10);
    EXPECT_EQ(p.startPositions, shifted(holeStarts(0), d1));
    EXPECT_EQ(p.endPositions, shifted(holeStarts(0), d1));

    // Given no name, this probe appears as NONAME in the joined list of names.
    zlProbeTerm q;
    // A fresh dialog for each way out: Escape in the first pass, Remove in the second. Update is
    // disabled for a set of probes.
    for (int button = 0; button < 2; ++button) {
        zlWinDialogProbeUpdate d(QVector<zlThroughConnectionTerm*>{&p, &q});
        EXPECT_FALSE(d.m_buttonUpdate->isEnabled());
        EXPECT_FALSE(d.m_comboPartPos->isEnabled());
        EXPECT_EQ(d.m_name->text(), QString("P9, NONAME"));
        EXPECT_EQ(run(d,
                      [button](QDialog& w) {
                          auto& pd = static_cast<zlWinDialogProbeUpdate&>(w);
                          if (button == 0)
                              zlEscape(pd);
                          else
                              zlPress(pd.m_buttonRemove);
                      }),
                  button == 0 ? zlFixtureDialogClosed : zlFixtureDialogRemove);
    }
}
