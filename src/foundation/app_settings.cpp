// The settings accessor.
#include "foundation/app_settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

// Creates the settings object lazily from the application names in force then, so the names have
// to be set first.
const char* const zlORGANISATION_NAME = "Murvex";
const char* const zlAPPLICATION_NAME = "zelt_QMZ";

void zlSetApplicationNames()
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(zlORGANISATION_NAME));
    QCoreApplication::setApplicationName(QString::fromLatin1(zlAPPLICATION_NAME));
}

QSettings* zlAppSettings()
{
    static QPointer<QSettings> settings;
    // QPointer reads null again once the application has destroyed its child, so a later call
    // makes a new object.
    if (settings.isNull())
        settings = new QSettings(QCoreApplication::instance());
    return settings.data();
}
