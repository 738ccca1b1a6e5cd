// The window during a long run: its input locked so that nothing changes or replaces the project
// under the run, and the progress display whose Stop (or Escape) asks a run over samples to stop.
#include "foundation/run_guard.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{

// A run's progress display: Stop, Escape and the title-bar close all ask the run to stop; the
// display stays until the run ends.
class zlRunStopDisplay : public QDialog
{
  public:
    explicit zlRunStopDisplay(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("RunStopDisplay"));
        setWindowTitle(QStringLiteral("Run in progress"));
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("The run goes on until all samples are done."), this));
        m_stop = new QPushButton(QStringLiteral("Stop"), this);
        layout->addWidget(m_stop);
        connect(m_stop, &QPushButton::clicked, this, &zlRunStopDisplay::stop);
    }
    void reject() override { stop(); }

  protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        stop();
    }

  private:
    void stop()
    {
        arrangeStopRequested = true;
        m_stop->setEnabled(false);
    }
    QPushButton* m_stop = nullptr;
};

} // namespace

void zlWinMain::applyRunLock()
{
    const bool free = !zlRunInProgress();
    menuBar()->setEnabled(free);
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setEnabled(free);
    for (QDockWidget* dock : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        dock->setEnabled(free);
    if (QWidget* view = centralWidget())
        view->setEnabled(free);
    if (m_mainToolBar)
        m_mainToolBar->setRunning(!free);
}

void zlWinMain::runStateChanged(bool running, bool stopDisplay)
{
    applyRunLock();
    // What a run computed on its way is of the configurations it tried; a state of the stack it
    // left has its results again only from a computation after it.
    m_statesComputed.clear();
    delete m_runStopDisplay;
    m_runStopDisplay = nullptr;
    if (running && stopDisplay && interactive()) {
        m_runStopDisplay = new zlRunStopDisplay(this);
        m_runStopDisplay->show();
    }
    // The picture follows what the run left once its scope has put the scene's gaps back.
    if (!running && !m_afterRunQueued) {
        m_afterRunQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_afterRunQueued = false;
                showStateAfterRun();
            },
            Qt::QueuedConnection);
    }
}
