// A host for tests: records every message, question and progress call, and answers
// questions from a queue.
#pragma once

#include "foundation/host.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QVector>

class zlScriptedHost : public zlHost
{
  public:
    struct Entry {
        QString title;
        QString text;
    };

    // Installs itself as the current host; the destructor restores the previous default.
    zlScriptedHost();
    ~zlScriptedHost() override;

    void progress(zlProgressKind kind, int value) override;
    void repaint() override;
    void showMessage(zlMessageKind kind, const QString& title, const QString& text) override;
    bool question(const QString& title, const QString& text, bool defaultAnswer) override;
    int choice(const QString& title, const QString& text, const QStringList& answers, int defaultAnswer,
               zlChoiceKind kind, const QString& informative, const QString& detailed) override;
    zlSaveAnswer askToSave(const QString& title, const QString& text) override;
    void errorLog(const QString& text) override;
    void setCalculateState(zlCalcButtonState state) override;
    void projectChanged() override;
    QString projectFolder() const override { return folder; }
    bool monitorComponentChecked(int kind, int component) const override
    {
        return checkedComponents.contains(qMakePair(kind, component));
    }
    bool monitorPointChecked(int index) const override { return checkedMonitorPoints.contains(index); }
    bool monitorItemChecked(int kind, int item) const override
    {
        return checkedMonitorItems.contains(qMakePair(kind, item));
    }
    void rebuildTree(zlTreeKind kind) override;
    void setSelectionMode(int mode) override;
    bool calculate() override;
    bool assignDefaultFasteners() override;
    bool openProjectFromScript(const QString& path) override;
    QString askOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
    QStringList askOpenFileNames(const QString& title, const QString& folder, const QString& filter) override;
    QString askSaveFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString askFolderName(const QString& title, const QString& folder) override;
    int getInt(const QString& title, const QString& label, int value, int minValue, int maxValue,
               bool* ok) override;
    double getDouble(const QString& title, const QString& label, double value, double minValue,
                     double maxValue, int decimals, bool* ok) override;
    QString getItem(const QString& title, const QString& label, const QStringList& items, int current,
                    bool* ok) override;
    QColor getColor(const QColor& initial, const QString& title, bool* ok) override;
    QString tempFolder() const override { return temp.isEmpty() ? zlHost::tempFolder() : temp; }
    void runStateChanged(bool running, bool stopDisplay) override;
    // Notes whom each wait is for (at its first call); waits as the default host does, or gives
    // up after cancelWaitAfterMs when that is set (the user's Cancel).
    bool waitForHolder(const QString& holder, int waitedMs) override;
    // A wait given up after cancelWaitAfterMs is the user's Cancel, said as the window says it.
    QString waitGivenUp(int waitedMs) override;
    int solverThreads() const override { return solverThreadSetting; }
    // Every message as "title / text", in order.
    QStringList messageLines() const
    {
        QStringList out;
        for (const Entry& m : messages)
            out << m.title + QStringLiteral(" / ") + m.text;
        return out;
    }
    // The texts of the messages of that title, in order.
    QStringList messageTexts(const QString& title) const
    {
        QStringList out;
        for (const Entry& m : messages)
            if (m.title == title)
                out << m.text;
        return out;
    }

    QList<Entry> messages;
    QStringList waitedFor;
    int cancelWaitAfterMs = -1;
    QList<int> messageKinds; // zlMessageKind of each message, in step with messages
    QList<Entry> questions;
    QList<QString> errorLogs;
    QList<QPair<int, int>> progressCalls;
    QList<int> calculateStates;
    int projectChanges = 0;           // calls of projectChanged
    QQueue<bool> answers;             // answers to the next questions; the default answer when empty
    QQueue<int> choices;              // answers (indices) of the next choices; the default when empty
    QList<QStringList> choiceAnswers; // the answers offered by every choice
    QList<int> choiceKinds;           // zlChoiceKind of every choice
    QList<Entry> choiceTexts;         // (informative, detailed) texts of every choice
    QQueue<zlSaveAnswer> saveAnswers; // answers of askToSave, recorded in questions; Save when empty
    QList<Entry> saveQuestions;       // (title, text) of every askToSave
    QString folder;
    QString temp;                // the temporary folder; the default host's when empty
    int solverThreadSetting = 0; // the thread count of the solver settings

    QList<QPair<int, int>> checkedComponents;   // monitor (kind, component) pairs shown
    QList<int> checkedMonitorPoints;            // monitor points whose tree item is checked
    QList<QPair<int, int>> checkedMonitorItems; // monitor (kind, 0 name / 1 position) shown
    QList<int> treeRebuilds;
    QList<int> selectionModes;
    int repaintCalls = 0;
    int calculateCalls = 0;
    QQueue<bool> calculateResults; // answers of calculate(); false when empty
    int assignDialogCalls = 0;
    bool assignDialogResult = false;
    QStringList scriptOpens;        // paths asked by openProjectFromScript
    QQueue<bool> scriptOpenResults; // its answers; false when empty
    QList<Entry> fileDialogs;       // (title, folder) of every file dialog asked
    QQueue<QString> fileAnswers;    // answers of openFileName/saveFileName; cancelled when empty
    QQueue<QStringList> fileListAnswers;
    QList<Entry> folderDialogs;            // (title, start folder) of every folder dialog asked
    QQueue<QString> folderAnswers;         // answers of openFolderName; cancelled when empty
    QQueue<int> intAnswers;                // answers of getInt; cancelled when empty
    QList<QPair<int, int>> intRanges;      // (minimum, maximum) offered by every getInt
    QQueue<double> doubleAnswers;          // answers of getDouble; cancelled when empty
    QList<QVector<double>> doubleRequests; // (value, minimum, maximum, decimals) of every getDouble
    QQueue<int> itemAnswers;               // answers (item indices) of getItem; cancelled when empty
    QList<QStringList> itemLists;          // the items offered by every getItem
    QQueue<QColor> colorAnswers;           // answers of getColor; cancelled when empty
    QList<QPair<bool, bool>> runStates;    // (running, stop display) of every run start and end

    // The host installed when this one was built. With passOn set, the calls a test records but
    // does not answer (progress, repaint, tree rebuilds, selection mode, Calculate state, changes of the
    // project, run states) go on to it too, so that a window test sees the window's own reactions.
    zlHost* const replaced;
    bool passOn = false;
};
