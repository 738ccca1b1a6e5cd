// The shown window of the tests driven by real input on the virtual display: the run's settings and
// temporary folder in the test's own folder, the project folder beside them, and the window with
// the host that passes its questions on to the test.
#pragma once

#include "mainwindow/win_main.h"

#include "real_input.h"
#include "window_fixture.h"
#include "window_passing_host.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

class zlRealInputWindowTest : public ::testing::Test
{
  protected:
    // The settings and temporary folder of the run in the test's folder; projectDir named in it.
    // Called after ZL_SKIP_WITHOUT_REAL_INPUT in the test's SetUp.
    void startSettings()
    {
        ASSERT_TRUE(temp.isValid());
        zlStartTestSettings(temp.path() + "/tmp");
        projectDir = temp.path() + "/project";
    }
    // The window over projectDir, shown for real input.
    void showWindow()
    {
        window = zlBuildTestWindow();
        host = std::make_unique<zlWindowPassingHost>(*window);
        host->folder = projectDir;
        host->temp = temp.path() + "/tmp";
        zlShowForRealInput(*window);
    }
    void TearDown() override
    {
        host.reset();
        window.reset();
    }

    QTemporaryDir temp;
    QString projectDir;
    std::unique_ptr<zlWinMain> window;
    std::unique_ptr<zlWindowPassingHost> host;
};
