// Fixture editing from the window on the example project: the edit dialogs' results turned into
// commands, the checks of the holes' default fasteners and the choice of the library fixture
// that goes into holes.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "dialogs/default_fasteners_dialog.h"
#include "dialogs/fixture_select_dialog.h"
#include "examples/example_project.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "modal_count.h"
#include "modal_driver.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>

#include <functional>

namespace
{

class FixtureEditing : public zlWindowTest
{
  protected:
    // The example: five 3.2 mm holes, a fastener "ExampleFastener" in each of the first
    // `filled`, the rest empty; the action journal started.
    void open(int filled = 5)
    {
        ASSERT_TRUE(loadExampleWindow(zlExampleOptions()));
        const QString path = zlExampleProjectPath(zlExampleOptions(), projectDir);
        s = window->scene();
        ASSERT_TRUE(s);
        ASSERT_EQ(s->holes.size(), 5);
        for (int h = 4; h >= filled; --h)
            ASSERT_TRUE(s->removeFixtureAt(fixtureInHole(h), false));
        s->relinkHolesAndFixtures();
        ASSERT_EQ(s->fixtureCount(), filled);
        ASSERT_EQ(window->journal().open(path, temp.path() + "/tmp"), 0);
        zlWinDialogFixtureSelect::lastChoice.clear();
    }

    // Holes 0 and 1 of 4.0 and 5.0 mm, the others 3.2, and the table built anew: the entries
    // of 4.0 and 5.0 have no fastener.
    void resizeHoles()
    {
        s->hole(0)->size = 4.0f;
        s->hole(1)->size = 5.0f;
        s->buildDefaultFastenerTable();
        const int e = s->findDefaultFastenerByDiameter(3.2f);
        ASSERT_GE(e, 0);
        s->defaultFasteners[e].fastenerName = QStringLiteral("ExampleFastener");
        s->applyDefaultFasteners();
    }

    // The position of the fixture in hole h; -1 when it is empty.
    int fixtureInHole(int h) const
    {
        const zlHoleTerm* hole = s->hole(h);
        return hole && hole->perforationStructure ? s->fixtureIndex(hole->perforationStructure) : -1;
    }

    QStringList holeNames() const
    {
        QStringList names;
        for (const zlHoleTerm* h : s->holes)
            names << h->name;
        return names;
    }

    zlNetScene* s = nullptr;
};

// Types the name into the dialog's name field.
void rename(QWidget* dialog)
{
    auto* name = dialog->findChild<QLineEdit*>("m_name");
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("Renamed"));
}

void press(QWidget* dialog, const char* button)
{
    EXPECT_TRUE(zlClickButtonByText(dialog, QString::fromLatin1(button))) << button;
}

