// The main window of the window tests: built on a settings store that holds nothing but its
// folders, with a scripted host installed after it.
#pragma once

#include "scripted_host.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

class zlWinMain;
struct zlExampleOptions;

// Empties the settings store of the application's names and sets the temporary folder, and the
// data folder when one is given.
void zlStartTestSettings(const QString& tempPath, const QString& dataPath = QString());

// A window built and its user interface set up on the settings as they are.
std::unique_ptr<zlWinMain> zlBuildTestWindow();

// A window in a temporary folder and a scripted host installed after it, so that the host
// records the window's boxes and answers its dialogs; both go, and the settings are emptied,
// when the test ends.
class zlWindowTest : public ::testing::Test
{
  protected:
    zlWindowTest();
    ~zlWindowTest() override;

    // The settings, the window and the host, whose temporary folder is tempPath too.
    void buildWindow(const QString& tempPath, const QString& dataPath = QString());
    // buildWindow on the folder "tmp" of the temporary folder, with projectDir, its folder
    // "project", as the host's project folder.
    void buildProjectWindow();
    // The tiny two-plate example (2 x 2 nodes) written into projectDir and opened by the window's
    // Open action; false when it is not written or not opened.
    bool openTinyExample();
    // buildProjectWindow, then the example of the options written into projectDir and loaded by
    // the window; false when it is not written or not loaded.
    bool loadExampleWindow(const zlExampleOptions& options);
    // The last line of the window's action journal; empty when there is none.
    QString lastJournalLine() const;
    void TearDown() override;

    QTemporaryDir temp;
    std::unique_ptr<zlWinMain> window;
    std::unique_ptr<zlScriptedHost> host;
    QString projectDir;
};
