// The default-fastener table of the open project, one row per hole diameter: a double click on
// a fastener cell picks the diameter's fastener from the library, "Finish" gives the table's
// fasteners to the holes.
#pragma once

#include "ui_default_fasteners.h"

#include <QDialog>

class zlWinDialogDefaultFasteners : public QDialog, public Ui_Dialog_Default_Fasteners
{
    Q_OBJECT
  public:
    // exec() always returns 0.
    explicit zlWinDialogDefaultFasteners(QWidget* parent = nullptr);

    // Writes the scene's table into new items; nothing without an open project.
    void fillTable();

    // The row of the last single click; -1 before any.
    int clickedRow = -1;

  public slots:
    void onCellDoubleClicked(int row, int column);
    void onCellClicked(int row, int column);
    void onFinish();
};
