// The window's display and view actions: part textures and result balls, the result type, the
// colour-scale range with its fields and legend, solid or wire drawing, the camera and its
// files, screenshots, undo and redo, a new stage, the marker views and the window's keys.
#include "calc/fixture_terms.h"
#include "dialogs/number_field.h"
#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/write_failures.h"
#include "mainwindow/file_messages.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/legend_labels.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_widget.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QUndoStack>

#include <cmath>

namespace
{

// Result kinds of the Result type list that are not quantities of the complex nodes.
constexpr int kMeanForce = 12;
constexpr int kMaxForce = 13;
constexpr int kNodeForce = 14;
constexpr int kGeodesicDistance = 15;

// Camera files older than this were written by an earlier camera and may not load properly.
const QDate kCameraFormatDate(2018, 3, 13);

QString fixed3(float v)
{
    return QString::number(double(v), 'f', 3);
}

bool isResultKind(int kind)
{
    return kind >= 0 && kind < zlGlScene::resultKindSlots;
}

// The three texture or scale actions act as one radio group of which the first is checked.
void checkOneOf(QAction* on, QAction* off1, QAction* off2)
{
    on->setChecked(true);
    off1->setChecked(false);
    off2->setChecked(false);
}

// A chosen name whose last three characters are not "cam" (in any case) gets ".cam".
QString cameraFileName(const QString& chosen)
{
    if (chosen.right(3).compare(QLatin1String("cam"), Qt::CaseInsensitive) != 0)
        return chosen + QStringLiteral(".cam");
    return chosen;
}

QString cameraFilter()
{
    return zlWinMain::tr("Camera orientation files (*.cam);;All Files (*.*)");
}

// The range of the active net's per-hole forces (kind 12 the means, 13 the maxima) over the
// holes that hold a fixture: (0, 0) for an empty list, (3.4e38, -3.4e38) when no hole with a
// value holds one.
void holeForceRange(const zlNetScene& scene, int kind, float& min, float& max)
{
    const QVector<float> values = zlHoleForceList(scene, kind == kMeanForce ? 0 : 1);
    if (values.isEmpty()) {
        min = 0.0f;
        max = 0.0f;
        return;
    }
    min = 3.4e38f;
    max = -3.4e38f;
    const int n = std::min(scene.holes.size(), values.size());
    for (int h = 0; h < n; ++h) {
        const zlHoleTerm* hole = scene.holes.at(h);
        if (!hole || !hole->perforationStructure)
            continue;
        min = std::min(min, values.at(h));
        max = std::max(max, values.at(h));
    }
}

// The range fields in a range mode: the scene's range of a contact-point kind, the range of
// the hole forces for the mean and largest force; other kinds leave the fields.
void showModeRange(zlWinMain& window, const zlNetScene& scene, int mode)
{
    const int t = scene.resultKind;
    float min = 0.0f;
    float max = 0.0f;
    if (t >= 0 && t < kMeanForce)
        scene.shownRange(mode, min, max);
    else if (t == kMeanForce || t == kMaxForce)
        holeForceRange(scene, t, min, max);
    else
        return;
    window.updateUserRange(min, max);
}

} // namespace

