// The Calculate action, the progress protocol with its status-bar bar, the forced repaint and
// the "Error log" box.
#include "calc/stage.h"
#include "dialogs/win_work.h"
#include "foundation/message_tables.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "view3d/gl_widget.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QStatusBar>

#include <cmath>

namespace
{

// Result kinds of the Result type list that are not quantities of the complex nodes.
constexpr int kMeanForce = 12;
constexpr int kMaxForce = 13;
constexpr int kNodeForce = 14;
constexpr int kGeodesicDistance = 15;

QString fixed3(float v)
{
    return QString::number(double(v), 'f', 3);
}

// What a computation of the scene works on, as the status bar names it: the current stage and
// the project file.
QString computedSubject(const zlNetScene& s)
{
    const QString file = QFileInfo(s.projectFilePath).fileName();
    const zlStage* stage = s.currentStageObject();
    QString subject =
        stage ? QStringLiteral("stage ") + zlQuotedName(stage->name) : QStringLiteral("the project");
    if (!file.isEmpty())
        subject += QStringLiteral(" of ") + zlQuotedName(file);
    return subject;
}

} // namespace

bool zlWinMain::onActionCalculate()
{
    zlNetScene* s = scene();
    if (!s)
        return false;
    m_mainToolBar->setCalcButtonState(zlCALC_RUNNING);
    m_mainToolBar->repaint();

    // The compute driver runs every solve with the window's thread setting. A computation that is
    // needed writes over the results held, those of other states too.
    if (s->calculationNeeded)
        m_statesComputed.clear();
    const bool computed = computeAndTell(*s);
    if (!computed)
        m_calculationFailed = true;
    showResults(*s, computed);
    // A failed run leaves no current results: the button asks for a calculation again.
    m_mainToolBar->setCalcButtonState(computed ? zlCALC_CURRENT : zlCALC_NEEDED);
    m_mainToolBar->followCalculationNeeded();
    return computed;
}

bool zlWinMain::computeAndTell(zlNetScene& s)
{
    // With results current the driver only writes its files again: nothing new to tell.
    const bool stale = s.calculationNeeded;
    const bool computed = m_sceneCalls->computeAndSave(s);
    if (stale)
        tellComputation(s, computed);
    return computed;
}

void zlWinMain::tellComputation(const zlNetScene& s, bool computed)
{
    showStatusLine((computed ? QStringLiteral("Computed ") : QStringLiteral("Not computed: ")) +
                   computedSubject(s));
}

void zlWinMain::showResults(zlNetScene& scene, bool fitRange)
{
    zlNetScene* s = &scene;
    const int kind = s->resultKind;
    if (fitRange && kind < kMeanForce && s->rangeMode == zlRANGE_USER)
        fitUserRangeToResults(*s, kind);
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    if (kind < kMeanForce) {
        if (!m_sceneCalls->viewShowsBalls(*m_view)) {
            m_sceneCalls->showNodeBalls(*s, false);
            m_sceneCalls->refreshPartTextures(*s);
        } else if (s->visualizationMode == 0) {
            m_sceneCalls->showNodeBalls(*s, true);
        } else {
            m_sceneCalls->showHoleBalls(*s, s->visualizationMode == 1, rangeMin, rangeMax);
            m_maxField->setText(fixed3(rangeMax));
            m_minField->setText(fixed3(rangeMin));
        }
    } else if (kind == kMeanForce || kind == kMaxForce) {
        m_sceneCalls->showFastenerForceBalls(*s, kind == kMeanForce ? 0 : 1);
    } else if (kind == kNodeForce) {
        m_sceneCalls->showNodeForceBalls(*s, rangeMin, rangeMax);
    } else if (kind == kGeodesicDistance) {
        m_sceneCalls->plotGeodesicDistance(*s, rangeMin, rangeMax);
    }

    const int mode = s->rangeMode;
    if (mode == zlRANGE_GLOBAL && kind < kNodeForce)
        updateGlobalRange();
    else if (mode == zlRANGE_LOCAL && kind < kNodeForce && s->visualizationMode == 0)
        updateLocalRange();
    onGapScaleVis(s->gapScaleVisible);
    if ((mode == zlRANGE_GLOBAL || mode == zlRANGE_LOCAL) && kind >= kNodeForce)
        updateUserRange(rangeMin, rangeMax);
    if (m_work)
        m_work->updateMonitorValues();
    m_view->update();
}

void zlWinMain::showStateAfterRun()
{
    // A run started since repaints at its own end.
    zlNetScene* s = scene();
    if (!s || zlRunInProgress())
        return;
    // The node forces and the distance plot are made on request (the plot asks for its start).
    if (s->resultKind >= kNodeForce) {
        m_view->update();
        return;
    }
    // Computed results, or the initial gaps a run put back in their place (Calculate is asked
    // for then).
    showResults(*s, true);
}

