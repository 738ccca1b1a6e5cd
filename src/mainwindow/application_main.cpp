// The program's entry and the window's command sink.
#include "mainwindow/application_main.h"

#include "foundation/app_settings.h"
#include "foundation/host.h"
#include "foundation/journal_recovery.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "mainwindow/fastening_actions.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <clocale>
#include <memory>

#include <unistd.h>

bool zlWindowCommandSink::runCommand(zlCommandKey key, const zlChosenPath& fileName)
{
    m_window.clearCalculationFailed();
    bool ok = false;
    switch (key) {
    case zlCOMMAND_LOAD:
        ok = m_window.onActionOpenProject(fileName.path());
        // A project opened without an input of its own that it could not read (named in the
        // open's box) gives other results than the project: the command fails.
        if (ok && m_window.scene() && !m_window.scene()->unreadAtOpen.isEmpty())
            ok = false;
        break;
    case zlCOMMAND_INSTALL:
        ok = m_window.onActionLoadFastenings(fileName);
        // A hole list computes after every fastener; a fixture file only installs. The run
        // computes it, so that the next "-save" describes the installed state.
        if (m_window.scene() && !zlIsHoleListName(fileName.path()))
            ok = m_window.onActionCalculate() && ok;
        break;
    case zlCOMMAND_SAVE:
        ok = m_window.onActionSaveData(fileName);
        break;
    }
    return ok && !m_window.calculationFailed();
}

int zlRunWindowLoop(zlWinMain& window)
{
    window.showNow();
    QApplication::exec();
    return 0;
}

bool zlSetRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return true;
    const QString folder = QDir::tempPath() + QStringLiteral("/zelt-runtime-") + QString::number(::geteuid());
    // outside: the display's runtime folder in the system's temporary folder.
    if (!QFileInfo::exists(folder) && !zlMakeOutsideFolder(zlOutsidePath(folder)))
        return false;
    // Only a real folder of this user, closed to everybody else, is taken.
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::geteuid())
        return false;
    // by name: the program's runtime folder, a real folder of this user's as checked above
    if (!QFile::setPermissions(folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    return qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

bool zlSetHomeFolder()
{
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return false;
    const QString home = zlHomeFolder();
    return !home.isEmpty() && qputenv("HOME", QFile::encodeName(home));
}

int zlApplicationMain(int argc, char** argv)
{
    zlSetHomeFolder();
    zlSetRuntimeFolder();
    auto app = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    zlSetApplicationNames();
    QCoreApplication::setOrganizationDomain(QStringLiteral("murvex.com"));
    auto window = std::make_unique<zlWinMain>();
    window->initUi();
    // The log has its file now: a wait bound that is refused is told there and on standard error.
    zlTellRefusedWaitSetting();
    // Files that a stopped run was rewriting in place are made whole before anything reads them.
    const QString interrupted = zlRecoverInterruptedWrites();
    if (!interrupted.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Interrupted save"), interrupted);
    QObject::connect(app.get(), &QApplication::lastWindowClosed, app.get(), &QApplication::quit);
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    int code = 0;
    if (arguments.isEmpty() && !zlIsBatchRun()) {
        code = zlRunWindowLoop(*window);
    } else {
        zlWindowCommandSink sink(*window);
        code = zlRunCommandLine(arguments, sink);
    }
    window.reset();
    app.reset();
    return code;
}
