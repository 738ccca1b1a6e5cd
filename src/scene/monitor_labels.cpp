// The monitor points in the view: their labels and their balls.
#include "scene/net_scene.h"

#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

void zlNetScene::createMonitorLabels()
{
    // The labels of the points read before (another active net's) go with them.
    for (QLabel* l : qAsConst(monitorLabels))
        l->hide();
    qDeleteAll(monitorLabels);
    monitorLabels.clear();
    for (int i = 0; i < monitorPoints.size(); ++i) {
        QLabel* label = new QLabel(glWidget);
        // A point's name comes from the project's files: shown as it is, never as markup.
        label->setTextFormat(Qt::PlainText);
        QPalette white = label->palette();
        white.setColor(QPalette::Window, Qt::white);
        label->setPalette(white);
        label->setAutoFillBackground(true);
        label->setFrameShape(QFrame::StyledPanel);
        if (mainFont)
            label->setFont(*mainFont);
        label->hide();
        monitorLabels.append(label);
    }
}

int32_t zlNetScene::drawMonitorPoints()
{
    if (!ballGlyph)
        return -1;
    int32_t result = 0;
    for (int i = 0; i < monitorPoints.size(); ++i) {
        const zlMonitorPointBase* p = monitorPoints.at(i);
        // Kinds and part slots outside the display arrays are not shown.
        if (p->kind < 0 || p->kind >= monitorKindCount || !monitorKindVisible[p->kind] || p->partIndex < 0 ||
            p->partIndex >= maxParts || !partVisible[p->partIndex])
            continue;
        ballGlyph->setColor(p->selected ? QColor(255, 127, 0, 255) : QColor(255, 0, 255, 255));
        // Positions are model points, as the monitor files give them; the ball stands where the
        // point's label is anchored, at its display coordinates.
        const zlV3d d = zlModelToDisplay(p->position);
        ballGlyph->modelMatrix.setIdentity();
        ballGlyph->modelMatrix.m[12] = d.x;
        ballGlyph->modelMatrix.m[13] = d.y;
        ballGlyph->modelMatrix.m[14] = d.z;
        result = ballGlyph->draw();
    }
    return result;
}
