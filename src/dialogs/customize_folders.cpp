// The folders page: both folders shown, and picked through the host's folder chooser.
#include "dialogs/customize_folders.h"

#include "foundation/app_settings.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/win_main.h"

#include <QSettings>

// Keeps a chosen folder in the settings, synced at once so that it does not wait for a later
// write. A temp folder also takes effect in the running program: the window, if there is one, gets
// the path and the log file is started there. The page's buttons ask the host for a folder, and an
// empty answer changes nothing. A data folder is only saved and shown, not passed to the window.
void zlUseTempFolder(const QString& folder)
{
    zlAppSettings()->setValue(QLatin1String(zlKEY_TEMP_PATH), folder);
    zlAppSettings()->sync();
    if (zlWinMain* window = zlWinMain::instance())
        window->setTempPath(folder);
    zlProgramLog().startFile(folder);
}

zlCustomizeFolders::zlCustomizeFolders()
{
    setupUi(this);
    zlWinMain* window = zlWinMain::instance();
    if (window)
        m_lineDataPath->setText(window->projectFolder());
    const QString temp = zlAppSettings()->value(QLatin1String(zlKEY_TEMP_PATH)).toString();
    // A saved folder wins; the window's current one is shown only when none is saved.
    m_lineTempPath->setText(temp.isEmpty() && window ? window->tempPath() : temp);
    connect(m_buttonSelPath, &QPushButton::pressed, this, &zlCustomizeFolders::onPressedData);
    connect(m_buttonSelPath2, &QPushButton::pressed, this, &zlCustomizeFolders::onPressedTemp);
}

void zlCustomizeFolders::onPressedData()
{
    const QString folder =
        zlCurrentHost()
            ->openFolderName(QStringLiteral("Choose Directory with model data"), m_lineDataPath->text())
            .path();
    if (folder.isEmpty())
        return;
    zlAppSettings()->setValue(QLatin1String(zlKEY_DATA_PATH), folder);
    zlAppSettings()->sync();
    m_lineDataPath->setText(folder);
}

void zlCustomizeFolders::onPressedTemp()
{
    const QString folder =
        zlCurrentHost()
            ->openFolderName(QStringLiteral("Choose Directory for temp data"), m_lineTempPath->text())
            .path();
    if (folder.isEmpty())
        return;
    m_lineTempPath->setText(folder);
    zlUseTempFolder(folder);
}
