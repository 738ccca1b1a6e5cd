// The one settings object of the program, in the toolkit's per-user native store.
#pragma once

class QSettings;

// Organisation and application names that select the settings store.
extern const char* const zlORGANISATION_NAME; // "Murvex"
extern const char* const zlAPPLICATION_NAME;  // "zelt_QMZ"

// Sets the organisation and application names; start-up calls it before the first zlAppSettings.
void zlSetApplicationNames();

// The program-wide settings object, created on the first call for the names set at that time.
// It is a child of the application object (destroyed with it) when one exists; never null.
QSettings* zlAppSettings();
