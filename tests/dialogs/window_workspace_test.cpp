// The window's side of the workspace: the dock in the window, the trees over open and close,
// Calculate's monitor values, Ctrl+I, the hole force histogram and the projected points item.
#include "workspace_fixture.h"

#include "calc/fixture_terms.h"
#include "calc/monitor_points.h"
#include "calc/stage.h"
#include "foundation/outside_path.h"
#include "mainwindow/hole_force_histogram.h"

#include "modal_driver.h"
#include "odd_inputs.h"

#include <gtest/gtest.h>

#include <QTabBar>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <functional>

#include <unistd.h>

namespace
{

QString findItemText(const QTreeWidget* tree, int top, int child)
{
    return tree->topLevelItem(top)->child(child)->text(0);
}

} // namespace

class WindowWorkspace : public zlWorkspaceTest
{
};

TEST_F(WindowWorkspace, DockTabsAndSize)
{
    buildWindow(temp.path() + "/tmp");
    zlWinWork* dock = window->workspace();
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->objectName(), QString("Workspace window"));
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_EQ(dock->features(), QDockWidget::NoDockWidgetFeatures);
    const QStringList expected = {"Geometry", "InitGap", "FFE",     "Operations", "Hole",
                                  "Clamp",    "Probe",   "Monitor", "Script"};
    // Wide, the tabs carry their captions; at 430 pixels their icons alone, all in the bar's width
    // (no scrolling); the caption is always the tip.
    for (const int width : {1200, 430}) {
        SCOPED_TRACE(width);
        QResizeEvent event(QSize(width, 600), dock->size());
        QCoreApplication::sendEvent(dock, &event);
        QStringList captions;
        QStringList tips;
        for (int i = 0; i < dock->tabs()->count(); ++i) {
            captions << dock->tabs()->tabText(i);
            tips << dock->tabs()->tabToolTip(i);
        }
        EXPECT_EQ(tips, expected);
        EXPECT_EQ(captions, width > 1000 ? expected : QStringList(QVector<QString>(9).toList()));
        EXPECT_LE(dock->tabs()->tabBar()->sizeHint().width(), width);
    }
    EXPECT_EQ(dock->tabs()->tabPosition(), QTabWidget::South);
    // The best-fit tree is on no tab; the Script tab holds the script page alone.
    EXPECT_EQ(dock->tabs()->indexOf(dock->m_treeBestFit), -1);
    EXPECT_TRUE(dock->tabs()->widget(8)->isAncestorOf(reinterpret_cast<QWidget*>(dock->m_scriptPage)));

    for (const QSize size : {QSize(300, 500), QSize(260, 400), QSize(640, 900)}) {
        QResizeEvent event(size, dock->size());
        QCoreApplication::sendEvent(dock, &event);
        EXPECT_EQ(dock->tabs()->geometry(), QRect(0, 16, size.width(), size.height() - 16));
    }

    window->workspaceAction()->setChecked(false);
    EXPECT_TRUE(dock->isHidden());
    window->workspaceAction()->setChecked(true);
    EXPECT_FALSE(dock->isHidden());
}

TEST_F(WindowWorkspace, CalculateRefreshesTheMonitorValues)
{
    zlExampleOptions o;
    o.monitor = true;
    open(o);
    QTreeWidgetItem* row = work->m_monitorPointsItem->child(0)->child(3 + 2);
    row->setText(1, "stale");
    s->monitorPoints.at(0)->values[2] = 0.0f;
    ASSERT_TRUE(window->onActionCalculate());
    // The computed displacement of the first plate's centre, as the tree writes it.
    EXPECT_NE(s->monitorPoints.at(0)->values[2], 0.0f);
    EXPECT_EQ(row->text(1), QString::number(double(s->monitorPoints.at(0)->values[2]), 'f', 8));
}

