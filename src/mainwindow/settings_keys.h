// The one table of the program's settings-store keys with their defaults; every key is read and
// written through the settings accessor.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

extern const char* const zlKEY_DATA_PATH;     // "Data path": folder of projects
extern const char* const zlKEY_TEMP_PATH;     // "Temp path": folder of temporary files and the log
extern const char* const zlKEY_RECENT_FILES;  // "qmz_recentFileList5": newest first, at most 4 used
extern const char* const zlKEY_GEOMETRY;      // "qmz_geo_winMain5": window geometry
extern const char* const zlKEY_LAYOUT;        // "qmz_lay_winMain5": tool-bar and dock layout
extern const char* const zlKEY_REVERSE_WHEEL; // "CameraReverseWheel5"
extern const char* const zlKEY_WHEEL_FACTOR;  // "qmz_CameraMouseWheelKoef5"
extern const char* const zlKEY_LIGHT_ANGLE;   // "qmz_light_angle"
extern const char* const zlKEY_LIGHT_ON;      // "qmz_light_on"

// The project folder: "Data path", or the current folder when it is empty.
QString zlSettingDataPath();
// The temporary folder: "Temp path", or the home folder + "/zelt" when it is empty (zlHomeFolder:
// HOME, else the user's account's); empty where neither names one.
QString zlSettingTempPath();
QStringList zlSettingRecentFiles();
void zlSetSettingRecentFiles(const QStringList& files);
QByteArray zlSettingGeometry();
QByteArray zlSettingLayout();
bool zlSettingReverseWheel(); // false when absent
int zlSettingWheelFactor();   // 12 when absent
float zlSettingLightAngle();  // 0 when absent
bool zlSettingLightOn();      // true when absent
