// The main window's construction: members, user interface, menus, status bar, cursors, splash
// screen, intro timer, recent files and destruction.
#include "mainwindow/win_main.h"

#include "dialogs/win_work.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/shown_text.h"
#include "mainwindow/action_table.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/tool_bar.h"
#include "scene/net_scene.h"
#include "script/script_manager.h"
#include "script/undo_command.h"
#include "solvers/thread_count_scope.h"
#include "view3d/gl_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <QUndoStack>

namespace
{

zlWinMain* g_window = nullptr;

const char* const kCursorResources[zlWinMain::cursorCount] = {
    ":cur_fastener.png", ":cur_rivet.png", ":cur_drill.png", ":cur_clamp.png",
    ":cur_probe.png",    ":cur_zoom.png",  ":cur_plus.png",  ":cur_minus.png"};

QLineEdit* rangeField()
{
    auto* field = new QLineEdit;
    field->setMaximumWidth(64);
    field->setEnabled(true);
    field->setAlignment(Qt::AlignLeft);
    return field;
}

QAction* checkAction(const QString& text, bool checked, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

zlWinMain* zlWinMain::instance()
{
    return g_window;
}

zlWinMain::zlWinMain(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_sceneCalls(std::make_unique<zlSceneCalls>())
{
    g_window = this;
    // A batch run has no settings dialog: the OpenMP variable of the environment chooses.
    solverThreadCount = zlInitialThreadCount();
}

zlWinMain::~zlWinMain()
{
    if (zlCurrentHost() == this) {
        zlSetHost(nullptr);
        zlProgramLog().setRefusalListener(nullptr);
    }
    // A shown window is hidden by the base class's destructor, and a range field losing the focus
    // then would call a slot of the window that is gone.
    for (QLineEdit* field : {m_minField, m_maxField, m_boundField})
        if (field)
            field->disconnect(this);
    // The trees ask the view for the scene while they go.
    delete m_work;
    m_work = nullptr;
    delete m_scriptManager;
    m_scriptManager = nullptr;
    delete m_view;
    m_view = nullptr;
    // The stack's emptying as it goes follows no scene.
    if (m_undoStack)
        m_undoStack->disconnect(this);
    delete m_undoStack;
    m_undoStack = nullptr;
    delete m_mainToolBar;
    m_mainToolBar = nullptr;
    delete m_viewToolBar;
    m_viewToolBar = nullptr;
    delete menuBar();
    delete m_splash;
    m_splash = nullptr;
    if (m_progressBar) {
        statusBar()->removeWidget(m_progressBar);
        delete m_progressBar;
        m_progressBar = nullptr;
    }
    delete m_icon;
    m_icon = nullptr;
    qDeleteAll(m_cursors);
    m_cursors.clear();
    if (g_window == this)
        g_window = nullptr;
}

zlNetScene* zlWinMain::scene() const
{
    return m_view ? dynamic_cast<zlNetScene*>(m_view->scene) : nullptr;
}

void zlWinMain::setSceneCalls(std::unique_ptr<zlSceneCalls> calls)
{
    m_sceneCalls = calls ? std::move(calls) : std::make_unique<zlSceneCalls>();
}

QCursor zlWinMain::tableCursor(zlCursorType index) const
{
    if (index < 0 || index >= m_cursors.size())
        return QCursor(Qt::ArrowCursor);
    return *m_cursors.at(index);
}

void zlWinMain::initUi()
{
    m_icon = new QIcon(QPixmap(QStringLiteral(":murvex_sim.png")));
    setWindowIcon(*m_icon);
    setGeometry(32, 32, 1024, 600);

    m_tempPath = zlSettingTempPath();
    // A temporary folder that cannot be made (a home of another user's, none at all) is said, once.
    zlProgramLog().startFileMakingFolder(m_tempPath);

    m_view = new zlGlWidget(nullptr);
    setCentralWidget(m_view);
    m_view->setBackgroundColor(QColor(200, 200, 255, 255));

    m_scriptManager = new zlQMZScriptManager();
    m_scriptManager->registerFunctions();
    m_scriptManager->setView(m_view);
    m_scriptManager->setJournal(&m_journal);

    m_undoStack = new QUndoStack();
    m_scriptManager->setUndoStack(m_undoStack);
    m_stackBottom = zlUndoCommand::newSerial();
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this] { followUndoState(); });

    m_mainToolBar = new zlToolBar(this);
    addToolBar(m_mainToolBar);
    m_viewToolBar = new zlLeftToolBar(this);
    addToolBar(Qt::LeftToolBarArea, m_viewToolBar);

    m_work = new zlWinWork(this, m_view);
    m_work->move(360, 24);
    m_work->resize(100, 200);
    addDockWidget(Qt::LeftDockWidgetArea, m_work);
    m_work->m_treesReady = false;
    connect(this, &zlWinMain::newScene, m_work, &zlWinWork::onNotifyNewScene);

    m_projectFolder = zlSettingDataPath();

    buildMenus();
    menuBar()->setContextMenuPolicy(Qt::PreventContextMenu);
    // A run without a user never shows the window: on the offscreen platform a shown view
    // cannot draw and says so at every repaint.
    if (!zlIsBatchRun())
        QTimer::singleShot(1500, this, &zlWinMain::onSignalTimerIntro);

    m_splash = new QSplashScreen(QPixmap());
    m_splash->setPixmap(QPixmap(QStringLiteral(":/t619.png")));

    buildStatusBar();
    showNoProject();

    connect(m_actWorkspace, &QAction::toggled, m_work, &QWidget::setVisible);
    connect(m_actRange, &QAction::toggled, this, &zlWinMain::onGapScaleVis);
    connect(m_actStatusBar, &QAction::toggled, this, &zlWinMain::onStatusBarVis);
    connect(m_actMainToolBar, &QAction::toggled, m_mainToolBar, &QWidget::setVisible);
    connect(m_actViewToolBar, &QAction::toggled, m_viewToolBar, &QWidget::setVisible);
    connectDisplayFields();
    connect(m_view, &zlGlWidget::selectRect, this, &zlWinMain::onSelectRect);
    connect(m_view, &zlGlWidget::highlightNode, this, &zlWinMain::onHighlightHole);
    connect(m_view, &zlGlWidget::selectNode, this, &zlWinMain::onSelectHole);
    connect(m_view, &zlGlWidget::selectFast, this, &zlWinMain::onSelectFast);
    connect(m_view, &zlGlWidget::clickGeo, this, &zlWinMain::onClickGeo);

    m_view->mouseClickMode = zlMOUSE_SELECT_FIXTURE;

    for (const char* resource : kCursorResources) {
        QPixmap picture(32, 32);
        picture.fill(Qt::transparent);
        QPixmap loaded;
        if (loaded.load(QLatin1String(resource)))
            picture = loaded;
        m_cursors.append(new QCursor(picture, 0, 0));
    }

    m_view->reverseWheel = zlSettingReverseWheel() ? 1 : 0;
    m_view->setWheelZoom(zlSettingWheelFactor());

    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_view->setMaximumSize(screen->size());
    resize(1024, 600);

    zlSetHost(this);
    // A log that is not written is told in the window too, once: on the window's own turn, since
    // any line of any thread may be the one that finds it.
    const QPointer<zlWinMain> window(this);
    zlProgramLog().setRefusalListener([window](const QString& words) {
        QMetaObject::invokeMethod(
            qApp,
            [window, words] {
                if (window && window->interactive())
                    window->message(zlMESSAGE_WARNING, QStringLiteral("Program log"), words);
            },
            Qt::QueuedConnection);
    });
}

void zlWinMain::buildMenus()
{
    m_actWorkspace = checkAction(tr("Workspace"), true, this);
    m_actStatusBar = checkAction(tr("Status bar"), true, this);
    m_actRange = checkAction(tr("Range"), false, this);
    m_actMainToolBar = checkAction(tr("Main Tool Bar"), true, this);
    m_actViewToolBar = checkAction(tr("View Tool Bar"), true, this);

    // The bars' actions bring their places; the window adds its own entries.
    QVector<zlMenuEntry> entries = m_mainToolBar->menuEntries() + m_viewToolBar->menuEntries();
    entries += {{{zlMENU_VIEW, 101}, m_actWorkspace},
                {{zlMENU_VIEW, 102}, m_actStatusBar},
                {{zlMENU_VIEW, 103}, m_actRange}};
    for (int i = 0; i < recentFileCount; ++i) {
        auto* action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &zlWinMain::onOpenRecentFile);
        m_recentActions.append(action);
        entries.append({{zlMENU_FILE, 401 + i}, action});
    }
    auto* exitAction = new QAction(tr("&Exit"), this);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    auto* helpAction = new QAction(tr("Help topics"), this);
    connect(helpAction, &QAction::triggered, this, &zlWinMain::onHelpTopics);
    auto* aboutAction = new QAction(tr("&About"), this);
    connect(aboutAction, &QAction::triggered, this, &zlWinMain::onAbout);
    entries += {{{zlMENU_FILE, 501}, exitAction},
                {{zlMENU_HELP, 101}, helpAction},
                {{zlMENU_HELP, 102}, aboutAction}};
    zlBuildMenus(menuBar(), entries);

