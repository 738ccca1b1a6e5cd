// TEMPORARY stand-in (the real statistics plot dialog is written by another developer with
// exactly this public interface; the lead replaces this file by theirs at merge).
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QVector>

class zlWinDialogPlot : public QDialog
{
    Q_OBJECT

  public:
    // The main form (plot types, bound, bar width scale).
    explicit zlWinDialogPlot(QWidget* parent = nullptr);
    // The histogram window of the given values, already drawn.
    zlWinDialogPlot(const QVector<float>& values, QWidget* parent = nullptr);

    void setTitle(const QString& text);
    void setColor(const QColor& colour);
    // Reads the last verification run's results and draws them; false when they cannot be read.
    bool plotVerifyResults();
};
