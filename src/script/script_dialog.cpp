// The script debugger dialog: opening a script file, the run buttons and the line markers.
#include "script/script_dialog.h"

#include "foundation/host.h"
#include "script/script_manager.h"

#include <QDir>
#include <QFile>
#include <QListWidgetItem>
#include <QPixmap>
#include <QRegularExpression>

namespace
{

// A 16 x 16 marker from the built-in resources; a transparent square when it is missing.
QIcon markerIcon(const QString& resource)
{
    QPixmap pixmap;
    if (!pixmap.load(resource)) {
        pixmap = QPixmap(16, 16);
        // A pixmap created by size has undefined contents until it is filled.
        pixmap.fill(Qt::transparent);
    }
    return QIcon(pixmap);
}

} // namespace

zlDialogScript::zlDialogScript(QWidget* parent)
    : QDialog(parent), m_iconCurrent(markerIcon(QStringLiteral(":/ico_current.png"))),
      m_iconEmpty(markerIcon(QStringLiteral(":/ico_empty.png")))
{
    // Creates the widgets, so it must come before the button calls and connections below.
    setupUi(this);
    enableRunButtons(false, false, false, false, false);
    m_stopped = false;
    m_active = false;
    m_lineStatus->setText(QStringLiteral("Press Open button"));
    connect(m_buttonOpen, &QPushButton::pressed, this, &zlDialogScript::onButtonOpen);
    connect(m_buttonRestart, &QPushButton::pressed, this, &zlDialogScript::onButtonRestart);
    connect(m_buttonGo, &QPushButton::pressed, this, &zlDialogScript::onButtonGo);
    connect(m_buttonStep, &QPushButton::pressed, this, &zlDialogScript::onButtonStep);
    connect(m_buttonContinue, &QPushButton::pressed, this, &zlDialogScript::onButtonContinue);
    connect(m_buttonRun, &QPushButton::pressed, this, &zlDialogScript::onButtonRun);
    // This signal also fires when the code changes the current row, so the setCurrentRow calls
    // elsewhere in the dialog reach onListRow as well.
    connect(m_listScript, &QListWidget::currentRowChanged, this, &zlDialogScript::onListRow);
}

void zlDialogScript::enableRunButtons(bool restart, bool go, bool step, bool cont, bool run)
{
    m_buttonRestart->setEnabled(restart);
    m_buttonGo->setEnabled(go);
    m_buttonStep->setEnabled(step);
    m_buttonContinue->setEnabled(cont);
    m_buttonRun->setEnabled(run);
}

void zlDialogScript::onButtonOpen()
{
    m_listScript->clear();
    const QString folder =
        QDir(QStringLiteral("data/log/")).exists() ? QStringLiteral("data/log/") : QString();
    // The old name is overwritten even when no file is chosen, which is why an empty name is
    // tested below together with a failed open.
    m_fileName = zlCurrentHost()
                     ->openFileName(QStringLiteral("Open Script File"), folder,
                                    QStringLiteral("Qt JavaScript Files (*.js);;IAll Files (*.*)"))
                     .path();
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // The rows are gone while the lines of the previous script are still held: no run
        // button may act on them until a script is loaded again.
        enableRunButtons(false, false, false, false, false);
        m_stopped = false;
        m_active = false;
        return;
    }
    const QString text = QString::fromLatin1(file.readAll());
    // Dropping empty parts keeps a CR LF pair from adding a blank line: "a\r\nb" gives two lines.
    // Blank lines in the script vanish too, so row numbers can differ from the line numbers of the
    // file.
    m_lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    // Row i shows m_lines[i], and the stepping and marking code relies on the two staying in step.
    // Passing the list as parent adds the item and hands over its ownership.
    for (int i = 0; i < m_lines.size(); ++i)
        new QListWidgetItem(i == 0 ? m_iconCurrent : m_iconEmpty, m_lines[i], m_listScript);
    enableRunButtons(false, false, true, true, true);
    m_lineFileName->setText(m_fileName);
    m_stopped = false;
    m_active = true;
    m_lineStatus->setText(QStringLiteral("Now you can Run or Debug (step by step) script"));
    m_currentLine = 0;
    m_selectedRow = -1;
    m_listScript->setCurrentRow(-1);
}

// Only the position and the buttons go back to the start. Whatever the script has already done to
// the scene stays.
void zlDialogScript::onButtonRestart()
{
    m_currentLine = 0;
    markCurrentLine();
    if (m_listScript->count() > 0)
        m_listScript->scrollToItem(m_listScript->item(0));
    m_stopped = false;
    m_active = true;
    m_buttonRestart->setEnabled(false);
    // Go needs a target row, so it stays off until onListRow sees a selection past the current
    // line.
    m_buttonGo->setEnabled(false);
    m_selectedRow = -1;
    m_listScript->setCurrentRow(-1);
    m_buttonStep->setEnabled(true);
    m_buttonContinue->setEnabled(true);
    m_buttonRun->setEnabled(true);
}

void zlDialogScript::onButtonGo()
{
    executeLines(m_currentLine, m_selectedRow);
}

void zlDialogScript::onButtonContinue()
{
    executeLines(m_currentLine, m_lines.size());
}

