// The window with the generated example project open, its workspace dock shown offscreen, and a
// text dump of a tree: one line per item with its texts, identifier, flags, check state and
// icon, children indented.
#pragma once

#include "dialogs/win_trees.h"
#include "dialogs/win_work.h"
#include "examples/example_project.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"
#include "window_fixture.h"

#include "../initgap/initgap_test_scene.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegExp>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// "text | column 1 | #identifier | flags | [x] or [ ] | icon"; the parts an item lacks are left
// out. Flags: S selectable, E editable, C user-checkable, N enabled.
inline QString zlDumpItem(const QTreeWidgetItem* item)
{
    QStringList parts{item->text(0)};
    for (int c = 1; c < item->columnCount(); ++c)
        if (!item->text(c).isEmpty())
            parts << item->text(c);
    const QVariant id = item->data(0, Qt::UserRole);
    if (id.isValid())
        parts << QStringLiteral("#") + QString::number(id.toInt());
    const Qt::ItemFlags f = item->flags();
    QString flags;
    if (f & Qt::ItemIsSelectable)
        flags += QLatin1Char('S');
    if (f & Qt::ItemIsEditable)
        flags += QLatin1Char('E');
    if (f & Qt::ItemIsUserCheckable)
        flags += QLatin1Char('C');
    if (f & Qt::ItemIsEnabled)
        flags += QLatin1Char('N');
    parts << flags;
    const QVariant check = item->data(0, Qt::CheckStateRole);
    if (check.isValid())
        parts << (check.toInt() == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"));
    if (!item->icon(0).isNull())
        parts << QStringLiteral("icon");
    return parts.join(QStringLiteral(" | "));
}

inline void zlDumpItems(const QTreeWidgetItem* item, int depth, QStringList& lines, int maxChildren)
{
    lines << QString(depth * 2, QLatin1Char(' ')) + zlDumpItem(item);
    for (int c = 0; c < item->childCount() && c < maxChildren; ++c)
        zlDumpItems(item->child(c), depth + 1, lines, maxChildren);
}

// The whole tree, at most maxChildren children of an item.
inline QStringList zlDumpTree(const QTreeWidget* tree, int maxChildren = 1000)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        zlDumpItems(tree->topLevelItem(i), 0, lines, maxChildren);
    return lines;
}

// The newest gap file of the base net in the project's "calc_gap" folder, as tokens.
inline QStringList zlNewestGapTokens(const QString& projectFolder)
{
    const QDir dir(projectFolder + "/calc_gap");
    const QStringList files = dir.entryList({"calc*_net0.dat"}, QDir::Files, QDir::Time);
    if (files.isEmpty())
        return {};
    QFile f(dir.filePath(files.first()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QRegExp("[\\s;,]+"), Qt::SkipEmptyParts);
}

class zlWorkspaceTest : public zlWindowTest
{
  protected:
    // Writes the example of the options into the temporary folder and opens it in the window.
    void open(const zlExampleOptions& options)
    {
        buildWindow(temp.path() + "/tmp");
        const QString folder = temp.path() + "/project";
        QString failed;
        ASSERT_TRUE(zlWriteExampleProject(options, folder, &failed)) << failed.toStdString();
        host->folder = folder;
        projectPath = zlExampleProjectPath(options, folder);
        ASSERT_EQ(window->loadProject(projectPath), 0);
        work = window->workspace();
        s = window->scene();
        ASSERT_TRUE(work && s);
    }

    // Shows the window with the tree's tab current, so that its items have places on the screen.
    void showTree(QTreeWidget* tree)
    {
        window->resize(1200, 900);
        // The view leaves the window: the offscreen platform has no OpenGL for a window with it.
        if (window->centralWidget() == window->view())
            window->takeCentralWidget();
        window->show();
        work->tabs()->setCurrentWidget(tree);
        work->resize(400, 800);
        QApplication::processEvents();
    }

    // A point of the item's row in column 0, right of its text's start.
    QPoint centreOf(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        tree->scrollToItem(item);
        const QRect row = tree->visualItemRect(item);
        return QPoint(tree->columnViewportPosition(0) + tree->columnWidth(0) - 10, row.center().y());
    }

    void click(QTreeWidget* tree, QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(tree->viewport(), button, Qt::NoModifier, centreOf(tree, item));
    }

    // A right press on the item; the entry of the menu that opens (none: the menu is closed) is
    // chosen by the keyboard. The titles of the popups seen.
    QStringList rightPress(QTreeWidget* tree, QTreeWidgetItem* item, const QString& entry)
    {
        QStringList seen;
        QTimer::singleShot(0, [&seen, entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                seen << a->text();
            for (QAction* a : menu->actions())
                if (a->text() == entry)
                    menu->setActiveAction(a);
            if (entry.isEmpty())
                menu->close();
            else
                QTest::keyClick(menu, Qt::Key_Return);
        });
        // The command chosen rebuilds the tree: the item is gone by the release.
        const QPoint at = centreOf(tree, item);
        QTest::mousePress(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QApplication::processEvents();
        return seen;
    }

    QString projectPath;
    zlWinWork* work = nullptr;
    zlNetScene* s = nullptr;
};

// A stg point set of the parts with the points (masters first, then slaves) and one quadrangle
// over the first four points whose masters are the given corner numbers; appended to the scene,
// shown.
inline zlStgPointSet* zlAddStgSet(zlNetScene& scene, int partA, int partB, const QVector<zlStgPoint>& points,
                                  int masterCount, const QVector<int>& quadMasters = {})
{
    auto set = std::make_unique<zlStgPointSet>();
    set->partA = partA;
    set->partB = partB;
    set->allocatePoints(points.size());
    for (int i = 0; i < points.size(); ++i) {
        set->setPoint(i, points.at(i));
        if (i < masterCount)
            set->appendMaster(i + 1);
        else
            set->appendSlave(i + 1);
    }
    if (!quadMasters.isEmpty()) {
        zlStgQuadrangle q;
        q.corners = {{1, 2, 3, 4}};
        q.masters = quadMasters;
        set->appendQuadrangle(q);
    }
    zlStgPointSet* raw = set.get();
    scene.appendStencilRecord(std::move(set));
    scene.appendStencilFlag();
    scene.stgPointSetVisible.back() = 1;
    return raw;
}

// A named point with a value.
inline zlStgPoint zlPoint(const QString& name, float x, float y, float z, float value)
{
    return zlMakeStgPoint(x, y, z, value, name);
}