TEST_F(WindowWorkspace, ControlIAndTheSlotInvertThePointChecks)
{
    zlExampleOptions o;
    o.monitor = true;
    open(o);
    work->m_monitorPointsItem->child(1)->setCheckState(0, Qt::Unchecked);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier);
    QCoreApplication::sendEvent(window.get(), &key);
    EXPECT_FALSE(window->monitorPointChecked(0));
    EXPECT_TRUE(window->monitorPointChecked(1));
    window->onInversShowMP();
    EXPECT_TRUE(window->monitorPointChecked(0));
    EXPECT_FALSE(window->monitorPointChecked(1));
    // The kinds' name and position items as the labels ask them.
    EXPECT_TRUE(window->monitorItemChecked(0, 0));
    EXPECT_FALSE(window->monitorItemChecked(0, 1));
    EXPECT_TRUE(window->monitorItemChecked(2, 1));
    EXPECT_FALSE(window->monitorItemChecked(6, 0));
}

TEST_F(WindowWorkspace, HoleForceHistogram)
{
    EXPECT_EQ(zlHoleForceHistogramTitle(5, -1), QString("Distribution of forces (Hole#5)"));
    EXPECT_EQ(zlHoleForceHistogramTitle(5, 3), QString("Distribution of forces in fastener #3 (Hole#5)"));

    const struct {
        QByteArray bytes;
        QVector<float> values;
    } files[] = {
        {"1.5\t2 3", {1.5f, 2.0f, 3.0f}},
        {"1  2", {1.0f, 0.0f, 2.0f}}, // an empty part between two blanks counts as 0
        {"a\t-4.25", {0.0f, -4.25f}},
        {QByteArray("4 5\0 6", 6), {4.0f, 5.0f}},
    };
    open(zlExampleOptions());
    const QString folder = temp.path() + "/project/gaps_TEST/Forces_histograms/";
    const QString file = folder + "forces_in_hole_2.txt";
    {
        // Without the folder nothing opens.
        window->showHoleForceHistogram(2, 1, Qt::red);
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    window->showHoleForceHistogram(2, 1, Qt::red); // no file
    {
        // A pipe at the file's name is neither read nor waited on: nothing opens.
        ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, file));
        bool ok = true;
        ::alarm(60); // a read that waits on the pipe is ended here, and the test with it
        window->showHoleForceHistogram(2, 1, Qt::red);
        EXPECT_TRUE(zlReadHoleForces(zlOutsidePath(file), &ok).isEmpty());
        ::alarm(0);
        EXPECT_FALSE(ok);
        zlRemoveOddInput(file);
    }
    for (const auto& f : files) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        out.close();
        bool ok = false;
        EXPECT_EQ(zlReadHoleForces(zlOutsidePath(file), &ok), f.values);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    EXPECT_TRUE(zlReadHoleForces(zlOutsidePath(folder + "none.txt"), &ok).isEmpty());
    EXPECT_FALSE(ok);

    zlModalDriver driver;
    driver.then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QString("Distribution of forces (Hole#2)"));
        static_cast<QDialog*>(w)->reject();
    });
    window->showHoleForceHistogram(2, -1, Qt::red);
    window->showHoleForceHistogram(5, -1, Qt::red); // no such hole: nothing
}

// A link at the project's "Forces_histograms", relative as a received project ships it, to a folder
// of the user's with a hole's forces: no histogram of where it leads is shown; once a real folder
// of the program's stands there, its own is.
TEST_F(WindowWorkspace, HoleForceHistogramBehindALinkIsNotShown)
{
    open(zlExampleOptions());
    const QString histograms = temp.path() + "/project/gaps_TEST/Forces_histograms";
    const QString other = temp.path() + "/other";
    ASSERT_TRUE(QDir().mkpath(other) && QDir().mkpath(temp.path() + "/project/gaps_TEST"));
    for (const QString& folder : {other, histograms + ".real"}) {
        QFile out(folder + "/forces_in_hole_2.txt");
        ASSERT_TRUE(QDir().mkpath(folder) && out.open(QIODevice::WriteOnly));
        out.write("1 2 3");
    }
    ASSERT_EQ(::symlink("../../other", QFile::encodeName(histograms).constData()), 0);

    zlModalDriver driver;
    driver.then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    ::alarm(60); // a second histogram that nobody closes is ended here, and the test with it
    window->showHoleForceHistogram(2, 7, Qt::red);
    ASSERT_TRUE(QFile::remove(histograms) && QDir().rename(histograms + ".real", histograms));
    window->showHoleForceHistogram(2, 9, Qt::red);
    ::alarm(0);
    EXPECT_EQ(driver.seenTitles, QStringList{"Distribution of forces in fastener #9 (Hole#2)"});
}