void zlWinMain::connectDisplayFields()
{
    connect(m_mainToolBar->resultTypeBox(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinMain::onActionVisualizeDisplacementIndex);
    connect(m_minField, &QLineEdit::editingFinished, this, &zlWinMain::onFinishEditMin);
    connect(m_maxField, &QLineEdit::editingFinished, this, &zlWinMain::onFinishEditMax);
    connect(m_boundField, &QLineEdit::editingFinished, this, &zlWinMain::onFinishEditBound);
}

// --- Textures and balls ---

void zlWinMain::onActionNoTexture()
{
    checkOneOf(m_viewToolBar->actNoTexture, m_viewToolBar->actTextureRainbow,
               m_viewToolBar->actTextureBinary);
    zlNetScene* s = scene();
    if (!s)
        return;
    if (m_sceneCalls->viewShowsBalls(*m_view))
        m_sceneCalls->showNodeBalls(*s, false);
    s->textureMode = zlTEXTURE_NONE;
    m_sceneCalls->refreshPartTextures(*s);
    m_view->update();
}

void zlWinMain::onActionTextureRainbow()
{
    checkOneOf(m_viewToolBar->actTextureRainbow, m_viewToolBar->actNoTexture,
               m_viewToolBar->actTextureBinary);
    zlNetScene* s = scene();
    if (!s)
        return;
    s->textureMode = zlTEXTURE_RAINBOW;
    onActionCalculate();
}

void zlWinMain::onActionTextureBinary()
{
    checkOneOf(m_viewToolBar->actTextureBinary, m_viewToolBar->actNoTexture,
               m_viewToolBar->actTextureRainbow);
    zlNetScene* s = scene();
    if (!s)
        return;
    s->textureMode = zlTEXTURE_BINARY;
    onActionCalculate();
}

void zlWinMain::onActionBallsRainbow()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    m_view->rainbowBalls = m_view->rainbowBalls ? 0 : 1;
    s->resetPartTextures();
    onActionCalculate();

    // The view's box holds the visible parts and every ball.
    zlBox3f box;
    s->visibleBoundingBox(box);
    for (zlGlGeo* marker : qAsConst(s->markers)) {
        const auto* ball = dynamic_cast<const zlGlSphere*>(marker);
        if (!ball)
            continue;
        const zlV3d centre(ball->modelMatrix.m[12], ball->modelMatrix.m[13], ball->modelMatrix.m[14]);
        const zlV3d r(ball->radius, ball->radius, ball->radius);
        if (box.isEmpty()) {
            box.minimum = centre - r;
            box.maximum = centre + r;
        } else {
            box.extend(centre - r);
            box.extend(centre + r);
        }
    }
    if (!box.isEmpty()) {
        m_view->camera.sceneBox = zlBox3d(zlVec3d(box.minimum.x, box.minimum.y, box.minimum.z),
                                          zlVec3d(box.maximum.x, box.maximum.y, box.maximum.z));
        m_view->camera.matricesDirty = 1;
    }
}

// --- Result type and colour-scale range ---

void zlWinMain::showForceOrDistanceRange(int kind)
{
    zlNetScene* s = scene();
    if (!s)
        return;
    float min = 0.0f;
    float max = 0.0f;
    if (kind == kNodeForce)
        m_sceneCalls->showNodeForceBalls(*s, min, max);
    else
        m_sceneCalls->plotGeodesicDistance(*s, min, max);
    updateUserRange(min, max);
}

void zlWinMain::onActionVisualizeDisplacementIndex(int index)
{
    zlNetScene* s = scene();
    if (!s || !isResultKind(index))
        return;
    s->resultKind = index;
    if (index == kNodeForce || index == kGeodesicDistance) {
        showForceOrDistanceRange(index);
    } else {
        onActionCalculate();
        m_rangeFieldsBusy = true;
        if (s->rangeMode == zlRANGE_USER) {
            m_minField->setText(fixed3(s->userRangeMin[index]));
            m_maxField->setText(fixed3(s->userRangeMax[index]));
            m_boundField->setText(fixed3(s->userRangeBound[index]));
        } else if (s->rangeMode == zlRANGE_GLOBAL) {
            updateGlobalRange();
        } else if (s->rangeMode == zlRANGE_LOCAL) {
            updateLocalRange();
        }
        onGapScaleVis(s->gapScaleVisible);
    }
    m_rangeFieldsBusy = false;
}

zlNetScene* zlWinMain::enterRangeMode(int mode)
{
    QAction* global = m_viewToolBar->actGlobalScale;
    QAction* local = m_viewToolBar->actLocalScale;
    QAction* user = m_viewToolBar->actUserScale;
    if (mode == zlRANGE_GLOBAL)
        checkOneOf(global, local, user);
    else if (mode == zlRANGE_LOCAL)
        checkOneOf(local, global, user);
    else
        checkOneOf(user, global, local);
    m_minField->setEnabled(mode == zlRANGE_USER);
    m_maxField->setEnabled(mode == zlRANGE_USER);
    m_boundField->setEnabled(true);
    zlNetScene* s = scene();
    if (!s)
        return nullptr;
    s->rangeMode = mode;
    if (s->resultKind == kNodeForce || s->resultKind == kGeodesicDistance) {
        showForceOrDistanceRange(s->resultKind);
        return nullptr;
    }
    onActionCalculate();
    return s;
}

