// The labels over the 3D view: fixture info labels, monitor labels, the pick label, and the
// colour-scale pictures at the left.
#include "calc/fixture_terms.h"
#include "calc/monitor_points.h"
#include "calc/stage.h"
#include "foundation/host.h"
#include "foundation/shown_text.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "scene/scene_drawing.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// "F=" and a force raised to at least 0 and truncated to a whole number; a force beyond the int
// range shows the range's end and one that is no number says so, instead of an undefined
// conversion.
QString wholeForceText(double value)
{
    // Tested first because std::max and std::min would pass a NaN through to the integer
    // conversion.
    if (std::isnan(value))
        return QStringLiteral("F=nan");
    // -3.2 gives 0, 12.9 gives 12 and 5e9 gives 2147483647.
    const double raised = std::min(std::max(value, 0.0), double(std::numeric_limits<int>::max()));
    return QString::asprintf("F=%d", static_cast<int>(raised));
}

// The format must hold exactly three floating-point conversions, since the arguments are passed
// through a variable argument list.
QString triple(const char* format, const zlV3d& v)
{
    return QString::asprintf(format, double(v.x), double(v.y), double(v.z));
}

QString forceVector(const zlV3d& f)
{
    return triple(" ForceX=%5.2f ForceY=%5.2f ForceZ=%5.2f", f);
}

// A probe's value or a fixture's result after the label name of the shown kind; nothing for the
// kinds without a label name.
QString resultItem(int kind, float value)
{
    const QString name = zlResultLabelName(kind);
    if (name.isEmpty())
        return QString();
    // Six fixed decimals, then the unit: 0.25 reads as the name followed by "=0.250000", a space
    // and the unit.
    return name + QStringLiteral("=") + QString::number(double(value), 'f', 6) + QLatin1Char(' ') +
           zlResultUnit(kind);
}

QLabel* newFixtureLabel(QWidget* view, const QFont* font)
{
    // The view becomes the parent, so it deletes any label that is still alive when it goes.
    auto* label = new QLabel(view);
    // A fixture's name comes from the project's files: shown as it is, never as markup.
    label->setTextFormat(Qt::PlainText);
    // A label normally leaves its background unpainted, so the white takes effect only together
    // with setAutoFillBackground.
    QPalette white = label->palette();
    white.setColor(QPalette::Window, QColor(255, 255, 255));
    label->setPalette(white);
    label->setAutoFillBackground(true);
    label->setFrameStyle(QFrame::StyledPanel);
    if (font)
        label->setFont(*font);
    return label;
}

} // namespace

QStringList zlColourScaleNumbers(float minimum, float maximum, int decimals)
{
    QStringList numbers;
    for (int k = 0; k < 6; ++k) {
        // The step is computed in double from both ends. For 0 to 10 the numbers are 10, 8, 6, 4,
        // 2 and 0, and equal ends give the same number six times.
        const double value = double(maximum) - k * (double(maximum) - double(minimum)) / 5.0;
        numbers.append(QString::number(value, 'f', decimals));
    }
    return numbers;
}

QImage zlColourScalePicture(float minimum, float maximum, int decimals, const QFont& font)
{
    QImage picture(QStringLiteral(":/gapcolor_vert.png"));
    if (picture.isNull())
        return picture;
    // Painting needs a format QPainter supports, which an indexed PNG would not give.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&picture);
    painter.setFont(font);
    // The baselines run from 19 for the maximum in steps of 63 down to 334 for the minimum.
    const QStringList numbers = zlColourScaleNumbers(minimum, maximum, decimals);
    for (int k = 0; k < numbers.size(); ++k)
        painter.drawText(QPoint(32, 19 + 63 * k), numbers.at(k));
    painter.end();
    return picture;
}