    // The separator before the recent projects shows only with them.
    const QWidget* file = m_recentActions.first()->associatedWidgets().value(0);
    const QList<QAction*> fileEntries = file ? file->actions() : QList<QAction*>();
    m_recentSeparator = fileEntries.value(fileEntries.indexOf(m_recentActions.first()) - 1);
    updateRecentFileActions();
}

void zlWinMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    // A widget, not a message: the status tips of the actions under the mouse cover it for a
    // while and leave it as it was.
    m_statusLine = new QLabel;
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setTextFormat(Qt::PlainText);
    bar->addWidget(m_statusLine, 1);
    m_minField = rangeField();
    bar->addPermanentWidget(m_minField);
    m_scalePicture = new QLabel;
    m_scalePicture->setPixmap(QPixmap(QStringLiteral(":rainbow_g.png")).scaled(32, 32));
    bar->addPermanentWidget(m_scalePicture);
    m_maxField = rangeField();
    bar->addPermanentWidget(m_maxField);
    m_boundCaption = new QLabel(tr("Bound"));
    m_boundCaption->setAutoFillBackground(true);
    QPalette palette = m_boundCaption->palette();
    palette.setColor(QPalette::Window, QColor(0, 255, 128));
    m_boundCaption->setPalette(palette);
    bar->addPermanentWidget(m_boundCaption);
    m_boundField = rangeField();
    bar->addPermanentWidget(m_boundField);
}