void zlWinMain::onActionGlobalScale()
{
    if (enterRangeMode(zlRANGE_GLOBAL))
        updateGlobalRange();
}

void zlWinMain::onActionLocalScale()
{
    if (enterRangeMode(zlRANGE_LOCAL))
        updateLocalRange();
}

void zlWinMain::onActionUserScale()
{
    zlNetScene* s = enterRangeMode(zlRANGE_USER);
    if (!s)
        return;
    const int t = s->resultKind;
    if (isResultKind(t)) {
        m_maxField->setText(fixed3(s->userRangeMax[t]));
        m_minField->setText(fixed3(s->userRangeMin[t]));
    }
    onGapScaleVis(s->gapScaleVisible);
}

void zlWinMain::updateGlobalRange()
{
    if (const zlNetScene* s = scene())
        showModeRange(*this, *s, zlRANGE_GLOBAL);
}

void zlWinMain::updateLocalRange()
{
    if (const zlNetScene* s = scene())
        showModeRange(*this, *s, zlRANGE_LOCAL);
}

void zlWinMain::finishRangeEdit(int field)
{
    if (m_rangeFieldsBusy)
        return;
    QLineEdit* const edits[3] = {m_minField, m_maxField, m_boundField};
    zlNetScene* s = scene();
    if (!s)
        return;
    const int t = s->resultKind;
    if (!isResultKind(t))
        return;
    float* const tables[3] = {s->userRangeMin, s->userRangeMax, s->userRangeBound};
    const float old = tables[field][t];
    // A text that is no finite number would spoil every colour of the scale: it is refused and
    // the field shows the value kept. The message takes the focus from the field, which must
    // not finish the edit a second time.
    const QString names[3] = {QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("Bound")};
    float value = 0.0f;
    m_rangeFieldsBusy = true;
    const bool number = zlReadNumber(edits[field]->text(), names[field], value);
    if (!number)
        edits[field]->setText(fixed3(old));
    m_rangeFieldsBusy = false;
    if (!number) {
        onGapScaleVis(s->gapScaleVisible);
        return;
    }
    if (field == 2 || s->rangeMode == zlRANGE_USER)
        tables[field][t] = value;
    // A range the user typed is not fitted to later results.
    if (field < 2 && s->rangeMode == zlRANGE_USER)
        m_userRangesTyped |= 1u << t;
    if (std::fabs(value - old) > 1e-5f)
        onActionCalculate();
    onGapScaleVis(s->gapScaleVisible);
}

void zlWinMain::onFinishEditMin()
{
    finishRangeEdit(0);
}

void zlWinMain::onFinishEditMax()
{
    finishRangeEdit(1);
}

void zlWinMain::onFinishEditBound()
{
    finishRangeEdit(2);
}

void zlWinMain::onGapScaleVis(bool visible)
{
    zlNetScene* s = scene();
    if (!s)
        return;
    if (!visible) {
        s->gapScaleVisible = false;
        m_view->update();
        return;
    }
    zlLegendFormat format;
    format.decimals = s->gapScaleDigits;
    format.percent = s->gapScalePercent;
    format.logarithmic = s->gapScaleLog;
    format.resultKind = s->resultKind;
    // Percentages carry their sign in every label; the caption names the quantity only then.
    format.caption = s->gapScalePercent ? zlResultKindName(s->resultKind) : zlResultCaption(s->resultKind);
    const QVector<zlLegendLabel> labels =
        zlLegendLabels(m_minField->text().toFloat(), m_maxField->text().toFloat(), format);
    const QPixmap picture = zlLegendPicture(labels, s->labelFont ? *s->labelFont : QFont(), format.caption);
    zlGlScene::setLegendPicture(s->legendLabel, picture);
    // The scene shows its second colour-scale label exactly while the legend is on, over the
    // first: without the picture it would stand there as an empty box.
    zlGlScene::setLegendPicture(s->legendLabel2, picture);
    s->gapScaleVisible = true;
    m_view->update();
}