TEST_F(WindowWorkspace, ProjectedPointsHiddenWithoutExchangeFolder)
{
    open(zlExampleOptions());
    ASSERT_TRUE(work->m_projectedPointsItem);
    EXPECT_TRUE(work->m_projectedPointsItem->isHidden());
    EXPECT_FALSE(work->m_gridItem->isHidden());
}

TEST_F(WindowWorkspace, OpenCloseAndOpenAnotherWithTheDockShown)
{
    zlExampleOptions o;
    o.monitor = true;
    open(o);
    showTree(work->m_treeMonitor);
    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE); // should it ask to save: Don't save
    window->onActionCloseProject();
    EXPECT_FALSE(window->scene());
    for (QTreeWidget* tree :
         {static_cast<QTreeWidget*>(work->m_treeGeometry), static_cast<QTreeWidget*>(work->m_treeFFE),
          static_cast<QTreeWidget*>(work->m_treeMonitor), static_cast<QTreeWidget*>(work->m_treeOperation)})
        EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(work->m_monitorPointsItem);
    EXPECT_FALSE(window->monitorPointChecked(0));

    // Another project: a different grid, two nets, no monitor points.
    zlExampleOptions other;
    other.gridSize = 4;
    other.twoNets = true;
    other.projectName = "other";
    const QString folder = temp.path() + "/other";
    ASSERT_TRUE(zlWriteExampleProject(other, folder));
    host->folder = folder;
    ASSERT_TRUE(window->onActionOpenProject(zlExampleProjectPath(other, folder)));
    s = window->scene();
    EXPECT_EQ(findItemText(work->m_treeGeometry, 1, 0), QString("Base net 32 nodes"));
    EXPECT_EQ(work->m_monitorPointsItem->childCount(), 0);
    EXPECT_FALSE(work->tabs()->isTabEnabled(7));
    EXPECT_EQ(work->tabs()->currentIndex(), 0); // the Monitor tab was current
    // A Calculate and a label pass read the trees of the new project.
    EXPECT_TRUE(window->onActionCalculate());
    s->draw();
}

