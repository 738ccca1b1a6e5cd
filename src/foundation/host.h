// The seam through which lower layers reach what only the main window has: progress, forced
// repaint, message boxes and questions, the error-log box, the calculate-button state and the
// project folder. With no window the default host shows nothing and never blocks.
#pragma once

#include <QString>

enum zlMessageKind { zlMESSAGE_INFO = 0, zlMESSAGE_WARNING = 1, zlMESSAGE_CRITICAL = 2 };

// Progress kinds: start a bar (0..255), stop it, set its value (and repaint).
enum zlProgressKind { zlPROGRESS_START = 0, zlPROGRESS_STOP = 1, zlPROGRESS_SET = 2 };

class zlHost {
public:
    virtual ~zlHost() = default;

    virtual void progress(int kind, int value);
    virtual void repaint();
    // A message box; the default host writes "title: text" to the log and standard error.
    virtual void message(zlMessageKind kind, const QString& title, const QString& text);
    // A yes/no question; the default host logs it and takes the default answer.
    virtual bool question(const QString& title, const QString& text, bool defaultAnswer);
    // The main window's "Error log" box.
    virtual void errorLog(const QString& text);
    // 0 grey, 1 red, 2 green.
    virtual void setCalculateState(int state);
    virtual QString projectFolder() const;
};

// The current host: the installed one, else the process-wide default host.
zlHost* zlCurrentHost();
// Installs a host (not owned); null restores the default host.
void zlSetHost(zlHost* host);

// True when the program runs without a user: the platform is "offscreen" or "minimal", or
// ZELT_BATCH=1 is set.
bool zlIsBatchRun();
