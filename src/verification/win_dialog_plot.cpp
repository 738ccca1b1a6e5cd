// TEMPORARY stand-in, replaced at merge by the real statistics plot dialog.
#include "verification/win_dialog_plot.h"

zlWinDialogPlot::zlWinDialogPlot(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Plot");
}

zlWinDialogPlot::zlWinDialogPlot(const QVector<float>&, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Plot");
}

void zlWinDialogPlot::setTitle(const QString& text)
{
    setWindowTitle(text);
}

void zlWinDialogPlot::setColor(const QColor&) {}

bool zlWinDialogPlot::plotVerifyResults()
{
    return false;
}
