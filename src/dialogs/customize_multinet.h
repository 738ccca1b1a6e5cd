// The multi-net page of the settings dialog: the further nets' calculation flags, their order
// and the selective or precise computation.
#pragma once

#include "ui_customize_multinet.h"

#include <QDialog>

class zlCustomizeMultinet : public QDialog, public Ui_Customize_Multinet
{
    Q_OBJECT
  public:
    zlCustomizeMultinet();
    // The net set's order from the rows: position r holds the net of row r.
    void storeNetOrder();

  public slots:
    void onPressedButtonUp();
    void onPressedButtonDown();
    void onToggledSelective(bool checked);
    void onToggledPrecise(bool checked);
    void onTableClicked(int row, int column);
    void onTableChanged(int row, int column);

  private:
    // Swaps the items of the clicked row and the row offset from it.
    void swapWith(int offset);

    int m_lastRow = -1;
    int m_lastColumn = 0;
};