// --- Drawing and camera ---

void zlWinMain::onActionSolidWire()
{
    m_view->onActionSolidWire(true);
}

void zlWinMain::onActionSeparateJunction()
{
    m_view->separateJunction = m_view->separateJunction ? 0 : 1;
}

void zlWinMain::onActionGroupMouseTrig(QAction* action)
{
    if (action == m_viewToolBar->actCamRotate)
        m_view->cameraDragMode = 0;
    else if (action == m_viewToolBar->actCamPan)
        m_view->cameraDragMode = 1;
}

void zlWinMain::onActionGroupCamOrientation(QAction* action)
{
    const zlLeftToolBar* vb = m_viewToolBar;
    const QAction* const presets[7] = {vb->actCamIso,   vb->actCamFront, vb->actCamBack,  vb->actCamLeft,
                                       vb->actCamRight, vb->actCamTop,   vb->actCamBottom};
    int preset = 0;
    for (int k = 0; k < 7; ++k)
        if (action == presets[k])
            preset = k;
    m_view->setCameraOrientation(preset);
}

void zlWinMain::onActionZoomFit()
{
    m_view->fitToScene();
}

void zlWinMain::onActionChangeProjection()
{
    m_perspective = !m_perspective;
    m_view->camera.perspective = m_perspective ? 1 : 0;
    m_view->camera.matricesDirty = 1;
    m_view->update();
}

void zlWinMain::onTriggeredCameraSave(bool)
{
    const zlChosenPath chosen =
        zlCurrentHost()->saveFileName(tr("Save camera"), projectFolder(), cameraFilter());
    if (chosen.isEmpty())
        return;
    const QString name = cameraFileName(chosen.path());
    const zlCamera& camera = m_view->camera;
    if (!zlWriteWholeFileThrough(chosen.beside(name),
                                 [&camera](QIODevice& file) { return camera.write(file); }))
        zlReportCannotWrite(QStringLiteral("Save camera"), name);
}

void zlWinMain::onTriggeredCameraLoad(bool)
{
    const zlChosenPath chosen =
        zlCurrentHost()->openFileName(tr("Load camera"), projectFolder(), cameraFilter());
    if (chosen.isEmpty())
        return;
    // The user's choice, by its name: only a regular file, never a pipe waited on.
    const QString name = cameraFileName(chosen.path());
    const QString title = QStringLiteral("Load camera");
    QFile file;
    QString why;
    if (!zlOpenInputFile(file, chosen.beside(name), QIODevice::ReadOnly, &why)) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, title,
                                 QStringLiteral("Cannot read ") + zlShownFileName(name) +
                                     QStringLiteral(": ") + why);
        return;
    }
    // A camera file is the camera's bytes and nothing else: a shorter or longer file, or one with a
    // value that is no finite number, leaves the view as it was.
    const QString notACamera =
        zlShownFileName(name) + QStringLiteral(" is no camera file: a camera file holds %1 "
                                               "bytes, finite numbers among them")
                                    .arg(zlCamera::fileSize);
    if (file.size() != zlCamera::fileSize) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, title, notACamera);
        return;
    }
    if (file.fileTime(QFileDevice::FileModificationTime).date() < kCameraFormatDate &&
        !zlCurrentHost()->question(
            title,
            QStringLiteral("This camera may be out of date. In this version of ZELT it "
                           "may not work properly. Do you want to load it?"),
            false))
        return;
    const bool loaded = m_view->camera.read(file);
    file.close();
    if (!loaded) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, title, notACamera);
        return;
    }
    m_perspective = m_view->camera.perspective != 0;
    m_viewToolBar->actProjection->setChecked(m_perspective);
    m_view->update();
}

// --- Screenshots, undo, stages and markers ---

void zlWinMain::onActionSaveScreenshot()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    // The picture goes into the project's folder, written through the folder held.
    zlWriteFailures failures;
    if (const std::optional<zlFileTarget> folder = s->fileToWrite(projectFolder()))
        s->saveScreenshot(*folder, QString());
    else
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Screenshot"),
                                 failures.appendedTo(QStringLiteral("The screenshot could not be saved")));
}