// Turns a model point and a text into a label rectangle whose top left corner is the projected
// point. On false, rect is untouched, so callers must keep the old place or find another.
bool zlNetScene::labelRect(const zlV3d& modelPoint, const QString& text, QRect& rect) const
{
    if (!glWidget || !mainFont || !mainFontMetrics)
        return false;
    const zlV3d d = zlModelToDisplay(modelPoint);
    double x = 0.0;
    double y = 0.0;
    if (!glWidget->camera.projectPoint(zlVec3d(d.x, d.y, d.z), x, y))
        return false;
    // The point size is added as side room: a text 80 wide in a 9 point font gets a rectangle 89
    // wide.
    const QRect bounds = mainFontMetrics->boundingRect(text);
    rect = QRect(static_cast<int>(x), static_cast<int>(y), bounds.width() + mainFont->pointSize(),
                 bounds.height());
    return true;
}

// Returns false when the fixture must show no label. True does not promise any text: with no field
// bits set, the text can be empty.
bool zlNetScene::fixtureLabelText(int i, QString& text, zlV3d& anchor) const
{
    const zlThroughConnectionTerm* t = fixture(i);
    if (!t || t->type < 0 || t->type >= typeCount || !typeVisible[t->type])
        return false;
    const int at = t->shownPartIndex;
    zlV3d position;
    zlV3d normal;
    float sign = 0.0f;
    if (t->isInHole()) {
        const zlHoleTerm* h = hole(static_cast<const zlFixtureTerm*>(t)->holeIndex);
        // A fixture naming no hole has no place for a label.
        if (!h || h->startPositions.isEmpty())
            return false;
        // The label hangs at the hole's first position, while the position written in it is that
        // of the shown part. An index outside the list gives a default vector instead of failing.
        anchor = h->startPositions.first();
        position = h->startPositions.value(at);
        normal = h->normal;
        const zlV3d start = t->startPositions.value(0);
        const zlV3d end = t->endPositions.isEmpty() ? zlV3d() : t->endPositions.last();
        // Forces are given relative to the hole's normal. With normal (0, 0, 1), start z 0 and end
        // z 5, the product is -5, so the sign is -1 and a force of 12 reads -12.
        sign = normal.dot(start - end) < 0.0f ? -1.0f : 1.0f;
    } else {
        if (t->startPositions.isEmpty())
            return false;
        anchor = t->startPositions.first();
        position = t->startPositions.value(at);
        normal = t->normal;
    }

    const int32_t mask = t->fieldMask;
    text.clear();
    if (t->type == zlTermProbe) {
        const float v = static_cast<const zlProbeTerm*>(t)->result;
        // Values at or beyond the limit on either side mean no result and are left out; a NaN
        // fails both comparisons and is left out too.
        if (v > -zlNoTermResult && v < zlNoTermResult)
            text += resultItem(resultKind, v);
    }
    if (t->isInHole()) {
        const auto* f = static_cast<const zlFixtureTerm*>(t);
        if (mask & zlFIELD_NORMAL_FORCE) {
            // A drill lists all its normal forces. Other types in holes show one: the stored,
            // signed force at zero stiffness, otherwise the computed value without the sign and
            // never below 0.
            if (t->type == zlTermDrill) {
                text += QStringLiteral(" ForceN=");
                for (float value : static_cast<const zlDrillTerm*>(t)->normalForces)
                    text += QString::number(double(sign * value), 'f', 2) + QStringLiteral("; ");
            } else if (stiffness == 0.0f) {
                text += QString::asprintf(" ForceN=%5.2f", double(sign * f->forceN));
            } else {
                text += wholeForceText(fixtureValue(i));
            }
        }
        if (mask & zlFIELD_FORCE_3D)
            text += forceVector(zlV3d(sign * f->forceX, sign * f->forceY, sign * f->forceZ));
        if (mask & zlFIELD_RESULT)
            text += resultItem(resultKind, f->result);
    }
    if (t->type == zlTermClamp) {
        const auto* c = static_cast<const zlClampTerm*>(t);
        // Clamp forces are shown as vector lengths, so they carry no sign; the 3D field below
        // gives the components.
        if (mask & zlFIELD_CLAMP_FORCES) {
            text += QStringLiteral(" ForceN=");
            for (const zlV3d& f : c->forces)
                text += QString::number(double(f.length()), 'f', 2) + QStringLiteral("; ");
        }
        if (mask & zlFIELD_FORCE_3D)
            for (const zlV3d& f : c->forces)
                text += forceVector(f);
    }
    if (mask & zlFIELD_POSITION)
        text += triple(" Pos=(%5.2f %5.2f %5.2f)", position);
    if (mask & zlFIELD_DIRECTION)
        text += triple(" Normal=(%5.2f %5.2f %5.2f)", normal);
    if (mask & zlFIELD_NAME)
        text += QStringLiteral(" Name=") + t->name;
    return true;
}

