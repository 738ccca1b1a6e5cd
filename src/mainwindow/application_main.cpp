// The program's entry and the window's command sink.
#include "mainwindow/application_main.h"

#include "foundation/app_settings.h"
#include "mainwindow/win_main.h"

#include <QApplication>

#include <clocale>
#include <memory>

bool zlWindowCommandSink::runCommand(zlCommandKey key, const QString& fileName)
{
    m_window.clearCalculationFailed();
    bool ok = false;
    switch (key) {
    case zlCOMMAND_LOAD:
        ok = m_window.onActionOpenProject(fileName);
        break;
    case zlCOMMAND_INSTALL:
        ok = m_window.onActionLoadFastenings(fileName);
        break;
    case zlCOMMAND_SAVE:
        ok = m_window.onActionSaveData(fileName);
        break;
    }
    return ok && !m_window.calculationFailed();
}

int zlApplicationMain(int argc, char** argv)
{
    auto app = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    zlSetApplicationNames();
    QCoreApplication::setOrganizationDomain(QStringLiteral("murvex.com"));
    auto window = std::make_unique<zlWinMain>();
    window->initUi();
    QObject::connect(app.get(), &QApplication::lastWindowClosed, app.get(), &QApplication::quit);
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    zlWindowCommandSink sink(*window);
    const int code = zlRunCommandLine(arguments, sink);
    window.reset();
    app.reset();
    return code;
}
