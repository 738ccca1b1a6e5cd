// The folders page of the settings dialog: the folder of model data and of temporary data.
#pragma once

#include "ui_customize_folders.h"

#include <QDialog>

class zlCustomizeFolders : public QDialog, public Ui_Customize_Folders
{
    Q_OBJECT
  public:
    zlCustomizeFolders();

  public slots:
    // A chosen folder is stored under "Data path" at once.
    void onPressedData();
    // A chosen folder is stored under "Temp path", becomes the window's temporary folder and
    // the program log starts a new file in it.
    void onPressedTemp();
};

// Makes the folder the window's temporary folder, stores it under "Temp path" and starts a new
// program log file in it.
void zlUseTempFolder(const QString& folder);
