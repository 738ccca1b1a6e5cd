// Shared set-up of the window benchmarks: the example project of the options written into a
// temporary folder that becomes the current folder, and a main window built on that folder.
#pragma once

#include "examples/example_project.h"
#include "mainwindow/win_main.h"

#include <QDir>
#include <QString>

#include <cstdio>
#include <memory>

// The project's path, or an empty string (after a line on standard error) when it is not written.
// The computation writes its caches and gap files below the current folder, so the folder becomes
// current.
inline QString zlBenchWriteProject(const zlExampleOptions& options, const QString& folder,
                                   const char* program)
{
    if (!zlWriteExampleProject(options, folder)) {
        std::fprintf(stderr, "%s: cannot write the project\n", program);
        return QString();
    }
    QDir::setCurrent(folder);
    return zlExampleProjectPath(options, folder);
}

// A main window whose temporary folder is the given one, its user interface built.
inline std::unique_ptr<zlWinMain> zlBenchWindow(const QString& folder)
{
    auto window = std::make_unique<zlWinMain>();
    window->setTempPath(folder);
    window->initUi();
    return window;
}