void zlWinMain::fitUserRangeToResults(zlNetScene& s, int kind)
{
    static_assert(zlResultKindCount == sizeof(m_fittedRanges) / sizeof(m_fittedRanges[0]),
                  "one range a kind");
    if (kind < 0 || kind >= zlResultKindCount)
        return;
    const unsigned bit = 1u << kind;
    // A range changed since the program fitted it (by a script or by hand) is the user's.
    if ((m_userRangesFitted & bit) &&
        (s.userRangeMin[kind] != m_fittedRanges[kind][0] || s.userRangeMax[kind] != m_fittedRanges[kind][1]))
        m_userRangesTyped |= bit;
    if (m_userRangesTyped & bit)
        return;
    const float min = s.minQuantity(kind);
    float max = s.maxQuantity(kind);
    if (!std::isfinite(min) || !std::isfinite(max) || max < min)
        return;
    zlWidenRange(min, max);
    s.userRangeMin[kind] = min;
    s.userRangeMax[kind] = max;
    m_fittedRanges[kind][0] = min;
    m_fittedRanges[kind][1] = max;
    updateUserRange(min, max);
    const bool first = m_userRangesFitted == 0;
    m_userRangesFitted |= bit;
    if (first) {
        m_actRange->setChecked(true);
        // The project's first picture: the model fitted beside the legend, not under it.
        m_view->fitToScene();
    }
}

void zlWinMain::updateUserRange(float min, float max)
{
    m_maxField->setText(fixed3(max));
    m_minField->setText(fixed3(min));
}

void zlWinMain::onLoadingStart()
{
    if (m_progressBar)
        return;
    m_progressBar = new QProgressBar();
    m_progressBar->setRange(0, 255);
    m_progressBar->setTextVisible(true);
    m_progressBar->setOrientation(Qt::Horizontal);
    m_progressBar->setValue(0);
    statusBar()->addPermanentWidget(m_progressBar, 0);
}

void zlWinMain::onLoadingStop()
{
    if (!m_progressBar)
        return;
    statusBar()->removeWidget(m_progressBar);
    delete m_progressBar;
    m_progressBar = nullptr;
}

void zlWinMain::onLoadingSet(int value)
{
    if (m_progressBar)
        m_progressBar->setValue(value);
}

void zlWinMain::progressCallbackNoRepaint(int kind, int value)
{
    zlWinMain* window = instance();
    if (!window)
        return;
    switch (kind) {
    case 0:
        window->onLoadingStart();
        break;
    case 1:
        window->onLoadingStop();
        break;
    case 2:
        window->onLoadingSet(value);
        break;
    default:
        break;
    }
}

int zlWinMain::forcedRepaintCount = 0;
int zlWinMain::progressRefreshCount = 0;

namespace
{

qint64 monotonicMilliseconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// When the bar was last drawn; below zero before the first drawing of a bar.
qint64 g_lastProgressRefresh = -1;

// Pending events other than user input, for up to ms milliseconds. The X11 platform holds the
// input it sets aside here until it reads the window system again, which under the GLib
// dispatcher it does only when woken, normally by the next window-system event: the wake lets
// the next pass that takes input (a run's check between samples, the window's own loop after the
// operation) have it at once, not when the user next moves the mouse.
void processEventsExceptInput(int ms)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, ms);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

} // namespace

qint64 (*zlWinMain::progressClock)() = monotonicMilliseconds;

void zlWinMain::progressCallback(int kind, int value)
{
    zlWinMain* window = instance();
    const int before = window && window->m_progressBar ? window->m_progressBar->value() : -1;
    progressCallbackNoRepaint(kind, value);
    if (kind == 0)
        g_lastProgressRefresh = -1;
    // Only the bar is drawn, and at most every progressRefreshInterval ms: a reader that reports
    // every row of a matrix costs a few drawings of a small widget, not a repaint of the window per
    // row. The view is drawn when its model changes, not by progress.
    if (kind != 2 || !window || !window->m_progressBar || window->m_progressBar->value() == before)
        return;
    const qint64 now = progressClock();
    if (g_lastProgressRefresh >= 0 && now - g_lastProgressRefresh < progressRefreshInterval)
        return;
    g_lastProgressRefresh = now;
    if (window->m_progressBar->isVisible()) {
        ++progressRefreshCount;
        window->m_progressBar->repaint();
    }
    processEventsExceptInput(progressRefreshInterval);
}

void zlWinMain::forceRepaint(QWidget* widget)
{
    if (!widget)
        return;
    // A window that is not shown has nothing to repaint (offscreen, each attempt only warns);
    // its timers and window-system events still run.
    if (widget->isVisible()) {
        ++forcedRepaintCount;
        widget->update();
        widget->repaint();
        if (QCoreApplication::instance()) {
            QShowEvent event;
            QCoreApplication::sendEvent(widget, &event);
        }
    }
    processEventsExceptInput(50);
}

void zlWinMain::showErrorLog(int code)
{
    zlWinMain* window = instance();
    if (!window)
        return;
    window->errorLog(zlCalcErrorText(code));
}
