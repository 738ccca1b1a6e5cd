// The fastening edit dialog driven through its widgets: one fixture edited in place, and sets of
// fixtures whose common values land in the working term and the changed-field mask.
#include "fixture_dialog_fixture.h"

#include "dialogs/fastening_dialog.h"

#include <gtest/gtest.h>

// Drives the dialog in its two modes and compares what it leaves behind. Built on one term, it
// writes into that term and fieldMaskChanged stays 0; built on a list, it leaves the terms alone
// and gathers the edits in termModified and fieldMaskChanged. The inputs come from fastener(),
// which copies a fixture of the open scene, and drill(), which makes a term that belongs to no
// scene. The table tests build fresh terms and a fresh dialog for each row, act inside run(), and
// look at the results once the modal loop has ended.
class FasteningDialog : public zlFixtureDialogTest
{
  protected:
    // A clone of the fastener in hole 0 with hand-set values: normal (0, 0.6, 0.8), a force
    // (1, 2, 3) off the normal, forceN 10, diameter 3.
    std::unique_ptr<zlFixtureTerm> fastener()
    {
        // An EXPECT stands here because the ASSERT macros return without a value, which a function
        // returning a pointer does not allow.
        const zlHoleTerm* hole = s->hole(0);
        EXPECT_TRUE(hole && hole->perforationStructure);
        auto t = zlCloneAs<zlFixtureTerm>(hole->perforationStructure);
        t->name = "F1";
        // The normal has length 1 (0.36 + 0.64), so forceN times the normal is a force of size
        // forceN: 10 gives (0, 6, 8). The stored (1, 2, 3) is not parallel to it, so a recomputed
        // force can be told from an untouched one.
        t->normal = zlV3d(0.0f, 0.6f, 0.8f);
        t->forceX = 1.0f;
        t->forceY = 2.0f;
        t->forceZ = 3.0f;
        t->forceN = 10.0f;
        t->diameter = 3.0f;
        // Starting from 0, the bits found after the dialog are those the dialog set.
        t->fieldMask = 0;
        t->holeIndex = 0;
        return t;
    }

    // A drill over the parts with the normal forces.
    static std::unique_ptr<zlDrillTerm> drill(const QString& name, const QVector<int32_t>& parts,
                                              const QVector<float>& forces)
    {
        auto d = std::make_unique<zlDrillTerm>();
        d->name = name;
        d->partIndices = parts;
        // One start position per part, at x = 0, 1, 2 and so on. The forces are taken as given and
        // may be fewer than the parts, which one test relies on.
        for (int i = 0; i < parts.size(); ++i)
            d->startPositions << zlV3d(float(i), 0.0f, 0.0f);
        d->normalForces = forces;
        d->normal = zlV3d(0.0f, 0.0f, 1.0f);
        d->holeIndex = 0;
        return d;
    }
};