void zlDialogScript::onButtonRun()
{
    executeLines(0, m_lines.size());
}

void zlDialogScript::onListRow(int row)
{
    m_selectedRow = row;
    // After a finished script the current line is -1 and would compare below every row, so
    // m_active has to keep Go off. A selection of -1, meaning no row, fails the comparison by
    // itself.
    m_buttonGo->setEnabled(!m_stopped && m_active && m_currentLine < m_selectedRow);
}

void zlDialogScript::onButtonStep()
{
    m_buttonRun->setEnabled(false);
    m_stopped = false;
    // item() returns null outside the list. The message is then empty and the step ends in the
    // finished branch below.
    QListWidgetItem* item = m_listScript->item(m_currentLine);
    const QString message = item ? evaluateLine(item->text()) : QString();
    if (message.isEmpty()) {
        m_lineStatus->setText(QStringLiteral("You can continue debug by line"));
        if (item)
            item->setIcon(m_iconEmpty);
        ++m_currentLine;
        if (QListWidgetItem* next = m_listScript->item(m_currentLine)) {
            // This calls onListRow, which makes the selected row equal to the current line. Go
            // therefore stays off after a step until a later row is selected.
            m_listScript->setCurrentRow(m_currentLine);
            next->setIcon(m_iconCurrent);
            m_buttonGo->setEnabled(m_currentLine < m_selectedRow);
            m_buttonContinue->setEnabled(true);
        } else {
            // The value -1 marks a finished script: no row carries the marker and executeLines
            // finds nothing to run from it.
            m_currentLine = -1;
            m_listScript->setCurrentRow(-1);
            m_lineStatus->setText(QStringLiteral("Script executed successfully"));
            m_buttonGo->setEnabled(false);
            m_buttonStep->setEnabled(false);
            m_buttonContinue->setEnabled(false);
            m_buttonRun->setEnabled(false);
            m_active = false;
        }
    } else {
        // The current line is not advanced, so the marker stays on the line that failed. m_stopped
        // keeps a row selection from enabling Go again, which leaves Restart as the way on.
        m_stopped = true;
        m_lineStatus->setText(message);
        m_buttonGo->setEnabled(false);
        m_buttonStep->setEnabled(false);
        m_buttonContinue->setEnabled(false);
    }
    m_buttonRestart->setEnabled(true);
    m_buttonRun->setEnabled(false);
}

// Runs lines first to end - 1 and stops at the first one that returns a message. Go, Continue and
// Run all end here, and the final position decides which buttons remain usable.
void zlDialogScript::executeLines(int first, int end)
{
    m_lineStatus->setText(QString());
    m_stopped = false;
    // A finished script (current line -1) has nothing left to run.
    int line = first;
    // Keeps the loop inside m_lines whatever end the caller passes.
    end = qMin(end, int(m_lines.size()));
    QString message;
    for (; line >= 0 && line < end; ++line) {
        message = evaluateLine(m_lines[line]);
        if (!message.isEmpty())
            break;
    }
    if (message.isEmpty()) {
        m_stopped = false;
        m_lineStatus->setText(QStringLiteral("Script executed successfully"));
        m_selectedRow = -1;
        m_listScript->setCurrentRow(-1);
        // The loop variable now holds the first line that did not run. In a script of 5 lines, a
        // run from 1 to 3 leaves 3, so stepping can go on; a run to 5 leaves 5, which becomes -1.
        const bool inScript = line >= 0 && line < m_lines.size();
        m_currentLine = inScript ? line : -1;
        m_buttonStep->setEnabled(inScript);
        m_buttonContinue->setEnabled(inScript);
        if (!inScript)
            m_active = false;
    } else {
        m_stopped = true;
        m_active = false;
        m_lineStatus->setText(message);
        // The break left this index on the failing line, so the marker shows where the run
        // stopped.
        m_currentLine = line;
        m_buttonGo->setEnabled(false);
        m_buttonStep->setEnabled(false);
        m_buttonContinue->setEnabled(false);
    }
    // Must follow both branches, since it reads the m_currentLine they set; with -1 it clears the
    // marker from the list.
    markCurrentLine();
    m_buttonRun->setEnabled(false);
    m_buttonRestart->setEnabled(true);
}

QString zlDialogScript::evaluateLine(const QString& text) const
{
    zlScriptManagerBase* manager = zlCurrentScriptManager();
    // Callers take an empty text as success, so a missing manager has to return a message or the
    // whole script would seem to have run.
    if (!manager)
        return QStringLiteral("Script execute error");
    return manager->evaluate(text, m_fileName);
}

void zlDialogScript::markCurrentLine()
{
    // Only rows whose marker changes are touched: every icon change repaints its row.
    for (int i = 0; i < m_listScript->count(); ++i) {
        QListWidgetItem* item = m_listScript->item(i);
        const QIcon& wanted = i == m_currentLine ? m_iconCurrent : m_iconEmpty;
        // QIcon has no equality operator, but copies of one icon share a cache key, so rows built
        // from the two member icons can be compared this way.
        if (item->icon().cacheKey() != wanted.cacheKey())
            item->setIcon(wanted);
    }
}
