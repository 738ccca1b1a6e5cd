// The default host and the current-host switch.
#include "host.h"

#include "foundation/app_settings.h"
#include "foundation/log.h"

#include <QDir>
#include <QSettings>

#include <QCursor>
#include <QGuiApplication>
#include <cstdio>

namespace
{

zlHost* g_installed = nullptr;

void report(const QString& title, const QString& text)
{
    const QString line = title + ": " + text;
    zlProgramLog().writeLine(line);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

void zlHost::progress(zlProgressKind, int)
{
}

void zlHost::repaint()
{
}

void zlHost::message(zlMessageKind, const QString& title, const QString& text)
{
    report(title, text);
}

bool zlHost::question(const QString& title, const QString& text, bool defaultAnswer)
{
    report(title, text);
    return defaultAnswer;
}

int zlHost::choice(const QString& title, const QString& text, const QStringList&, int defaultAnswer,
                   zlChoiceKind, const QString&, const QString&)
{
    report(title, text);
    return defaultAnswer;
}

void zlHost::errorLog(const QString& text)
{
    report("Error log", text);
}

void zlHost::setCalculateState(zlCalcButtonState)
{
}

QString zlHost::projectFolder() const
{
    return QString();
}

bool zlHost::monitorComponentChecked(int, int) const
{
    return false;
}

bool zlHost::monitorPointChecked(int) const
{
    return false;
}

bool zlHost::monitorItemChecked(int, int) const
{
    return false;
}

void zlHost::rebuildTree(zlTreeKind)
{
}

void zlHost::setSelectionMode(int)
{
}

bool zlHost::calculate()
{
    return false;
}

bool zlHost::assignDefaultFasteners()
{
    return false;
}

bool zlHost::openProjectFromScript(const QString&)
{
    return false;
}

QString zlHost::openFileName(const QString&, const QString&, const QString&)
{
    return QString();
}

QStringList zlHost::openFileNames(const QString&, const QString&, const QString&)
{
    return QStringList();
}

QString zlHost::saveFileName(const QString&, const QString&, const QString&)
{
    return QString();
}

QString zlHost::openFolderName(const QString&, const QString&)
{
    return QString();
}

int zlHost::getInt(const QString&, const QString&, int value, int, int, bool* ok)
{
    if (ok)
        *ok = false;
    return value;
}

double zlHost::getDouble(const QString&, const QString&, double value, double, double, int, bool* ok)
{
    if (ok)
        *ok = false;
    return value;
}

QString zlHost::getItem(const QString&, const QString&, const QStringList& items, int current, bool* ok)
{
    if (ok)
        *ok = false;
    return current >= 0 && current < items.size() ? items.at(current) : QString();
}

QColor zlHost::getColor(const QColor& initial, const QString&, bool* ok)
{
    if (ok)
        *ok = false;
    return initial;
}

int zlHost::solverThreads() const
{
    return 0;
}

QString zlHost::tempFolder() const
{
    const QString path = zlAppSettings()->value("Temp path").toString();
    if (!path.isEmpty())
        return path;
    return QDir::homePath() + "/zelt";
}

void zlHost::runStateChanged(bool, bool)
{
}

zlHost* zlCurrentHost()
{
    static zlHost defaultHost;
    return g_installed ? g_installed : &defaultHost;
}

void zlSetHost(zlHost* host)
{
    g_installed = host;
}

QString zlChooseInitialGapFolder(const QString& start)
{
    zlHost* host = zlCurrentHost();
    return host->openFolderName(QStringLiteral("Choose Directory with initial gaps"),
                                start.isEmpty() ? host->projectFolder() : start);
}

bool zlIsBatchRun()
{
    if (qgetenv("ZELT_BATCH") == "1")
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

zlProgressScope::zlProgressScope(bool active) : m_active(active)
{
    if (m_active)
        zlCurrentHost()->progress(zlPROGRESS_START, 0);
}

zlProgressScope::~zlProgressScope()
{
    stop();
}

void zlProgressScope::set(int value)
{
    if (m_active)
        zlCurrentHost()->progress(zlPROGRESS_SET, value);
}

void zlProgressScope::stop()
{
    if (m_active)
        zlCurrentHost()->progress(zlPROGRESS_STOP, 0);
    m_active = false;
}

zlWaitCursorScope::zlWaitCursorScope()
    : m_set(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
{
    if (m_set)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

zlWaitCursorScope::~zlWaitCursorScope()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}
