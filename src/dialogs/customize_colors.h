// The colours page of the settings dialog: part, font, grid, background and net colours.
#pragma once

#include "ui_customize_colors.h"

#include <QDialog>
#include <QList>

class QColorButton;

class zlCustomizeColors : public QDialog, public Ui_Customize_Colors
{
    Q_OBJECT
  public:
    zlCustomizeColors();

    // The part colour buttons in part order.
    QList<QColorButton*> m_partButtons;

  public slots:
    void onFontColorPressed();
    void onGridColorPressed();
    void onBGColorPressed();
    void onNetColorPressed();
    // A part button: the part of its index.
    void onPressed();

  private:
    // The host's colour dialog from the colour; invalid when cancelled.
    QColor askColor(const QColor& initial);
};