TEST_F(FixtureEditing, DialogResultsBecomeCommands)
{
    open(3); // holes 0..2 filled (fixtures 0..2), holes 3 and 4 empty
    ASSERT_FALSE(HasFatalFailure());
    const QStringList names = holeNames();
    const int base = s->fixturePickBase();
    ASSERT_EQ(base, 10000);
    auto holeSet = [this](std::initializer_list<int> list) {
        QList<zlThroughConnectionTerm*> terms;
        for (int h : list)
            terms << s->hole(h);
        return terms;
    };
    // the fixtures in the holes (undone commands may put fixtures back in another order)
    auto fixtureSet = [this](std::initializer_list<int> holes) {
        QList<zlThroughConnectionTerm*> terms;
        for (int h : holes)
            terms << s->fixture(fixtureInHole(h));
        return terms;
    };
    using Act = std::function<void(QWidget*)>;
    const Act escape = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };

    struct Row {
        const char* what;
        std::function<void()> edit;
        Act act;
        const char* statement; // head of the journal line; null: nothing pushed
        std::function<bool()> effect;
    } rows[] = {
        {"empty hole, Remove", [&] { window->editFixtureOfHole(3); }, [](QWidget* w) { press(w, "Remove"); },
         "DeleteFixture(\"FIXTURE_HOLE\"",
         [&] {
             return holeNames() == (QStringList{names[0], names[1], names[2], names[4]});
         }},
        {"empty hole, renamed", [&] { window->editFixtureOfHole(3); },
         [](QWidget* w) {
             rename(w);
             press(w, "Update");
         },
         "ModifyFixtureSet(\"FIXTURE_HOLE\", 64,", [&] { return s->hole(3)->name == "Renamed"; }},
        {"empty hole, nothing changed", [&] { window->editFixtureOfHole(4); },
         [](QWidget* w) { press(w, "Update"); }, nullptr, [&] { return holeNames() == names; }},
        {"empty hole, closed", [&] { window->editFixtureOfHole(4); }, escape, nullptr,
         [&] { return holeNames() == names; }},
        {"fixture from the tree, Remove", [&] { window->editFixtureOfHole(base + 1); },
         [](QWidget* w) { press(w, "Remove"); }, "DeleteFixture(\"FIXTURE_FASTENER\"",
         [&] { return s->fixtureCount() == 2 && fixtureInHole(1) < 0; }},
        {"fixture from the tree, renamed", [&] { window->editFixtureOfHole(base + 1); },
         [](QWidget* w) {
             rename(w);
             press(w, "OK");
         },
         "ModifyFixture(1,", [&] { return s->fixture(1)->name == "Renamed"; }},
        {"fixture from the tree, closed", [&] { window->editFixtureOfHole(base + 1); }, escape, nullptr,
         [&] { return s->fixtureCount() == 3; }},
        {"holes, Remove",
         [&] {
             window->editTermsOfSet(holeSet({3, 4}));
         },
         [](QWidget* w) { press(w, "Remove"); }, "DeleteHolesSet(\"FIXTURE_HOLE\"",
         [&] { return holeNames() == names.mid(0, 3); }},
        {"holes, Update unchanged",
         [&] {
             window->editTermsOfSet(holeSet({4, 3}));
         },
         [](QWidget* w) { press(w, "Update"); }, "ModifyFixtureSet(\"FIXTURE_HOLE\", 0,",
         [&] { return holeNames() == names; }},
        {"holes, Clear",
         [&] {
             window->editTermsOfSet(holeSet({0, 2}));
         },
         [](QWidget* w) { press(w, "Clear"); }, "ClearHolesSet(",
         [&] { return s->fixtureCount() == 1 && fixtureInHole(1) == 0; }},
        {"holes, closed",
         [&] {
             window->editTermsOfSet(holeSet({0, 2}));
         },
         escape, nullptr, [&] { return s->fixtureCount() == 3; }},
        {"fasteners, Remove",
         [&] {
             window->editTermsOfSet(fixtureSet({0, 2}));
         },
         [](QWidget* w) { press(w, "Remove"); }, "DeleteFixtureSet(",
         [&] { return s->fixtureCount() == 1 && fixtureInHole(1) == 0; }},
        {"fasteners, OK unchanged",
         [&] {
             window->editTermsOfSet(fixtureSet({0, 1, 2}));
         },
         [](QWidget* w) { press(w, "OK"); }, "ModifyFixtureSet(\"FIXTURE_RIVET\",",
         [&] { return s->fixtureCount() == 3; }},
        {"fasteners, closed",
         [&] {
             window->editTermsOfSet(fixtureSet({0, 1, 2}));
         },
         escape, nullptr, [&] { return s->fixtureCount() == 3; }},
    };
    QUndoStack* stack = window->undoStack();
    for (const Row& row : rows) {
        // undoing a hole's removal puts it back under a new name
        for (int h = 0; h < s->holes.size(); ++h)
            s->hole(h)->name = names.value(h);
        const int before = stack->index();
        const QString lineBefore = lastJournalLine();
        {
            zlModalDriver driver;
            driver.then(row.act);
            row.edit();
        }
        EXPECT_EQ(stack->index(), before + (row.statement ? 1 : 0)) << row.what;
        if (row.statement)
            EXPECT_TRUE(lastJournalLine().startsWith(QString::fromLatin1(row.statement)))
                << row.what << ": " << lastJournalLine().left(60).toStdString();
        else
            EXPECT_EQ(lastJournalLine(), lineBefore) << row.what;
        EXPECT_TRUE(row.effect()) << row.what;
        if (stack->index() > before)
            stack->undo();
        EXPECT_EQ(s->holes.size(), 5) << row.what;
        EXPECT_EQ(s->fixtureCount(), 3) << row.what;
    }

    // an empty list opens nothing
    EXPECT_EQ(zlModalsDuring([&] { window->editTermsOfSet({}); }), 0);
}

TEST_F(FixtureEditing, MixedFasteningSetIsOneCommand)
{
    open(2);
    ASSERT_FALSE(HasFatalFailure());
    zlFixtureTerm* drill = s->fastenerLibrary.addNew(zlTermDrill);
    drill->name = QStringLiteral("Swirl");
    ASSERT_TRUE(s->installFixtureInHole(*drill, 2));
    ASSERT_EQ(s->fixtureCount(), 3);
    ASSERT_EQ(s->fixture(fixtureInHole(2))->type, zlTermDrill);
    QList<zlThroughConnectionTerm*> set{s->fixture(fixtureInHole(0)), s->fixture(fixtureInHole(1)),
                                        s->fixture(fixtureInHole(2))};
    QString dialogClass;
    zlModalDriver driver;
    driver.then([&dialogClass](QWidget* w) {
        dialogClass = QString::fromLatin1(w->metaObject()->className());
        press(w, "OK");
    });
    window->editTermsOfSet(set);
    EXPECT_EQ(dialogClass, QStringLiteral("zlWinDialogFFEUpdate"));
    EXPECT_EQ(window->undoStack()->index(), 1);
    // all three positions, the drill's too
    const QString line = lastJournalLine();
    EXPECT_TRUE(line.startsWith("ModifyFixtureSet(")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("\"Indices(" + QString::number(fixtureInHole(0)) + ", " +
                              QString::number(fixtureInHole(1)) + ", " + QString::number(fixtureInHole(2)) +
                              ")\");"))
        << line.toStdString();
}

