// The window fixture of the window tests.
#include "window_fixture.h"

#include "examples/example_project.h"
#include "foundation/app_settings.h"
#include "mainwindow/win_main.h"

#include <QFile>
#include <QSettings>

// Sets up the main window on emptied settings for each test and takes it down again. The order
// runs from settings to window to host: the window is built on the folders just stored, and the
// host comes after it. A test calls one of the build methods first; the open and load helpers then
// write an example into projectDir and hand its path to the window.
void zlStartTestSettings(const QString& tempPath, const QString& dataPath)
{
    zlSetApplicationNames();
    zlAppSettings()->clear();
    zlAppSettings()->setValue("Temp path", tempPath);
    if (!dataPath.isEmpty())
        zlAppSettings()->setValue("Data path", dataPath);
}

std::unique_ptr<zlWinMain> zlBuildTestWindow()
{
    auto window = std::make_unique<zlWinMain>();
    window->initUi();
    return window;
}

// Defined here, where zlWinMain is a complete type, because the unique_ptr to it cannot be
// destroyed in the header, which only declares the class.
zlWindowTest::zlWindowTest() = default;
zlWindowTest::~zlWindowTest() = default;

void zlWindowTest::buildWindow(const QString& tempPath, const QString& dataPath)
{
    zlStartTestSettings(tempPath, dataPath);
    window = zlBuildTestWindow();
    host = std::make_unique<zlScriptedHost>();
    host->temp = tempPath;
}

void zlWindowTest::buildProjectWindow()
{
    // A failed assertion leaves this method before a window exists.
    ASSERT_TRUE(temp.isValid());
    buildWindow(temp.path() + "/tmp");
    projectDir = temp.path() + "/project";
    host->folder = projectDir;
}

// Needs buildProjectWindow first, for both the window and projectDir.
bool zlWindowTest::openTinyExample()
{
    zlExampleOptions o;
    o.gridSize = 2;
    o.tiny = true;
    return zlWriteExampleProject(o, projectDir) &&
           window->onActionOpenProject(zlExampleProjectPath(o, projectDir)) && window->scene();
}

bool zlWindowTest::loadExampleWindow(const zlExampleOptions& options)
{
    buildProjectWindow();
    return zlWriteExampleProject(options, projectDir) &&
           window->loadProject(zlExampleProjectPath(options, projectDir)) == 0 && window->scene();
}

// Takes things down in the reverse order of building. The settings are emptied last, so that
// nothing stored while the window closes is left for the next test.
void zlWindowTest::TearDown()
{
    host.reset();
    window.reset();
    zlAppSettings()->clear();
}

QString zlWindowTest::lastJournalLine() const
{
    QFile file(window->journal().fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Empty parts are skipped, or the line end that closes the journal would give an empty last
    // line.
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}