TEST_F(WindowWorkspace, HostRebuildsTheTreeOfEachKind)
{
    open(zlExampleOptions());
    const struct {
        zlTreeKind kind;
        std::function<void(zlNetScene&)> change;
        QTreeWidget* tree;
        int topItems; // afterwards
    } cases[] = {
        {zlTREE_STAGE, [](zlNetScene& n) { n.copyStage(0); }, work->m_treeOperation, 2},
        {zlTREE_FASTENER, [](zlNetScene& n) { n.currentStageObject()->clearTerms(); }, work->m_treeFFE, 2},
        {zlTREE_HOLE, [](zlNetScene& n) { n.defaultFasteners.clear(); }, work->m_treeHole, 2},
        {zlTREE_PROBE,
         [](zlNetScene& n) {
             zlThroughConnectionTerm* probe = zlCreateTerm(zlTermProbe);
             probe->name = "P";
             n.currentStageObject()->addTerm(probe);
         },
         work->m_treeProbe, 2},
        {zlTREE_INITGAP, [](zlNetScene& n) { zlAddStgSet(n, 0, 1, {zlPoint("M", 0, 0, 0, 0)}, 1); },
         work->m_treeInitGap, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        c.change(*s);
        EXPECT_NE(c.tree->topLevelItemCount(), c.topItems);
        window->rebuildTree(c.kind);
        EXPECT_EQ(c.tree->topLevelItemCount(), c.topItems);
    }
}

// A rebuild after an edit leaves every item expanded or collapsed as the user left it: each
// item with children is turned from what the builder gave it, the tree rebuilt, and the items
// read again.
TEST_F(WindowWorkspace, TreesKeepTheirExpansionAcrossRebuilds)
{
    open(zlExampleOptions());
    auto parents = [](QTreeWidget* tree) {
        QVector<QTreeWidgetItem*> found;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            if (item->childCount() == 0)
                return;
            found.append(item);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i));
        return found;
    };
    const struct {
        const char* name;
        QTreeWidget* tree;
        std::function<void()> rebuild;
    } cases[] = {
        {"geometry", work->m_treeGeometry, [this] { work->buildModelTree(); }},
        {"fasteners", work->m_treeFFE, [this] { window->rebuildTree(zlTREE_FASTENER); }},
        {"clamps", work->m_treeClamp, [this] { window->rebuildTree(zlTREE_FASTENER); }},
        {"holes", work->m_treeHole, [this] { window->rebuildTree(zlTREE_HOLE); }},
        {"stages", work->m_treeOperation, [this] { window->rebuildTree(zlTREE_STAGE); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<QTreeWidgetItem*> items = parents(c.tree);
        ASSERT_FALSE(items.isEmpty());
        QVector<bool> wanted;
        for (QTreeWidgetItem* item : items) {
            item->setExpanded(!item->isExpanded());
            wanted.append(item->isExpanded());
        }
        c.rebuild();
        items = parents(c.tree);
        ASSERT_EQ(items.size(), wanted.size());
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(items.at(i)->isExpanded(), wanted.at(i)) << items.at(i)->text(0).toStdString();
    }
}

// A fastener group that an edit empties and a later one fills again comes back as the user left
// it: expanded through Remove fastenings and its undo.
TEST_F(WindowWorkspace, FastenerGroupComesBackExpanded)
{
    open(zlExampleOptions());
    host->passOn = true; // the commands' tree rebuilds reach the window
    QTreeWidget* tree = work->m_treeFFE;
    auto group = [tree]() -> QTreeWidgetItem* {
        const QList<QTreeWidgetItem*> found = tree->findItems("ExampleFastener", Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };
    ASSERT_NE(group(), nullptr);
    EXPECT_FALSE(group()->isExpanded());
    group()->setExpanded(true);
    window->onActionRemoveFastenings();
    EXPECT_EQ(group(), nullptr);
    window->onActionUndo();
    ASSERT_NE(group(), nullptr);
    EXPECT_TRUE(group()->isExpanded());
    // A closed project takes its trees' expansion with it: the next one starts as built.
    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE); // should it ask to save: Don't save
    window->onActionCloseProject();
    ASSERT_EQ(window->scene(), nullptr);
    ASSERT_EQ(window->loadProject(projectPath), 0);
    ASSERT_NE(group(), nullptr);
    EXPECT_FALSE(group()->isExpanded());
}

// In a narrow dock no row of the fastener and hole trees is cut short: each row's cell holds its
// icon and its whole text ("..., F = ... daN, D = ... mm"), and the tree scrolls sideways.
TEST_F(WindowWorkspace, NarrowDockCutsNoRow)
{
    open(zlExampleOptions());
    for (QTreeWidget* tree :
         {static_cast<QTreeWidget*>(work->m_treeFFE), static_cast<QTreeWidget*>(work->m_treeHole)}) {
        SCOPED_TRACE(tree->headerItem()->text(0).toStdString());
        showTree(tree);
        tree->expandAll();
        QApplication::processEvents();
        const QFontMetrics metrics(tree->font());
        const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        // Each row's width with the fonts of this display, icon included.
        QVector<QPair<QTreeWidgetItem*, int>> rows;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c) {
                QTreeWidgetItem* item = tree->topLevelItem(i)->child(c);
                if (item->text(0).contains(", D = "))
                    rows.append({item, metrics.horizontalAdvance(item->text(0)) +
                                           (item->icon(0).isNull() ? 0 : icon)});
            }
        }
        ASSERT_FALSE(rows.isEmpty());
        int narrowest = rows.first().second;
        for (const auto& row : qAsConst(rows))
            narrowest = std::min(narrowest, row.second);
        // The dock made so narrow that its tree shows half of the narrowest row.
        const int frame = work->width() - tree->viewport()->width();
        work->setFixedWidth(frame + narrowest / 2);
        QApplication::processEvents();
        for (const auto& row : qAsConst(rows)) {
            ASSERT_LT(tree->viewport()->width(), row.second) << "the dock is narrower than the row";
            EXPECT_GE(tree->visualItemRect(row.first).width(), row.second)
                << row.first->text(0).toStdString();
        }
    }
}
