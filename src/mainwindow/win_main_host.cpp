// The main window as the host of the lower layers: progress, repaint, message boxes and
// questions, the Calculate button, file and number dialogs. A batch run (no user) answers as the
// default host does, so nothing waits for input.
#include "foundation/log.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/undo_command.h"
#include "view3d/gl_widget.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace
{

// What a box or label shows is data: the words the lower layers hand up carry names from files,
// projects and the system, whose control characters are shown escaped, and nothing in them is taken
// as markup. Every label of the dialog shows plain text; the texts given are set escaped.
void showPlain(QWidget* dialog)
{
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

QString shown(const QString& text)
{
    return zlEscapedControls(text, zlLINE_ENDS_KEPT);
}

// A dialog that asks for a number or an item, its title and label plain; whether it was accepted.
bool execPlainInput(QInputDialog& dialog, const QString& title, const QString& label, bool* ok)
{
    dialog.setWindowTitle(shown(title));
    dialog.setLabelText(shown(label));
    showPlain(&dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted;
}

// A message box of the window, its texts plain.
int execPlainBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons, QWidget* parent)
{
    QMessageBox box(icon, shown(title), shown(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    showPlain(&box);
    return box.exec();
}

} // namespace

bool zlWinMain::interactive() const
{
    return !zlIsBatchRun();
}

void zlWinMain::progress(zlProgressKind kind, int value)
{
    if (zlProgressRun::filter(kind, value))
        progressCallback(kind, value);
}

void zlWinMain::repaint()
{
    // The view is drawn into a texture of its own, which a repaint of the window leaves as it was:
    // what asks for a repaint changed what the view shows (and the labels placed after its paint).
    if (m_view)
        m_view->update();
    forceRepaint(this);
}

void zlWinMain::showMessage(zlMessageKind kind, const QString& title, const QString& text)
{
    if (!interactive()) {
        zlHost::showMessage(kind, title, text);
        return;
    }
    const QMessageBox::Icon icon = kind == zlMESSAGE_INFO      ? QMessageBox::Information
                                   : kind == zlMESSAGE_WARNING ? QMessageBox::Warning
                                                               : QMessageBox::Critical;
    execPlainBox(icon, title, text, QMessageBox::Ok, this);
}

bool zlWinMain::waitForHolder(const QString& holder, int waitedMs)
{
    if (!interactive())
        return zlHost::waitForHolder(holder, waitedMs);
    // A wait that ends at once shows nothing; one that goes on has its box up within half a second
    // of its start: it is made at the step of the wait (every 50 ms) that comes 0.1 s before, so
    // that showing and painting it fit in.
    constexpr int kBoxAfterMs = 400;
    if (waitedMs < kBoxAfterMs)
        return true;
    if (!m_holderWait) {
        zlProgramLog().writeLine(QStringLiteral("Waiting: ") + holder);
        m_holderWait = new QProgressDialog(this);
        auto* words = new QLabel(m_holderWait);
        words->setTextFormat(Qt::PlainText);
        m_holderWait->setLabel(words);
        m_holderWait->setWindowTitle(QStringLiteral("Waiting for the project"));
        m_holderWait->setCancelButtonText(QStringLiteral("Cancel"));
        m_holderWait->setRange(0, 0);
        m_holderWait->setMinimumDuration(0);
        m_holderWait->setAutoClose(false);
        m_holderWait->setAutoReset(false);
        m_holderWait->setWindowModality(Qt::WindowModal);
    }
    // The words may begin in the middle of a sentence ("another process ... holds a lock").
    QString label = shown(holder);
    if (!label.isEmpty())
        label[0] = label.at(0).toUpper();
    m_holderWait->setLabelText(label +
                               QStringLiteral(".\nThe program waits until it is done; Cancel gives up."));
    if (!m_holderWait->isVisible())
        m_holderWait->show();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !m_holderWait->wasCanceled();
}

QString zlWinMain::waitGivenUp(int waitedMs)
{
    if (!interactive())
        return zlHost::waitGivenUp(waitedMs);
    return QStringLiteral("the wait was cancelled after %1 s").arg(waitedMs / 1000.0, 0, 'f', 1);
}

void zlWinMain::waitForHolderOver()
{
    delete m_holderWait;
    m_holderWait = nullptr;
}

bool zlWinMain::question(const QString& title, const QString& text, bool defaultAnswer)
{
    if (!interactive())
        return zlHost::question(title, text, defaultAnswer);
    QMessageBox box(QMessageBox::Question, shown(title), shown(text), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setDefaultButton(defaultAnswer ? QMessageBox::Yes : QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    showPlain(&box);
    return box.exec() == QMessageBox::Yes;
}

int zlWinMain::choice(const QString& title, const QString& text, const QStringList& answers,
                      int defaultAnswer, zlChoiceKind kind, const QString& informative,
                      const QString& detailed)
{
    if (!interactive())
        return zlHost::choice(title, text, answers, defaultAnswer, kind, informative, detailed);
    static const struct {
        const char* name;
        QMessageBox::StandardButton button;
    } kButtons[] = {{"Save", QMessageBox::Save},     {"Close", QMessageBox::Close},
                    {"Cancel", QMessageBox::Cancel}, {"Yes", QMessageBox::Yes},
                    {"No", QMessageBox::No},         {"Ok", QMessageBox::Ok}};
    QMessageBox box(kind == zlCHOICE_WARNING ? QMessageBox::Warning : QMessageBox::Question, shown(title),
                    shown(text), QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(shown(informative));
    box.setDetailedText(shown(detailed));
    showPlain(&box);
    QList<QAbstractButton*> buttons;
    for (const QString& answer : answers) {
        QMessageBox::StandardButton standard = QMessageBox::NoButton;
        for (const auto& b : kButtons)
            if (answer == QLatin1String(b.name))
                standard = b.button;
        buttons.append(standard != QMessageBox::NoButton ? box.addButton(standard)
                                                         : box.addButton(answer, QMessageBox::AcceptRole));
    }
    if (defaultAnswer >= 0 && defaultAnswer < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.at(defaultAnswer)));
    box.exec();
    const int chosen = buttons.indexOf(box.clickedButton());
    return chosen >= 0 ? chosen : defaultAnswer;
}

zlSaveAnswer zlWinMain::askToSave(const QString& title, const QString& text)
{
    if (!interactive())
        return zlHost::askToSave(title, text);
    QMessageBox box(QMessageBox::Question, shown(title), shown(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    showPlain(&box);
    // The platform's own words for these buttons differ ("Discard", "Close without Saving"): the
    // question names its answers itself.
    box.button(QMessageBox::Save)->setText(tr("Save"));
    box.button(QMessageBox::Discard)->setText(tr("Don't save"));
    box.button(QMessageBox::Cancel)->setText(tr("Cancel"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return zlSAVE_ANSWER_SAVE;
    case QMessageBox::Discard:
        return zlSAVE_ANSWER_DONT_SAVE;
    default:
        return zlSAVE_ANSWER_CANCEL;
    }
}

void zlWinMain::errorLog(const QString& text)
{
    if (!interactive()) {
        zlHost::errorLog(text);
        return;
    }
    execPlainBox(QMessageBox::Critical, QStringLiteral("Error log"), text, QMessageBox::Ok, this);
}

void zlWinMain::projectChanged()
{
    // A change an undoable command makes is the undo stack's: undone, it leaves nothing to save.
    // An action that puts back what it changed and writes only its reports changes nothing a save
    // would keep. Without a project (an open reading its files) there is nothing to offer.
    if (scene() && !zlUndoCommand::running() && !zlReportOnlyAction::active())
        m_changedOutsideStack = true;
}

void zlWinMain::setCalculateState(zlCalcButtonState state)
{
    const zlNetScene* s = scene();
    // Results computed for the state the stack stands at; a change outside the stack leaves no
    // state whose results the scene holds. A run computes what it tries (trial fasteners, samples),
    // no state of the stack.
    if (s && !s->calculationNeeded && state != zlCALC_NEEDED && !zlRunInProgress()) {
        if (const uint64_t now = undoState())
            m_statesComputed.insert(now);
    } else if (!zlUndoCommand::running()) {
        m_statesComputed.clear();
    }
    if (!m_mainToolBar)
        return;
    // Without a project there is nothing to calculate; the button keeps its idle look.
    if (state != zlCALC_NEEDED || scene())
        m_mainToolBar->setCalcButtonState(state);
    m_mainToolBar->followCalculationNeeded();
}

void zlWinMain::setSelectionMode(int mode)
{
    if (m_mainToolBar)
        m_mainToolBar->onActionSelectionMode(mode);
}

bool zlWinMain::calculate()
{
    return onActionCalculate();
}

QString zlWinMain::askOpenFileName(const QString& title, const QString& folder, const QString& filter)
{
    if (!interactive())
        return zlHost::askOpenFileName(title, folder, filter);
    return QFileDialog::getOpenFileName(this, title, folder, filter);
}

QStringList zlWinMain::askOpenFileNames(const QString& title, const QString& folder, const QString& filter)
{
    if (!interactive())
        return zlHost::askOpenFileNames(title, folder, filter);
    return QFileDialog::getOpenFileNames(this, title, folder, filter);
}

QString zlWinMain::askFolderName(const QString& title, const QString& folder)
{
    if (!interactive())
        return zlHost::askFolderName(title, folder);
    return QFileDialog::getExistingDirectory(this, title, folder, QFileDialog::ShowDirsOnly);
}

QString zlWinMain::askSaveFileName(const QString& title, const QString& folder, const QString& filter)
{
    if (!interactive())
        return zlHost::askSaveFileName(title, folder, filter);
    return QFileDialog::getSaveFileName(this, title, folder, filter);
}

int zlWinMain::getInt(const QString& title, const QString& label, int value, int minValue, int maxValue,
                      bool* ok)
{
    if (!interactive())
        return zlHost::getInt(title, label, value, minValue, maxValue, ok);
    QInputDialog dialog(this);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(minValue, maxValue);
    dialog.setIntValue(value);
    const bool accepted = execPlainInput(dialog, title, label, ok);
    return accepted ? dialog.intValue() : value;
}

double zlWinMain::getDouble(const QString& title, const QString& label, double value, double minValue,
                            double maxValue, int decimals, bool* ok)
{
    if (!interactive())
        return zlHost::getDouble(title, label, value, minValue, maxValue, decimals, ok);
    QInputDialog dialog(this);
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setDoubleDecimals(decimals);
    dialog.setDoubleRange(minValue, maxValue);
    dialog.setDoubleValue(value);
    const bool accepted = execPlainInput(dialog, title, label, ok);
    return accepted ? dialog.doubleValue() : value;
}

QString zlWinMain::getItem(const QString& title, const QString& label, const QStringList& items, int current,
                           bool* ok)
{
    if (!interactive())
        return zlHost::getItem(title, label, items, current, ok);
    const QString start = items.value(current);
    QInputDialog dialog(this);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setTextValue(start);
    const bool accepted = execPlainInput(dialog, title, label, ok);
    return accepted ? dialog.textValue() : start;
}

QColor zlWinMain::getColor(const QColor& initial, const QString& title, bool* ok)
{
    if (!interactive())
        return zlHost::getColor(initial, title, ok);
    const QColor chosen = QColorDialog::getColor(initial, this, title);
    if (ok)
        *ok = chosen.isValid();
    return chosen.isValid() ? chosen : initial;
}
