// Selection in the 3D view: the rectangle dragged with a quad selection tool becomes one undoable
// selection command over the holes or fixtures of the selection mode inside it.
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"
#include "view3d/gl_widget.h"

#include <QUndoStack>

namespace
{

// The scene's tool modes of the quad selection tools.
constexpr int kSelectQuad = 12;
constexpr int kUnselectQuad = 13;

} // namespace

void zlWinMain::onSelectRect(float x1, float y1, float x2, float y2)
{
    zlNetScene* s = scene();
    if (!s)
        return;
    QVector<int> indices;
    s->selectInRectangle(zlV2f(x1, y1), zlV2f(x2, y2), m_view->camera, indices);
    const int mode = s->selectionMode;
    if (indices.isEmpty() || mode < 1 || mode > 4)
        return;
    if (s->toolMode == kSelectQuad)
        m_undoStack->push(new zlCommandSelectSet(indices, mode, true));
    else if (s->toolMode == kUnselectQuad)
        m_undoStack->push(new zlCommandSelectSet(indices, mode, false));
}
