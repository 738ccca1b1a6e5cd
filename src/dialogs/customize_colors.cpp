// The colours page: each colour is chosen through the host's colour dialog and applied at once;
// a cancelled dialog changes nothing.
#include "dialogs/customize_colors.h"
#include "dialogs/customize_access.h"

#include "dialogs/color_button.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "view3d/gl_geo.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QHeaderView>
#include <QLabel>

namespace
{

// Sets the alpha byte to 255 whatever the stored value holds: 0x00102030 becomes 0xff102030.
QColor opaque(uint32_t argb)
{
    return QColor::fromRgb(argb | 0xff000000u);
}

} // namespace

// Builds one table row per part, with row, button index and part number all equal. The rows are
// made once from the project open at this moment and are not rebuilt later, which is why onPressed
// checks the index again.
zlCustomizeColors::zlCustomizeColors()
{
    setupUi(this);
    m_partColors->setColumnCount(2);
    m_partColors->setHorizontalHeaderLabels({QStringLiteral("Part Name"), QStringLiteral("Color")});
    m_partColors->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_partColors->horizontalHeader()->setStretchLastSection(true);
    if (zlNetScene* s = zlCustomizeScene()) {
        const int parts = s->project.partCount;
        m_partColors->setRowCount(parts);
        for (int i = 0; i < parts; ++i) {
            m_partColors->setItem(i, 0, new QTableWidgetItem(s->partName(i)));
            auto* button = new QColorButton;
            button->m_index = i;
            button->showColor(opaque(s->partColors[i]));
            // The table takes ownership of the button, so m_partButtons only refers to it and must
            // not delete it.
            m_partColors->setCellWidget(i, 1, button);
            // One slot serves all the part buttons and tells them apart by m_index of the sender.
            connect(button, &QPushButton::pressed, this, &zlCustomizeColors::onPressed);
            m_partButtons.append(button);
        }
        m_btnFontColor->setIcon(zlColorSwatch(opaque(s->fontColor)));
        m_btnGridColor->setIcon(zlColorSwatch(s->gridColor));
        // The background colour belongs to the view, not the scene, and the view may be absent.
        if (zlGlWidget* view = zlCustomizeView())
            m_btnBGColor->setIcon(zlColorSwatch(view->backgroundColor));
        m_btnNetColor->setIcon(zlColorSwatch(s->netColor));
    }
    connect(m_btnFontColor, &QPushButton::pressed, this, &zlCustomizeColors::onFontColorPressed);
    connect(m_btnGridColor, &QPushButton::pressed, this, &zlCustomizeColors::onGridColorPressed);
    connect(m_btnBGColor, &QPushButton::pressed, this, &zlCustomizeColors::onBGColorPressed);
    connect(m_btnNetColor, &QPushButton::pressed, this, &zlCustomizeColors::onNetColorPressed);
}

// Turns a cancelled dialog into an invalid colour, so callers need a single isValid test. Black is
// a valid colour and is not mistaken for a cancel.
QColor zlCustomizeColors::askColor(const QColor& initial)
{
    bool ok = false;
    const QColor c = zlCurrentHost()->getColor(initial, QString(), &ok);
    return ok ? c : QColor();
}

void zlCustomizeColors::onFontColorPressed()
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    const QColor c = askColor(opaque(s->fontColor));
    if (!c.isValid())
        return;
    m_btnFontColor->setIcon(zlColorSwatch(c));
    // The scene keeps this colour as a packed number with full alpha: red 16, green 32, blue 48 is
    // stored as 0xff102030.
    s->fontColor = QColor(c.red(), c.green(), c.blue(), 255).rgba();
    s->updateInfoLabel();
    zlCustomizeRedraw();
}

void zlCustomizeColors::onGridColorPressed()
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    const QColor c = askColor(s->gridColor);
    if (!c.isValid())
        return;
    m_btnGridColor->setIcon(zlColorSwatch(c));
    s->gridColor = c;
    s->applyGridColor();
    s->applyPartLineColor();
    zlCustomizeRedraw();
}

// Unlike the other colours, this one can be chosen without an open scene. The view and the scene's
// labels are each updated only if present.
void zlCustomizeColors::onBGColorPressed()
{
    zlGlWidget* view = zlCustomizeView();
    const QColor c = askColor(view ? view->backgroundColor : QColor());
    if (!c.isValid())
        return;
    m_btnBGColor->setIcon(zlColorSwatch(c));
    if (view)
        view->setBackgroundColor(c);
    if (zlNetScene* s = zlCustomizeScene()) {
        // The labels carry their own palettes, so they have to be given the new colour separately
        // from the view.
        const QPalette palette(c);
        for (QLabel* label : {s->infoLabel, s->legendLabel})
            if (label)
                label->setPalette(palette);
    }
    zlCustomizeRedraw();
}

void zlCustomizeColors::onNetColorPressed()
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    const QColor c = askColor(s->netColor);
    if (!c.isValid())
        return;
    m_btnNetColor->setIcon(zlColorSwatch(c));
    s->netColor = c;
    zlCustomizeRedraw();
}

// sender() is set only while a signal is being delivered, so a direct call finds no button and
// does nothing.
void zlCustomizeColors::onPressed()
{
    zlNetScene* s = zlCustomizeScene();
    auto* button = qobject_cast<QColorButton*>(sender());
    if (!s || !button)
        return;
    const int i = button->m_index;
    // The project may have fewer parts now than when the page was built, so the index is checked
    // against the current count before the arrays are read.
    if (i < 0 || i >= s->project.partCount)
        return;
    const QColor c = askColor(opaque(s->partColors[i]));
    if (!c.isValid())
        return;
    const QColor chosen(c.red(), c.green(), c.blue(), 255);
    s->partColors[i] = chosen.rgba();
    if (i < m_partButtons.size())
        m_partButtons.at(i)->showColor(chosen);
    // A part may have no model; its colour is still stored in the scene. The model keeps separate
    // colours, so each has to be set, the secondary one only when it has such vertices.
    if (zlGlGeo* part = s->partModels[i]) {
        part->setColor(chosen);
        if (part->secondaryVertexCount > 0)
            part->setSecondaryColor(chosen);
        part->setVertexColor(chosen);
    }
    zlCustomizeRedraw();
}