// An index out of range gives an empty text. The host's check marks decide which items appear:
// item 0 is the name, item 1 the position, and the components are asked for separately.
QString zlNetScene::monitorLabelText(int j) const
{
    QString text;
    if (j < 0 || j >= monitorPoints.size())
        return text;
    const zlMonitorPointBase* p = monitorPoints.at(j);
    const zlHost* host = zlCurrentHost();
    if (host->monitorItemChecked(p->kind, 0))
        text += p->name;
    if (host->monitorItemChecked(p->kind, 1))
        text += triple(" Pos=(%5.2f %5.2f %5.2f)", p->position);
    // Bounded by the component count and by the stored values, so a point with fewer values than
    // components shows just those it has.
    for (int c = 0; c < p->componentCount && c < static_cast<int>(p->values.size()); ++c)
        if (host->monitorComponentChecked(p->kind, c))
            text += QStringLiteral("  ") + zlMonitorComponentDescription(p->kind, c) + QStringLiteral("=") +
                    QString::number(double(p->values[static_cast<size_t>(c)]), 'g', 6);
    return text;
}

// Called from draw with the range found while drawing the fixtures. The second legend is first set
// from gapScaleVisible and then hidden again if fastener colouring needs the first one.
void zlNetScene::updateColourBars(float fastenerMinimum, float fastenerMaximum)
{
    if (legendLabel2)
        legendLabel2->setVisible(gapScaleVisible);
    if (!legendLabel)
        return;
    if (fastenerColorByDiameter || fastenerColorByTension) {
        // The picture is rebuilt on every call because the range can change with each draw. Zero
        // decimals round the numbers, so a narrow range can show the same number more than once.
        setLegendPicture(legendLabel,
                         QPixmap::fromImage(zlColourScalePicture(fastenerMinimum, fastenerMaximum, 0,
                                                                 labelFont ? *labelFont : QFont())));
        legendLabel->show();
        if (legendLabel2)
            legendLabel2->hide();
    } else {
        legendLabel->setVisible(holeColorMode != zlHOLE_COLOR_NONE);
    }
}

void zlNetScene::updateFixtureLabels()
{
    // Switching the labels off deletes them; switching them on again rebuilds them through the
    // count test below.
    if (!showFixtureLabels) {
        for (QLabel* l : qAsConst(fixtureLabels))
            l->hide();
        qDeleteAll(fixtureLabels);
        fixtureLabels.clear();
        return;
    }
    const int count = fixtureCount();
    if (fixtureLabels.size() != count) {
        for (QLabel* l : qAsConst(fixtureLabels))
            l->hide();
        qDeleteAll(fixtureLabels);
        fixtureLabels.clear();
        // One label per term, so that label i stays the label of term i; each is shown when it
        // is first placed.
        for (int i = 0; i < count; ++i) {
            QLabel* label = newFixtureLabel(glWidget, mainFont);
            label->hide();
            fixtureLabels.append(label);
        }
    }
    for (int i = 0; i < count; ++i) {
        QString text;
        zlV3d anchor;
        // A fixture whose type is hidden, or that has no place, shows no label; one out of view
        // keeps its label where it was.
        if (!fixtureLabelText(i, text, anchor)) {
            fixtureLabels.at(i)->hide();
            continue;
        }
        // Escaped before measuring, so that the rectangle fits the text really shown.
        text = zlEscapedControls(text, zlLINE_ENDS_KEPT);
        QRect rect;
        if (!labelRect(anchor, text, rect))
            continue;
        QLabel* label = fixtureLabels.at(i);
        label->setGeometry(rect);
        label->setText(text);
        label->show();
    }
}