TEST_F(FasteningDialog, FormAndFieldsOfOneFastener)
{
    auto t = fastener();
    t->diameter = 1234567.0f;
    // 0x40 is the bit behind the Name box and 0x800 the one behind the result box. The position
    // bit 0x10 is left out, so that box has to start unchecked.
    t->fieldMask = 0x40 | 0x800;
    t->shownPartIndex = 1;
    zlWinDialogFFEUpdate d(t.get());
    EXPECT_EQ(d.windowTitle(), QString("Edit Fastening"));
    EXPECT_EQ(d.size(), QSize(613, 477));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.m_checkPos->text(), QString("Position (x,y,z) regard to"));
    EXPECT_EQ(d.m_labelD->text(), QString("D, mm"));
    EXPECT_TRUE(d.m_buttonOK->isDefault());
    EXPECT_FALSE(d.m_buttonUpdate->isDefault());
    // Six significant digits are shown, so 1234567 turns into 1.23457e+06.
    EXPECT_EQ(d.m_D->text(), QString("1.23457e+06"));
    EXPECT_EQ(d.m_comboType->count(), 3);
    EXPECT_EQ(d.m_comboType->currentText(), QString("Fastener"));
    EXPECT_EQ(d.m_comboPartPos->count(), 2);
    EXPECT_EQ(d.m_comboPartPos->currentText(), QString("Plate1"));
    // The field reads the start position at shownPartIndex, here entry 1, the same entry that the
    // box names as Plate1.
    EXPECT_EQ(d.m_posX->text(), zlFieldNumber(t->startPositions.at(1).x));
    EXPECT_FALSE(d.m_posX->isEnabled());
    EXPECT_EQ(d.m_dirY->text(), QString("0.6"));
    EXPECT_EQ(d.m_forceNormal->text(), QString("10"));
    EXPECT_EQ(d.m_forceZ->text(), QString("3"));
    EXPECT_EQ(d.m_holeName->text(), s->hole(0)->name);
    EXPECT_TRUE(d.m_checkName->isChecked());
    EXPECT_TRUE(d.m_checkResult->isChecked());
    EXPECT_FALSE(d.m_checkPos->isChecked());
    // The parts to drill belong to drills; for a fastener the box stays empty.
    EXPECT_EQ(d.m_comboPartToDrill->count(), 0);

    // Choosing the other part shows its start position and makes it the shown part at once.
    d.m_comboPartPos->setCurrentIndex(0);
    EXPECT_EQ(d.m_posY->text(), zlFieldNumber(t->startPositions.at(0).y));
    EXPECT_EQ(t->shownPartIndex, 0);
}

