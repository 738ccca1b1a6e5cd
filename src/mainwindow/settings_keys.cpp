// Readers and writers of the settings-store keys.
#include "mainwindow/settings_keys.h"

#include "foundation/app_settings.h"
#include "foundation/own_files.h"

#include <QDir>
#include <QSettings>

// Reads and writes the settings store, turning each stored value into the type its caller needs.
// The readers go through value(), which takes a fallback for an absent key; only the temporary
// folder is left to zlSettingsTempFolder. A key string is the sole link to what was saved earlier,
// so a changed one makes the saved value unreachable.
const char* const zlKEY_DATA_PATH = "Data path";
const char* const zlKEY_TEMP_PATH = "Temp path";
const char* const zlKEY_RECENT_FILES = "qmz_recentFileList5";
const char* const zlKEY_GEOMETRY = "qmz_geo_winMain5";
const char* const zlKEY_LAYOUT = "qmz_lay_winMain5";
const char* const zlKEY_REVERSE_WHEEL = "CameraReverseWheel5";
const char* const zlKEY_WHEEL_FACTOR = "qmz_CameraMouseWheelKoef5";
const char* const zlKEY_LIGHT_ANGLE = "qmz_light_angle";
const char* const zlKEY_LIGHT_ON = "qmz_light_on";

namespace
{

QVariant value(const char* key, const QVariant& fallback = QVariant())
{
    return zlAppSettings()->value(QLatin1String(key), fallback);
}

} // namespace

QString zlSettingDataPath()
{
    const QString path = value(zlKEY_DATA_PATH).toString();
    // The check comes after the read so that a path stored as empty text also gives the current
    // folder; a fallback passed to value() would serve an absent key only.
    return path.isEmpty() ? QDir::currentPath() : path;
}

QString zlSettingTempPath()
{
    return zlSettingsTempFolder();
}

QStringList zlSettingRecentFiles()
{
    return value(zlKEY_RECENT_FILES).toStringList();
}

void zlSetSettingRecentFiles(const QStringList& files)
{
    zlAppSettings()->setValue(QLatin1String(zlKEY_RECENT_FILES), files);
}

QByteArray zlSettingGeometry()
{
    return value(zlKEY_GEOMETRY).toByteArray();
}

QByteArray zlSettingLayout()
{
    return value(zlKEY_LAYOUT).toByteArray();
}

bool zlSettingReverseWheel()
{
    return value(zlKEY_REVERSE_WHEEL, false).toBool();
}

int zlSettingWheelFactor()
{
    return value(zlKEY_WHEEL_FACTOR, 12).toInt();
}

float zlSettingLightAngle()
{
    return value(zlKEY_LIGHT_ANGLE, 0.0).toFloat();
}

bool zlSettingLightOn()
{
    return value(zlKEY_LIGHT_ON, true).toBool();
}
