// The window's small launchers: dialogs of other subsystems run modally over the window, the
// monitor report, the user manual and the About box.
#pragma once

#include <QString>

// The user manual's path in a program folder.
QString zlUserManualPath(const QString& programFolder);
// Hands the manual of the program folder to the desktop as a local-file URL; false, and nothing
// asked, when the file does not exist.
bool zlOpenUserManual(const QString& programFolder);
