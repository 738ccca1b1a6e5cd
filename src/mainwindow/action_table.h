// What a row of the window's action tables declares beyond its bar: what its trigger runs and its
// place in the menus; and the menus themselves, built from those places.
#pragma once

#include <QAction>
#include <QVector>

class QMenuBar;
class zlWinMain;

// The menus of the window, in the order of the menu bar; the two camera menus sit inside "View".
enum zlMenuId {
    zlMENU_NONE = 0,
    zlMENU_FILE,
    zlMENU_VIEW,
    zlMENU_VIEW_POINT,
    zlMENU_CONTROL_TYPE,
    zlMENU_GAP,
    zlMENU_FASTENING,
    zlMENU_TOOLS,
    zlMENU_HELP
};

// Where an action sits in the menus: its menu (zlMENU_NONE: in none) and its order there. The
// hundreds of the order number the menu's sections; a separator stands between two sections.
struct zlMenuPlace {
    zlMenuId menu;
    int order;
};

constexpr zlMenuPlace zlMenuAt(zlMenuId menu, int order)
{
    return {menu, order};
}
const zlMenuPlace kNoMenu = zlMenuAt(zlMENU_NONE, 0);

struct zlMenuEntry {
    zlMenuPlace place;
    QAction* action;
};

// Adds the window's menus to the bar and fills them with the entries: each menu's entries by
// order, entries of equal order in the sequence given.
void zlBuildMenus(QMenuBar* bar, const QVector<zlMenuEntry>& entries);

// Connects the trigger of an action to what it runs in the window; null for an action whose
// trigger runs nothing of the window.
using zlActionSlot = void (*)(QAction* action, zlWinMain* window);

// The trigger runs a member function of the window (a table that names one includes the window's
// header).
template <auto slot, typename Window = zlWinMain> void zlRunsInWindow(QAction* action, Window* window)
{
    QObject::connect(action, &QAction::triggered, window, slot);
}

// The trigger runs a member function of the window's 3D view; nothing while it has none.
template <auto slot, typename Window = zlWinMain> void zlRunsInView(QAction* action, Window* window)
{
    if (auto* view = window->view())
        QObject::connect(action, &QAction::triggered, view, slot);
}