TEST_F(FixtureEditing, PickIdsOpenDialogsOnlyInSingleModeWithoutATool)
{
    open(3);
    ASSERT_FALSE(HasFatalFailure());
    const int pickFixture2 = s->fixturePickBase() + 2;

    // fixture 2 in Single mode: its dialog
    {
        zlModalDriver driver;
        driver.then([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        window->editFixtureOfHole(pickFixture2);
        EXPECT_EQ(driver.pending(), 0);
    }
    // group modes, a placing tool or Point explore: nothing
    for (int mode = 1; mode <= 4; ++mode) {
        s->selectionMode = mode;
        EXPECT_EQ(zlModalsDuring([&] { window->editFixtureOfHole(pickFixture2); }), 0) << mode;
        EXPECT_EQ(zlModalsDuring([&] { window->editFixtureOfHole(3); }), 0) << mode;
    }
    s->selectionMode = 0;
    for (int tool : {zlTOOL_ADD_FASTENER, zlTOOL_ADD_RIVET, zlTOOL_ADD_DRILL, zlTOOL_POINT_EXPLORE}) {
        window->getHorToolBar()->setToolMode(tool);
        ASSERT_EQ(window->getHorToolBar()->checkedToolIndex(), tool);
        EXPECT_EQ(zlModalsDuring([&] { window->editFixtureOfHole(pickFixture2); }), 0) << tool;
        EXPECT_EQ(zlModalsDuring([&] { window->editFixtureOfHole(3); }), 0) << tool;
        window->getHorToolBar()->setToolMode(tool);
    }
    ASSERT_EQ(window->getHorToolBar()->checkedToolIndex(), -1);

    // a filled hole highlights its fixture, the others' flags clear, and nothing opens
    s->fixture(0)->highlighted = true;
    EXPECT_EQ(zlModalsDuring([&] { window->editFixtureOfHole(2); }), 0);
    for (int i = 0; i < s->fixtureCount(); ++i)
        EXPECT_EQ(s->fixture(i)->highlighted, i == fixtureInHole(2)) << i;
    // hidden holes or fasteners: no dialog for them
    s->typeVisible[zlTermHole] = false;
    EXPECT_EQ(zlModalsDuring([&] { window->editFixtureOfHole(3); }), 0);
    s->typeVisible[zlTermHole] = true;
    s->typeVisible[zlTermFastener] = false;
    EXPECT_EQ(zlModalsDuring([&] { window->editFixtureOfHole(pickFixture2); }), 0);
    s->typeVisible[zlTermFastener] = true;
    // ids outside the lists
    for (int n : {5, s->fixturePickBase() + 3, -1})
        EXPECT_EQ(zlModalsDuring([&] { window->editFixtureOfHole(n); }), 0) << n;
    EXPECT_EQ(window->undoStack()->count(), 0);
}

TEST_F(FixtureEditing, DefaultFastenersEnsured)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    // every listed hole covered, or a listed index outside the list: no dialog
    struct Case {
        QVector<int> holes;
        int count;
        bool ask;
        bool result;
    } quiet[] = {
        {{0, 1, 2}, 3, false, true},
        {{}, 0, true, true},
        {{0, 7}, 2, false, false},
        {{-1}, 1, false, false},
    };
    for (const Case& c : quiet) {
        bool result = !c.result;
        EXPECT_EQ(zlModalsDuring([&] { result = window->ensureDefaultFasteners(c.holes, c.count, c.ask); }),
                  0);
        EXPECT_EQ(result, c.result);
    }

    resizeHoles(); // holes 0 (4.0) and 1 (5.0) without a default fastener
    // holes 2..4 are still covered
    EXPECT_EQ(zlModalsDuring([&] { EXPECT_TRUE(window->ensureDefaultFasteners({2, 3, 4}, 3, false)); }), 0);
    // one uncovered hole: the dialog once; Finish with the table incomplete answers false
    {
        zlModalDriver driver;
        driver.click("Finish");
        EXPECT_FALSE(window->ensureDefaultFasteners({2, 0}, 2, false));
        EXPECT_EQ(driver.seenTitles, QStringList{"Default fasterens"});
    }
    // the holes beyond count are not looked at
    EXPECT_EQ(zlModalsDuring([&] { EXPECT_TRUE(window->ensureDefaultFasteners({2, 0}, 1, false)); }), 0);
    // a fastener picked for both diameters, then Finish: true, and the holes have it
    s->fastenerLibrary.addNew(zlTermFastener)->name = QStringLiteral("Small"); // diameter 1
    {
        zlModalDriver driver;
        auto pickRow = [&driver](int row) {
            driver
                .then([row](QWidget* w) {
                    auto* d = static_cast<zlWinDialogDefaultFasteners*>(w);
                    d->onCellClicked(row, 1);
                    d->onCellDoubleClicked(row, 1);
                })
                .click("Select");
        };
        pickRow(1);
        pickRow(2);
        driver.click("Finish");
        EXPECT_TRUE(window->ensureDefaultFasteners({0}, 1, true));
        EXPECT_EQ(driver.pending(), 0);
    }
    EXPECT_EQ(s->hole(0)->defaultFastenerName(), QStringLiteral("ExampleFastener"));
    EXPECT_EQ(s->hole(1)->defaultFastenerName(), QStringLiteral("ExampleFastener"));
    EXPECT_EQ(s->hole(2)->defaultFastenerName(), QStringLiteral("ExampleFastener"));

    // the host's call answers false without a dialog in a batch run
    EXPECT_EQ(zlModalsDuring([&] { EXPECT_FALSE(window->assignDefaultFasteners()); }), 0);
}

TEST_F(FixtureEditing, LibraryFixtureForHoles)
{
    open(0);
    ASSERT_FALSE(HasFatalFailure());
    zlFixtureTerm* rivet = s->fastenerLibrary.addNew(zlTermRivet);
    rivet->name = QStringLiteral("R3");
    rivet->diameter = 3.0f;
    const int rivetIndex = s->fastenerLibrary.indexOf("R3");
    ASSERT_EQ(rivetIndex, 1);

    // fastener tool with three selected holes: no picker, each hole's default fastener
    for (int h : {1, 2, 4})
        s->hole(h)->selected = true;
    int libIndex = 7;
    EXPECT_EQ(zlModalsDuring([&] { EXPECT_TRUE(window->selectFixtureForHoles(libIndex, zlTermFastener)); }),
              0);
    EXPECT_EQ(libIndex, -1);
    // one hole: the library index of the diameter's default fastener
    EXPECT_EQ(
        zlModalsDuring([&] { EXPECT_TRUE(window->selectFixtureForHoles2(3, libIndex, zlTermFastener)); }), 0);
    EXPECT_EQ(libIndex, 0);

    // rivets into holes of 4.0 and 5.0: the picker for the smaller one
    for (int h = 0; h < s->holes.size(); ++h)
        s->hole(h)->selected = h < 2;
    resizeHoles();
    {
        QString shownSize;
        zlModalDriver driver;
        driver.then([&shownSize](QWidget* w) {
            auto* picker = static_cast<zlWinDialogFixtureSelect*>(w);
            shownSize = picker->m_lineHoleSize->text();
            zlClickButtonByText(w, "Select");
        });
        libIndex = 7;
        EXPECT_TRUE(window->selectFixtureForHoles(libIndex, zlTermRivet));
        EXPECT_EQ(shownSize, QStringLiteral("4.000"));
        EXPECT_EQ(libIndex, rivetIndex);
    }
    // the picker closed: false
    {
        zlModalDriver driver;
        driver.then([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        EXPECT_FALSE(window->selectFixtureForHoles2(1, libIndex, zlTermRivet));
    }
    // a fastener for the 5.0 hole, whose diameter has none, after the dialog closed: false
    {
        zlModalDriver driver;
        driver.then([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        EXPECT_FALSE(window->selectFixtureForHoles2(1, libIndex, zlTermFastener));
        EXPECT_EQ(driver.seenTitles, QStringList{"Default fasterens"});
    }
}

TEST_F(FixtureEditing, NothingWithoutAProject)
{
    buildWindow(temp.path() + "/tmp");
    int libIndex = 7;
    int mask = 5;
    zlHoleTerm hole;
    EXPECT_EQ(zlModalsDuring([&] {
                  window->editFixtureOfHole(0);
                  EXPECT_FALSE(window->selectFixtureForHoles(libIndex, zlTermRivet));
                  EXPECT_EQ(window->editHole(&hole, mask), -1);
              }),
              0);
    EXPECT_EQ(libIndex, 7);
    EXPECT_EQ(mask, 5);
}

} // namespace
