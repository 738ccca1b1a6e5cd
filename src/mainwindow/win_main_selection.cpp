// Selection in the 3D view: the rectangle dragged with a quad selection tool becomes one undoable
// selection command over the holes or fixtures of the selection mode inside it.
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"
#include "view3d/gl_widget.h"

#include <QUndoStack>

void zlWinMain::onSelectRect(float x1, float y1, float x2, float y2)
{
    zlNetScene* s = scene();
    if (!s)
        return;
    QVector<int> indices;
    s->selectInRectangle(zlV2f(x1, y1), zlV2f(x2, y2), m_view->camera, indices);
    const int mode = s->selectionMode;
    if (indices.isEmpty() || mode < zlSELECTION_HOLE_GROUP || mode > zlSELECTION_CLAMP_GROUP)
        return;
    if (s->toolMode == zlTOOL_SELECT_QUAD)
        m_undoStack->push(new zlCommandSelectSet(indices, mode, true));
    else if (s->toolMode == zlTOOL_UNSELECT_QUAD)
        m_undoStack->push(new zlCommandSelectSet(indices, mode, false));
}