// (inputs, button) on one fastener -> (result, fields of the edited copy).
TEST_F(FasteningDialog, OneFastenerTable)
{
    // The fields after result are the values expected in the term itself once exec() has returned,
    // whichever button ended the dialog.
    struct Row {
        const char* what;
        std::function<void(zlWinDialogFFEUpdate&)> act;
        int result;
        QString name;
        int type;
        float forceN;
        zlV3d force;
        float diameter;
        int fieldMask;
    };
    const std::vector<Row> rows{
        // Update alone sets 0x4 and replaces the force off the normal by forceN x normal; the
        // close afterwards returns 0 and keeps the values.
        {"update then close",
         [](zlWinDialogFFEUpdate& d) {
             zlPress(d.m_buttonUpdate);
             // The shown force is recomputed at Update, while the dialog is still open: 10 x 0.6 =
             // 6.
             EXPECT_EQ(d.m_forceY->text(), QString("6"));
             zlEscape(d);
         },
         zlFixtureDialogClosed, "F1", zlTermFastener, 10.0f, zlV3d(0.0f, 6.0f, 8.0f), 3.0f, 0x4},
        {"typed values and OK",
         [](zlWinDialogFFEUpdate& d) {
             zlType(d.m_name, "F9");
             zlType(d.m_forceNormal, "5");
             zlType(d.m_D, "4.5");
             // Item 0 of the type box is the rivet and item 1 the fastener.
             d.m_comboType->setCurrentIndex(0);
             // The two boxes add 0x8 and 0x400, and OK adds 0x4. The force follows the typed 5: 5
             // x (0, 0.6, 0.8) = (0, 3, 4).
             zlToggle(d.m_checkForceNormal);
             zlToggle(d.m_checkForce3D);
             zlPress(d.m_buttonOK);
         },
         zlFixtureDialogApply, "F9", zlTermRivet, 5.0f, zlV3d(0.0f, 3.0f, 4.0f), 4.5f, 0x8 | 0x400 | 0x4},
        // A field that holds no number refuses OK; the dialog stays open and nothing changes.
        {"text that is not a number is refused",
         [](zlWinDialogFFEUpdate& d) {
             zlType(d.m_name, "F9");
             zlType(d.m_forceNormal, "abc");
             zlPress(d.m_buttonOK);
             EXPECT_TRUE(d.isVisible());
             // The force is valid from here on, but the diameter is not, and a refusal drops the
             // whole set of edits: forceN stays 10. OK, Update and OK again are refused once each,
             // which makes the three messages counted below.
             zlType(d.m_forceNormal, "5");
             zlType(d.m_D, "x");
             zlPress(d.m_buttonUpdate);
             zlPress(d.m_buttonOK);
             EXPECT_TRUE(d.isVisible());
             zlEscape(d);
         },
         zlFixtureDialogClosed, "F1", zlTermFastener, 10.0f, zlV3d(1.0f, 2.0f, 3.0f), 3.0f, 0},
        // The Name box changes the copy at once; Remove reads nothing else.
        {"name toggled then remove",
         [](zlWinDialogFFEUpdate& d) {
             zlType(d.m_name, "ignored");
             zlToggle(d.m_checkName);
             zlPress(d.m_buttonRemove);
         },
         zlFixtureDialogRemove, "F1", zlTermFastener, 10.0f, zlV3d(1.0f, 2.0f, 3.0f), 3.0f, 0x40},
        {"show value and position toggled, update twice, OK",
         [](zlWinDialogFFEUpdate& d) {
             zlToggle(d.m_checkResult);
             zlToggle(d.m_checkPos);
             // This Update stores the vector for a force of 10. The OK after it has to compute it
             // again for 20, which gives (0, 12, 16), and 0x4 simply stays set.
             zlPress(d.m_buttonUpdate);
             zlType(d.m_forceNormal, "20");
             zlPress(d.m_buttonOK);
         },
         zlFixtureDialogApply, "F1", zlTermFastener, 20.0f, zlV3d(0.0f, 12.0f, 16.0f), 3.0f,
         0x800 | 0x10 | 0x4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Declared ahead of the dialog, the term is destroyed after it, so the dialog's pointer
        // stays valid for the whole row.
        auto t = fastener();
        host->messages.clear();
        zlWinDialogFFEUpdate d(t.get());
        EXPECT_EQ(run(d, [&row](QDialog& w) { row.act(static_cast<zlWinDialogFFEUpdate&>(w)); }), row.result);
        EXPECT_EQ(t->name, row.name);
        EXPECT_EQ(t->type, row.type);
        EXPECT_EQ(t->forceN, row.forceN);
        EXPECT_EQ(zlV3d(t->forceX, t->forceY, t->forceZ), row.force);
        EXPECT_EQ(t->diameter, row.diameter);
        EXPECT_EQ(t->fieldMask, row.fieldMask);
        // The changed-field mask serves sets; with a single term the edits are already in the
        // term, and it stays 0.
        EXPECT_EQ(d.fieldMaskChanged, 0);
        // The row's text doubles as a switch: a row with "refused" in it has to give three
        // messages, any other row none. Rewording such a row changes what is checked.
        if (QString(row.what).contains("refused")) {
            ASSERT_EQ(host->messages.size(), 3);
            EXPECT_EQ(host->messages.at(0).title, QString("Invalid number"));
            EXPECT_EQ(host->messages.at(0).text,
                      QString("\"Force normal, daN\": \"abc\" is not a finite number; nothing was changed."));
            EXPECT_EQ(host->messages.at(1).text,
                      QString("\"D, mm\": \"x\" is not a finite number of at least 0; nothing was changed."));
        } else {
            EXPECT_TRUE(host->messages.isEmpty());
        }
    }
}

TEST_F(FasteningDialog, OneDrillStartsOnItsPartAndWritesThatEntry)
{
    auto d1 = drill("D1", {0, 1}, {5.0f, 7.0f});
    // The part the drill is on decides which entry is shown first. Part 1 is entry 1 of the list,
    // with force 7, and its z component is 7 x 0.8 = 5.6.
    d1->partIndex = 1;
    d1->normal = zlV3d(0.0f, 0.6f, 0.8f);
    zlWinDialogFFEUpdate d(d1.get());
    EXPECT_EQ(d.m_comboPartToDrill->currentIndex(), 1);
    EXPECT_EQ(d.m_forceNormal->text(), QString("7"));
    EXPECT_EQ(d.m_forceZ->text(), QString("5.6"));
    // Choosing the other part swaps in its force without any button: 5, with 5 x 0.6 = 3 for y.
    d.m_comboPartToDrill->setCurrentIndex(0);
    EXPECT_EQ(d.m_forceNormal->text(), QString("5"));
    EXPECT_EQ(d.m_forceY->text(), QString("3"));

    EXPECT_EQ(run(d,
                  [](QDialog& w) {
                      auto& f = static_cast<zlWinDialogFFEUpdate&>(w);
                      zlType(f.m_forceNormal, "10");
                      zlPress(f.m_buttonOK);
                  }),
              zlFixtureDialogApply);
    // The typed 10 goes to the entry of the chosen part only; the 7 of the other part stays. The
    // drill's single forceN takes the typed value as well.
    EXPECT_EQ(d1->normalForces, (QVector<float>{10.0f, 7.0f}));
    EXPECT_EQ(d1->forceN, 10.0f);
    // A drill's force vector is shown, not stored.
    EXPECT_EQ(zlV3d(d1->forceX, d1->forceY, d1->forceZ), zlV3d());
    // The shown vector follows the new force, 10 x 0.6 = 6, although the stored one above is still
    // zero.
    EXPECT_EQ(d.m_forceY->text(), QString("6"));
}

// A fixture whose hole is gone, and a drill with fewer forces than parts: empty fields, nothing
// written past a list.
TEST_F(FasteningDialog, MissingHoleAndShortListsGiveEmptyFields)
{
    auto t = fastener();
    t->holeIndex = 999;
    {
        zlWinDialogFFEUpdate d(t.get());
        EXPECT_EQ(d.m_comboPartPos->count(), 0);
        EXPECT_TRUE(d.m_posX->text().isEmpty());
        EXPECT_TRUE(d.m_holeName->text().isEmpty());
        // The fields left empty by the failed lookup do not stop OK: it applies and sets 0x4 as
        // usual.
        EXPECT_EQ(run(d, [](QDialog& w) { zlPress(static_cast<zlWinDialogFFEUpdate&>(w).m_buttonOK); }),
                  zlFixtureDialogApply);
        EXPECT_EQ(t->fieldMask, 0x4);
    }
    auto d1 = drill("D1", {0, 1}, {5.0f});
    d1->partIndex = 1;
    // Both lists are now one entry long while the drill points at entry 1 in each, so the force
    // and the position have nothing to show.
    d1->startPositions.resize(1);
    d1->shownPartIndex = 1;
    zlWinDialogFFEUpdate d(d1.get());
    EXPECT_EQ(d.m_comboPartToDrill->currentIndex(), 1);
    EXPECT_TRUE(d.m_forceNormal->text().isEmpty());
    EXPECT_TRUE(d.m_posX->text().isEmpty());
    EXPECT_EQ(run(d,
                  [](QDialog& w) {
                      auto& f = static_cast<zlWinDialogFFEUpdate&>(w);
                      zlType(f.m_forceNormal, "8");
                      zlPress(f.m_buttonOK);
                  }),
              zlFixtureDialogApply);
    // There is no entry 1 to take the 8, and the list is not lengthened for it; only forceN keeps
    // the typed value.
    EXPECT_EQ(d1->normalForces, QVector<float>{5.0f});
    EXPECT_EQ(d1->forceN, 8.0f);
}

// (set, inputs, button) -> (result, changed-field mask, working term, fields shown).
TEST_F(FasteningDialog, SetTable)
{
    // Holds only what the rows vary; the normal, the hole and the rest come from fastener().
    struct Member {
        int type;
        float forceN;
        float diameter;
        int fieldMask;
    };
    // The last three fields are compared before act runs, the others after the dialog has closed.
    // A working term that was given no type keeps zlTermDrill, and one that was given no diameter
    // keeps 1, which is why these two values recur in the rows. A typeItem of -1 means the terms
    // have no type in common.
    struct Row {
        const char* what;
        std::vector<Member> set;
        std::function<void(zlWinDialogFFEUpdate&)> act;
        int result;
        int mask;
        float forceN;   // working term, when 0x200
        float diameter; // working term, when 0x2
        int type;       // working term
        QString forceText;
        QString dText;
        int typeItem;
    };
    const std::vector<Row> rows{
        {"set of one",
         {{zlTermFastener, 10.0f, 3.0f, 0}},
         [](zlWinDialogFFEUpdate& d) { zlPress(d.m_buttonOK); },
         zlFixtureDialogApply,
         0,
         10.0f,
         1.0f,
         zlTermDrill,
         "10",
         "3",
         1},
        {"rivet and fastener, no type picked",
         {{zlTermRivet, 10.0f, 3.0f, 0}, {zlTermFastener, 10.0f, 3.0f, 0}},
         [](zlWinDialogFFEUpdate& d) {
             // The types differ and none is picked, so 0x4 stays out of the mask and only the
             // force counts as changed.
             zlType(d.m_forceNormal, "12");
             zlPress(d.m_buttonOK);
         },
         zlFixtureDialogApply,
         0x200,
         12.0f,
         1.0f,
         zlTermDrill,
         "10",
         "3",
         -1},
        {"rivet and fastener, fastener picked",
         {{zlTermRivet, 10.0f, 3.0f, 0}, {zlTermFastener, 10.0f, 3.0f, 0}},
         [](zlWinDialogFFEUpdate& d) {
             // With no common type to start from, any pick is a change, and it reaches the working
             // term.
             d.m_comboType->setCurrentIndex(1);
             zlPress(d.m_buttonOK);
         },
         zlFixtureDialogApply,
         0x4,
         10.0f,
         1.0f,
         zlTermFastener,
         "10",
         "3",
         -1},
        {"the first term's type picked again",
         {{zlTermFastener, 10.0f, 3.0f, 0}, {zlTermFastener, 10.0f, 3.0f, 0}},
         [](zlWinDialogFFEUpdate& d) {
             // Item 1 is already current, so this is no change and the mask stays 0.
             d.m_comboType->setCurrentIndex(1);
             zlPress(d.m_buttonOK);
         },
         zlFixtureDialogApply,
         0,
         10.0f,
         1.0f,
         zlTermDrill,
         "10",
         "3",
         1},
        {"??? left",
         {{zlTermFastener, 10.0f, 3.0f, 0x8}, {zlTermFastener, 11.0f, 4.0f, 0}},
         [](zlWinDialogFFEUpdate& d) { zlPress(d.m_buttonOK); },
         zlFixtureDialogApply,
         0,
         0.0f,
         1.0f,
         zlTermDrill,
         "???",
         "???",
         1},
        {"common shown flags",
         {{zlTermFastener, 10.0f, 3.0f, 0x808}, {zlTermFastener, 10.0f, 3.0f, 0x808}},
         [](zlWinDialogFFEUpdate& d) {
             zlType(d.m_D, "5");
             // Update has already put 5 and bit 0x2 into the dialog's results, and the Escape
             // after it does not take them back, although the result is the one for a closed
             // dialog.
             zlPress(d.m_buttonUpdate);
             zlEscape(d);
         },
         zlFixtureDialogClosed,
         0x2,
         10.0f,
         5.0f,
         zlTermDrill,
         "10",
         "3",
         1},
        {"show value checked",
         {{zlTermFastener, 10.0f, 3.0f, 0x8}, {zlTermFastener, 10.0f, 3.0f, 0}},
         [](zlWinDialogFFEUpdate& d) {
             // Neither term has 0x800, so checking the box differs from its start. The bit 0x8,
             // set in one term only, is left alone and does not count as changed.
             zlToggle(d.m_checkResult);
             zlPress(d.m_buttonOK);
         },
         zlFixtureDialogApply,
         0x800,
         10.0f,
         1.0f,
         zlTermDrill,
         "10",
         "3",
         1},
        {"nan refused, then closed",
         {{zlTermFastener, 10.0f, 3.0f, 0}, {zlTermFastener, 10.0f, 3.0f, 0}},
         [](zlWinDialogFFEUpdate& d) {
             // "nan" names a floating-point value, but not a finite one, so it is refused like any
             // other text and the mask stays 0.
             zlType(d.m_forceNormal, "nan");
             zlPress(d.m_buttonOK);
             EXPECT_TRUE(d.isVisible());
             zlEscape(d);
         },
         zlFixtureDialogClosed,
         0,
         10.0f,
         1.0f,
         zlTermDrill,
         "10",
         "3",
         1},
        {"remove",
         {{zlTermRivet, 10.0f, 3.0f, 0}, {zlTermRivet, 10.0f, 3.0f, 0}},
         [](zlWinDialogFFEUpdate& d) { zlPress(d.m_buttonRemove); },
         zlFixtureDialogRemove,
         0,
         0.0f,
         1.0f,
         zlTermDrill,
         "10",
         "3",
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Owns the terms; the list passed to the dialog holds plain pointers into it, so it has to
        // live longer than the dialog.
        std::vector<std::unique_ptr<zlFixtureTerm>> owned;
        QVector<zlThroughConnectionTerm*> set;
        for (size_t i = 0; i < row.set.size(); ++i) {
            owned.push_back(fastener());
            zlFixtureTerm* t = owned.back().get();
            t->name = QString("F%1").arg(i + 1);
            t->type = row.set[i].type;
            t->forceN = row.set[i].forceN;
            t->diameter = row.set[i].diameter;
            t->fieldMask = row.set[i].fieldMask;
            set << t;
        }
        zlWinDialogFFEUpdate d(set);
        // The help hint tells the two modes apart: it is set for a list, even a list of one, and
        // not for a single term.
        EXPECT_TRUE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_FALSE(d.m_name->isEnabled());
        // The names are joined for display only, which is why the field is disabled.
        EXPECT_EQ(d.m_name->text(), row.set.size() == 1 ? QString("F1") : QString("F1, F2"));
        EXPECT_TRUE(d.m_dirX->text().isEmpty());
        EXPECT_FALSE(d.m_comboPartPos->isEnabled());
        EXPECT_EQ(d.m_forceNormal->text(), row.forceText);
        EXPECT_EQ(d.m_D->text(), row.dText);
        EXPECT_EQ(d.m_comboType->currentIndex(), row.typeItem);
        EXPECT_EQ(run(d, [&row](QDialog& w) { row.act(static_cast<zlWinDialogFFEUpdate&>(w)); }), row.result);
        EXPECT_EQ(d.fieldMaskChanged, row.mask);
        if (row.mask & 0x200) {
            EXPECT_EQ(d.termModified.forceN, row.forceN);
        }
        // Compared in each row, so that a diameter changed without being typed would show as well.
        EXPECT_EQ(d.termModified.diameter, row.diameter);
        EXPECT_EQ(d.termModified.type, row.type);
        // The terms themselves keep their values.
        EXPECT_EQ(static_cast<zlFixtureTerm*>(set[0])->diameter, row.set[0].diameter);
    }
}

// The set's flag boxes change the working term only; Update marks a box that differs from its
// start as changed.
TEST_F(FasteningDialog, SetCheckBoxesChangeTheWorkingTermOnly)
{
    auto a = fastener();
    auto b = fastener();
    b->fieldMask = 0x8 | 0x40;
    zlWinDialogFFEUpdate d(QVector<zlThroughConnectionTerm*>{a.get(), b.get()});
    // A box starts checked only if the terms agree on the bit; here 0x8 is in one of the two.
    EXPECT_FALSE(d.m_checkForceNormal->isChecked());
    zlToggle(d.m_checkForceNormal);
    zlToggle(d.m_checkResult);
    EXPECT_EQ(a->fieldMask, 0);
    EXPECT_EQ(b->fieldMask, 0x8 | 0x40);
    // The comparison is limited to the two toggled bits, so other bits of the working term do not
    // matter here.
    EXPECT_EQ(d.termModified.fieldMask & (0x8 | 0x800), 0x8 | 0x800);
    zlPress(d.m_buttonUpdate);
    EXPECT_EQ(d.fieldMaskChanged, 0x8 | 0x800);
    // The box is back where it started. The next Update works the mask out anew rather than adding
    // to it, so 0x8 drops out and 0x800 remains.
    zlToggle(d.m_checkForceNormal);
    zlPress(d.m_buttonUpdate);
    EXPECT_EQ(d.fieldMaskChanged, 0x800);
    EXPECT_EQ(d.termModified.fieldMask & (0x8 | 0x800), 0x800);
    EXPECT_EQ(a->fieldMask, 0);
    EXPECT_EQ(b->fieldMask, 0x8 | 0x40);
}

// Drills with parts {Plate0, Plate1} and {Plate1}: the box lists the union; a part held with two
// forces shows "???". The working term lists only the parts whose force was typed, until it is
// typed back to what the drills have.
TEST_F(FasteningDialog, SetOfDrillsPartToDrill)
{
    auto a = drill("D1", {0, 1}, {5.0f, 7.0f});
    auto b = drill("D2", {1}, {9.0f});
    // The second drill comes first in the list, and the box takes parts in the order it meets
    // them: Plate1 from that drill, then Plate0 from the other.
    zlWinDialogFFEUpdate d(QVector<zlThroughConnectionTerm*>{b.get(), a.get()});
    ASSERT_EQ(d.m_comboPartToDrill->count(), 2);
    EXPECT_EQ(d.m_comboPartToDrill->itemText(0), QString("Plate1"));
    EXPECT_EQ(d.m_comboPartToDrill->itemText(1), QString("Plate0"));
    EXPECT_EQ(d.m_comboPartToDrill->currentIndex(), -1);
    EXPECT_TRUE(d.termModified.partIndices.isEmpty());
    d.m_comboPartToDrill->setCurrentIndex(0);
    // Plate1 has 9 in one drill and 7 in the other, so no single number can be shown. Plate0
    // occurs in one drill only and shows its 5.
    EXPECT_EQ(d.m_forceNormal->text(), QString("???"));
    d.m_comboPartToDrill->setCurrentIndex(1);
    EXPECT_EQ(d.m_forceNormal->text(), QString("5"));
    // Update with nothing typed: the shown 5 equals what the drill has, so nothing is marked.
    zlPress(d.m_buttonUpdate);
    EXPECT_EQ(d.fieldMaskChanged, 0);
    zlType(d.m_forceNormal, "11");
    zlPress(d.m_buttonUpdate);
    EXPECT_EQ(d.fieldMaskChanged, 0x200);
    // The two lists run in parallel: part 0 goes with the force 11.
    EXPECT_EQ(d.termModified.partIndices, (QVector<int32_t>{0}));
    EXPECT_EQ(d.termModified.normalForces, (QVector<float>{11.0f}));
    // Another part and back: the typed force is shown again.
    d.m_comboPartToDrill->setCurrentIndex(0);
    EXPECT_EQ(d.m_forceNormal->text(), QString("???"));
    d.m_comboPartToDrill->setCurrentIndex(1);
    EXPECT_EQ(d.m_forceNormal->text(), QString("11"));
    // 5 is the force the drill already has for Plate0, so the pair is removed again and 0x200 goes
    // with it.
    zlType(d.m_forceNormal, "5");
    zlPress(d.m_buttonUpdate);
    EXPECT_EQ(d.fieldMaskChanged, 0);
    EXPECT_TRUE(d.termModified.partIndices.isEmpty());
    EXPECT_EQ(a->normalForces, (QVector<float>{5.0f, 7.0f}));
    EXPECT_EQ(b->normalForces, (QVector<float>{9.0f}));
}