void zlWinMain::onActionUndo()
{
    m_undoStack->undo();
    m_view->update();
}

void zlWinMain::onActionRedo()
{
    m_undoStack->redo();
    m_view->update();
}

void zlWinMain::onActionCreateNewStage()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    s->addStage(QStringLiteral("EmptyStage"));
    s->relinkHolesAndFixtures();
    // The new current stage holds no fixtures: the shown results are those of another stage.
    s->setCalculationNeeded(true);
    zlCurrentHost()->rebuildTree(zlTREE_STAGE);
    zlCurrentHost()->rebuildTree(zlTREE_FASTENER);
}

void zlWinMain::onResetHoleNormals()
{
    if (zlNetScene* s = scene())
        s->resetHoleNormals();
}

void zlWinMain::onShowHoleNormals()
{
    if (zlNetScene* s = scene())
        s->showHoleNormals();
}

void zlWinMain::onShowNetNormals()
{
    if (zlNetScene* s = scene())
        s->showNetNormals();
}

void zlWinMain::onHideAllTestView()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    s->clearIndicators();
    s->clearIndicatorLines();
}

// --- Keys ---

void zlWinMain::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool control = modifiers & Qt::ControlModifier;
    const bool controlOrAlt = modifiers & (Qt::ControlModifier | Qt::AltModifier);
    zlNetScene* s = scene();
    const int key = event->key();

    if (key == Qt::Key_S) {
        event->accept();
        m_view->saveShot();
    } else if (key == Qt::Key_W) {
        event->accept();
        m_view->onActionSolidWire(false);
    } else if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
        event->accept();
        const bool up = key == Qt::Key_PageUp;
        m_view->setLightIntensity(m_view->lightIntensity + (up ? 0.1f : -0.1f));
        QColor background = m_view->backgroundColor;
        background.setBlue(qBound(0, background.blue() + (up ? 25 : -25), 255));
        m_view->setBackgroundColor(background);
    } else if (key == Qt::Key_Escape) {
        event->accept();
        close();
    } else if (key == Qt::Key_M && controlOrAlt) {
        event->accept();
        onActionEditBalls();
    } else if (key == Qt::Key_I && control) {
        event->accept();
        onInversShowMP();
    } else if (key == Qt::Key_H && control) {
        event->accept();
        onShowHoleNormals();
    } else if (key == Qt::Key_J && control) {
        event->accept();
        onShowNetNormals();
    } else if (key == Qt::Key_K && control) {
        event->accept();
        onRigidMotionRemove();
    } else if ((key == Qt::Key_0 || key == Qt::Key_7) && controlOrAlt) {
        event->accept();
        if (s)
            s->showTrialNodes(s->indicatorSize, key == Qt::Key_0);
    } else if ((key == Qt::Key_1 || key == Qt::Key_8) && controlOrAlt) {
        event->accept();
        if (s)
            s->showMeasurementPoints(s->indicatorSize, key == Qt::Key_1);
    } else if (key == Qt::Key_5 && controlOrAlt) {
        event->accept();
        if (s) {
            bool ok = false;
            const QColor chosen =
                zlCurrentHost()->getColor(s->subAreaMarkerColor, QStringLiteral(" trial Nodes color"), &ok);
            // A cancelled dialog keeps the colour.
            if (ok && chosen.isValid())
                s->subAreaMarkerColor = chosen;
            s->showTrialNodes(s->indicatorSize, false);
        }
    } else if (key == Qt::Key_6 && controlOrAlt) {
        event->accept();
        if (s) {
            bool ok = false;
            const QColor chosen = zlCurrentHost()->getColor(s->subAreaMarkerColor2,
                                                            QStringLiteral(" measurement points color"), &ok);
            if (ok && chosen.isValid())
                s->subAreaMarkerColor2 = chosen;
            s->showMeasurementPoints(s->indicatorSize, false);
        }
    } else {
        QMainWindow::keyPressEvent(event);
    }
}

void zlWinMain::keyReleaseEvent(QKeyEvent* event)
{
    QMainWindow::keyReleaseEvent(event);
}
