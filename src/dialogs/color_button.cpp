// The colour button of the colour page and the fastening library.
#include "dialogs/color_button.h"

#include <QPixmap>

QIcon zlColorSwatch(const QColor& colour)
{
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    return QIcon(swatch);
}

QColorButton::QColorButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
}

void QColorButton::showColor(const QColor& colour)
{
    setIcon(zlColorSwatch(colour));
}
