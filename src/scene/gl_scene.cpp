// The drawable scene: construction with its labels and fonts, destruction, boxes and the
// view's click hook.
#include "scene/gl_scene.h"

#include "calc/stage.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

namespace
{

// Pixels kept free between a colour scale and the model a fit places beside it.
constexpr int kLegendRoom = 10;

const uint32_t kFirstPartColors[6] = {0xff5dc14b, 0xff9a9a9a, 0xff807da5, 0xffcab955, 0xff96aca8, 0xffcca489};

QFont* newLabelFont()
{
    return new QFont(QStringLiteral("Arial"), 14, 75, false);
}

QLabel* newLegendLabel(QWidget* parent, const QRect& rect)
{
    QLabel* label = new QLabel(parent);
    label->setGeometry(rect);
    QPalette palette = label->palette();
    const QColor background = parent ? parent->palette().color(QPalette::Window) : QColor(0, 0, 255);
    palette.setColor(QPalette::Window, background);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::Box);
    return label;
}

} // namespace

zlGlScene::zlGlScene(zlGlWidget* view) : zlGlGeo(1), glWidget(view)
{
    setObjectName(QStringLiteral("zlGlScene"));
    for (int k = 0; k < maxParts; ++k) {
        partVisible[k] = true;
        partItems[k].part = k;
        if (k < 6) {
            partColors[k] = kFirstPartColors[k];
        } else {
            // Grey levels rise by 4 a slot and would pass 255 from slot 21 on.
            const uint32_t level = static_cast<uint32_t>(qMin(196 + 4 * (k - 6), 255));
            partColors[k] = 0xff000000u | (level << 16) | (level << 8) | level;
        }
    }
    for (bool& v : typeVisible)
        v = true;
    for (bool& v : monitorKindVisible)
        v = true;
    for (int k = 0; k < resultKindSlots; ++k) {
        userRangeMin[k] = 0.0f;
        userRangeMax[k] = 6.0f;
        userRangeBound[k] = 0.04f;
    }

    mainFont = newLabelFont();
    labelFont = newLabelFont();
    mainFontMetrics = new QFontMetrics(*mainFont);

    infoLabel = new QLabel(view);
    // What a pick tells holds names from the project's files: shown as they are, never as markup.
    infoLabel->setTextFormat(Qt::PlainText);
    QPalette white = infoLabel->palette();
    white.setColor(QPalette::Window, Qt::white);
    infoLabel->setPalette(white);
    infoLabel->setAutoFillBackground(true);
    infoLabel->setFrameShape(QFrame::StyledPanel);
    infoLabel->setFont(*mainFont);
    // Shown only while it has a text to show.
    infoLabel->hide();

    legendLabel = newLegendLabel(view, QRect(QPoint(60, 80), QPoint(199, 415)));
    legendLabel2 = newLegendLabel(view, QRect(QPoint(60, 80), QPoint(179, 415)));
}

zlGlScene::~zlGlScene()
{
    for (zlGlStl*& model : partModels) {
        delete model;
        model = nullptr;
    }
    delete ballGlyph;
    ballGlyph = nullptr;
    delete holeGlyph;
    holeGlyph = nullptr;
    for (zlPartLine& l : partLines)
        delete l.line;
    partLines.clear();
    // The holes, deleted with the net scene before this, only pointed at stage terms.
    qDeleteAll(stages);
    stages.clear();
    currentStage = -1;
    fastenerLibrary.clear();
    qDeleteAll(markers);
    markers.clear();
    for (zlGlGeo* m : stgMarkers)
        delete m;
    stgMarkers.clear();
    delete mainFont;
    delete mainFontMetrics;
    qDeleteAll(monitorLabels);
    monitorLabels.clear();
    qDeleteAll(fixtureLabels);
    fixtureLabels.clear();
    delete infoLabel;
    delete labelFont;
    delete legendLabel;
    delete legendLabel2;
    defaultFasteners.clear();
    fixtureModels.clear();
}

void zlGlScene::setLegendPicture(QLabel* label, const QPixmap& picture)
{
    if (!label)
        return;
    label->setPixmap(picture);
    // Its frame around the whole picture, captions at the edges included.
    if (!picture.isNull())
        label->resize(label->sizeHint());
}

int zlGlScene::coveredLeftBand() const
{
    // The gap legend is shown with the flag, possibly before the next draw shows its label.
    int right = 0;
    if (legendLabel2 && gapScaleVisible)
        right = std::max(right, legendLabel2->geometry().right() + 1);
    for (const QLabel* label : {legendLabel, legendLabel2})
        if (label && !label->isHidden())
            right = std::max(right, label->geometry().right() + 1);
    return right > 0 ? right + kLegendRoom : 0;
}

void zlGlScene::boundingBox(zlBox3f& box)
{
    box.minimum = zlV3d(modelBoxMin[0], modelBoxMin[1], modelBoxMin[2]);
    box.maximum = zlV3d(modelBoxMax[0], modelBoxMax[1], modelBoxMax[2]);
}

void zlGlScene::visibleBoundingBox(zlBox3f& box)
{
    box = zlBox3f();
    for (int k = qMin(project.partCount, static_cast<int>(maxParts)) - 1; k >= 0; --k) {
        if (!partModels[k] || !partVisible[k])
            continue;
        zlBox3f part;
        partModels[k]->boundingBox(part);
        box.extend(part.minimum);
        box.extend(part.maximum);
    }
}

void zlGlScene::setClickPosition(int32_t x, int32_t y)
{
    pickScreenX = static_cast<float>(x);
    pickScreenY = static_cast<float>(y);
}

void zlGlScene::updateInfoLabel()
{
    delete mainFontMetrics;
    mainFontMetrics = new QFontMetrics(*mainFont);
    const QString colourName = QColor(static_cast<QRgb>(fontColor)).name();
    const QString style =
        QStringLiteral("QLabel { background-color : white ; color : ") + colourName + QStringLiteral(" }");
    auto restyle = [&](QLabel* label) {
        if (!label)
            return;
        label->setFont(*mainFont);
        label->setStyleSheet(style);
        const QRect r = mainFontMetrics->boundingRect(label->text());
        label->setFixedWidth(r.width() + mainFont->pointSize());
        label->setFixedHeight(r.height());
    };
    for (QLabel* l : monitorLabels)
        restyle(l);
    for (QLabel* l : fixtureLabels)
        restyle(l);
    restyle(infoLabel);
}
