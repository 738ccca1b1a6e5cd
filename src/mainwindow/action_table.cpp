// The window's menus, built from the menu places of its actions.
#include "mainwindow/action_table.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace
{

// One menu: its title and where it sits (zlMENU_NONE: on the menu bar, in table order). A menu
// comes after the menu that holds it.
struct zlMenuRow {
    zlMenuId id;
    // Kept as the untranslated source text; zlBuildMenus translates it when the menus are built.
    const char* title;
    zlMenuPlace place;
};

const zlMenuRow kMenuRows[] = {
    {zlMENU_FILE, QT_TRANSLATE_NOOP("zlWinMain", "&File"), kNoMenu},
    {zlMENU_VIEW, QT_TRANSLATE_NOOP("zlWinMain", "&View"), kNoMenu},
    {zlMENU_VIEW_POINT, QT_TRANSLATE_NOOP("zlWinMain", "View point"), {zlMENU_VIEW, 104}},
    {zlMENU_CONTROL_TYPE, QT_TRANSLATE_NOOP("zlWinMain", "Control type"), {zlMENU_VIEW, 105}},
    {zlMENU_GAP, QT_TRANSLATE_NOOP("zlWinMain", "&Gap"), kNoMenu},
    {zlMENU_FASTENING, QT_TRANSLATE_NOOP("zlWinMain", "&Fastening"), kNoMenu},
    {zlMENU_TOOLS, QT_TRANSLATE_NOOP("zlWinMain", "&Tools"), kNoMenu},
    {zlMENU_HELP, QT_TRANSLATE_NOOP("zlWinMain", "&Help"), kNoMenu},
};

} // namespace

void zlBuildMenus(QMenuBar* bar, const QVector<zlMenuEntry>& entries)
{
    // A copy, because the submenus join the caller's entries before sorting.
    QVector<zlMenuEntry> all = entries;
    // Indexed by menu id, so zlMENU_HELP has to stay the last enumerator.
    QMenu* menus[zlMENU_HELP + 1] = {};
    for (const zlMenuRow& row : kMenuRows) {
        const QString title = QCoreApplication::translate("zlWinMain", row.title);
        if (row.place.menu == zlMENU_NONE) {
            menus[row.id] = bar->addMenu(title);
        } else {
            // The holding menu becomes the Qt parent and deletes the submenu with itself; its slot
            // must be filled by an earlier row.
            menus[row.id] = new QMenu(title, menus[row.place.menu]);
            all.append({row.place, menus[row.id]->menuAction()});
        }
    }
    // Submenus were appended last, so at an equal order they follow the caller's entries.
    std::stable_sort(all.begin(), all.end(), [](const zlMenuEntry& a, const zlMenuEntry& b) {
        return a.place.menu < b.place.menu || (a.place.menu == b.place.menu && a.place.order < b.place.order);
    });
    for (int i = 0; i < all.size(); ++i) {
        const zlMenuPlace& place = all.at(i).place;
        if (place.menu == zlMENU_NONE)
            continue;
        QMenu* menu = menus[place.menu];
        // Orders 105 and 201 fall in sections 1 and 2 and get a separator between them, 104 and
        // 105 do not. Comparing only within one menu keeps a separator from opening a menu.
        if (i > 0 && all.at(i - 1).place.menu == place.menu &&
            all.at(i - 1).place.order / 100 != place.order / 100)
            menu->addSeparator();
        menu->addAction(all.at(i).action);
    }
}
