// A flat push button that shows a colour and remembers the row or part it stands for.
#pragma once

#include <QPushButton>

class QColorButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit QColorButton(QWidget* parent = nullptr);
    // The icon becomes a 16 x 16 square of the colour.
    void showColor(const QColor& colour);

    // The row (or part) the button stands for; a slot shared by several buttons reads it
    // from the sender.
    int m_index = 0;
};

// A 16 x 16 square of the colour, as the colour buttons show it.
QIcon zlColorSwatch(const QColor& colour);
