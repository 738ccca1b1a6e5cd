// The default host and the current-host switch.
#include "host.h"

#include "foundation/log.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

zlHost* g_installed = nullptr;

void report(const QString& title, const QString& text)
{
    const QString line = title + ": " + text;
    zlProgramLog().writeLine(line);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

void zlHost::progress(int, int) {}

void zlHost::repaint() {}

void zlHost::message(zlMessageKind, const QString& title, const QString& text) { report(title, text); }

bool zlHost::question(const QString& title, const QString& text, bool defaultAnswer)
{
    report(title, text);
    return defaultAnswer;
}

void zlHost::errorLog(const QString& text) { report("Error log", text); }

void zlHost::setCalculateState(int) {}

QString zlHost::projectFolder() const { return QString(); }

zlHost* zlCurrentHost()
{
    static zlHost defaultHost;
    return g_installed ? g_installed : &defaultHost;
}

void zlSetHost(zlHost* host) { g_installed = host; }

bool zlIsBatchRun()
{
    if (qgetenv("ZELT_BATCH") == "1")
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}
