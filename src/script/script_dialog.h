// The script debugger: loads a script file and runs it through the script manager in whole, up to
// a chosen line or line by line, marking the next line and showing why a run stopped.
#pragma once

#include "ui_script_dialog.h"

#include <QDialog>
#include <QIcon>
#include <QStringList>

class zlDialogScript : public QDialog, public Ui_Form_Script
{
    Q_OBJECT

  public:
    explicit zlDialogScript(QWidget* parent = nullptr);

    QString scriptFileName() const { return m_fileName; }
    QStringList scriptLines() const { return m_lines; }
    // The index of the next line to run; -1 once the script has run to its end.
    int currentLine() const { return m_currentLine; }
    int selectedRow() const { return m_selectedRow; }
    // A line failed in the last run.
    bool isStopped() const { return m_stopped; }
    // A script is loaded and has neither run to its end nor stopped.
    bool isActive() const { return m_active; }

  public slots:
    void onButtonOpen();
    void onButtonRestart();
    void onButtonGo();
    void onButtonStep();
    void onButtonContinue();
    void onButtonRun();
    void onListRow(int row);

  private:
    // Runs the lines from first up to end (end excluded), stopping at the first that fails.
    void executeLines(int first, int end);
    // One line through the script manager: empty when it succeeded, else why it failed.
    QString evaluateLine(const QString& text) const;
    // The current-line marker on the current line's row, the blank marker on every other row.
    void markCurrentLine();
    void enableRunButtons(bool restart, bool go, bool step, bool cont, bool run);

    QString m_fileName;
    QStringList m_lines;
    int m_currentLine = 0;
    int m_selectedRow = -1;
    bool m_stopped = false;
    bool m_active = false;
    QIcon m_iconCurrent;
    QIcon m_iconEmpty;
};