void zlWinMain::showStatusLine(const QString& text)
{
    m_statusLine->setText(text);
}

QString zlRecentFileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QStringList zlRecentFileLabels(const QStringList& paths)
{
    QVector<QStringList> parts;
    for (const QString& path : paths)
        parts.append(QDir::fromNativeSeparators(path).split(QLatin1Char('/'), Qt::SkipEmptyParts));
    auto tail = [&parts](int i, int k) { return parts.at(i).mid(qMax(0, parts.at(i).size() - k)); };
    QStringList labels;
    for (int i = 0; i < parts.size(); ++i) {
        int k = 1;
        for (bool clash = true; clash && k < parts.at(i).size();) {
            clash = false;
            for (int j = 0; j < parts.size() && !clash; ++j)
                clash = j != i && tail(j, k) == tail(i, k);
            if (clash)
                ++k;
        }
        labels.append(tail(i, k).join(QLatin1Char('/')));
    }
    return labels;
}

void zlWinMain::updateRecentFileActions()
{
    // One entry per file however it was named.
    QStringList files;
    QStringList keys;
    for (const QString& file : zlSettingRecentFiles()) {
        const QString key = zlRecentFileKey(file);
        if (!keys.contains(key)) {
            keys.append(key);
            files.append(file);
        }
    }
    const int n = qMin(files.size(), int(recentFileCount));
    const QStringList labels = zlRecentFileLabels(files.mid(0, n));
    for (int i = 0; i < n; ++i) {
        QAction* action = m_recentActions.at(i);
        action->setText(tr("&%1 %2").arg(i + 1).arg(zlEscapedControls(labels.at(i), zlLINE_ENDS_ESCAPED)));
        action->setData(files.at(i));
        // A file's name is data: a tip takes a text that looks like markup as markup, unless it is
        // handed as markup of the plain text.
        const QString tip = zlQuotedName(files.at(i));
        action->setToolTip(Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal)
                                                    : tip);
        action->setStatusTip(zlQuotedName(files.at(i)));
        action->setVisible(true);
    }
    for (int i = n; i < recentFileCount; ++i)
        m_recentActions.at(i)->setVisible(false);
    m_recentSeparator->setVisible(n > 0);
}

void zlWinMain::onSignalTimerIntro()
{
    if (!m_splash)
        return;
    // finish() runs the event loop while it waits for the window, where the 1.5 s timer may call
    // this slot again: the splash screen is taken out first, so that the inner call does nothing.
    QSplashScreen* splash = m_splash;
    m_splash = nullptr;
    splash->finish(this);
    delete splash;
    showWithStoredLayout();
}

void zlWinMain::showNow()
{
    delete m_splash;
    m_splash = nullptr;
    showWithStoredLayout();
}

void zlWinMain::showWithStoredLayout()
{
    show();
    restoreGeometry(zlSettingGeometry());
    restoreState(zlSettingLayout(), 0);
}

void zlWinMain::setQmzCursor(zlCursorType index)
{
    if (m_view)
        m_view->setCursor(tableCursor(index));
}

void zlWinMain::onStatusBarVis(bool visible)
{
    statusBar()->setVisible(visible);
}