// Unlike the fixture labels, these are only hidden here, never created or deleted. Label j belongs
// to point j, and the loop stops at the shorter list.
void zlNetScene::updateMonitorLabels()
{
    if (!showMonitorLabels) {
        for (QLabel* l : qAsConst(monitorLabels))
            l->hide();
        return;
    }
    const zlHost* host = zlCurrentHost();
    for (int j = 0; j < monitorPoints.size() && j < monitorLabels.size(); ++j) {
        const zlMonitorPointBase* p = monitorPoints.at(j);
        // Kind and part index are range-checked before they index the visibility arrays, so the
        // order of these tests matters.
        if (!host->monitorPointChecked(j) || p->kind < 0 || p->kind >= monitorKindCount ||
            !monitorKindVisible[p->kind] || p->partIndex < 0 || p->partIndex >= maxParts ||
            !partVisible[p->partIndex]) {
            monitorLabels.at(j)->hide();
            continue;
        }
        const QString text = zlEscapedControls(monitorLabelText(j), zlLINE_ENDS_KEPT);
        QRect rect;
        // A point that cannot be projected leaves its label as it was, including whether it is
        // shown.
        if (!labelRect(p->position, text, rect))
            continue;
        QLabel* label = monitorLabels.at(j);
        label->setGeometry(rect);
        label->setText(text);
        label->show();
    }
}

void zlNetScene::updatePickLabel()
{
    // Done before the tool mode is tested, so an emptied text hides the label in every mode.
    // Leaving the mode with text still set does not hide it here.
    if (infoLabel && pickInfoText.isEmpty())
        infoLabel->hide();
    if (toolMode != zlTOOL_POINT_EXPLORE || pickInfoText.isEmpty() || !infoLabel || !mainFont ||
        !mainFontMetrics)
        return;
    QRect rect;
    const QString text = zlEscapedControls(pickInfoText, zlLINE_ENDS_KEPT);
    // Without a read-out point, or when that point cannot be projected, the label falls back to
    // the screen position of the pick, with the same size rule as labelRect.
    if (!readOutHasPoint || !labelRect(readOutPoint, text, rect)) {
        const QRect bounds = mainFontMetrics->boundingRect(text);
        rect = QRect(static_cast<int>(pickScreenX), static_cast<int>(pickScreenY),
                     bounds.width() + mainFont->pointSize(), bounds.height());
    }
    infoLabel->setGeometry(rect);
    infoLabel->setText(text);
    infoLabel->show();
}

void zlNetScene::placeLabels()
{
    // Taken before the updates so that the trails are cleared only when a label was moved, shown,
    // hidden, added or removed. updateFixtureLabels may delete labels listed here, so their
    // pointers must not be followed afterwards.
    const QVector<zlLabelPlace> before = labelPlaces();
    updateFixtureLabels();
    updateMonitorLabels();
    updatePickLabel();
    if (glWidget && labelPlaces() != before)
        glWidget->clearChildTrails();
}

QVector<zlLabelPlace> zlNetScene::labelPlaces() const
{
    QVector<zlLabelPlace> places;
    // The order is fixed, fixture labels, monitor labels, then the pick label, so that two
    // snapshots can be compared entry by entry. isHidden reports a label's own state even while
    // the view itself is not on screen.
    for (const QList<QLabel*>* labels : {&fixtureLabels, &monitorLabels})
        for (const QLabel* label : *labels)
            places.append({label, !label->isHidden(), label->geometry()});
    if (infoLabel)
        places.append({infoLabel, !infoLabel->isHidden(), infoLabel->geometry()});
    return places;
}
