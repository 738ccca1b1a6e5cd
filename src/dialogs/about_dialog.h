// The "About" box: the program's name and version, the table of the parts of the program and who
// keeps them, and two lines of text.
#pragma once

#include "ui_about_dialog.h"

#include <QDialog>

class zlDlgAbout : public QDialog, public Ui_Dialog_About
{
    Q_OBJECT
  public:
    explicit zlDlgAbout(QWidget* parent = nullptr);
};
