// A host for tests: records every message, question and progress call, and answers
// questions from a queue.
#pragma once

#include "foundation/host.h"

#include <QList>
#include <QQueue>
#include <QString>

class zlScriptedHost : public zlHost {
public:
    struct Entry {
        QString title;
        QString text;
    };

    // Installs itself as the current host; the destructor restores the previous default.
    zlScriptedHost();
    ~zlScriptedHost() override;

    void progress(int kind, int value) override;
    void message(zlMessageKind kind, const QString& title, const QString& text) override;
    bool question(const QString& title, const QString& text, bool defaultAnswer) override;
    void errorLog(const QString& text) override;
    void setCalculateState(int state) override { calculateStates.append(state); }
    QString projectFolder() const override { return folder; }

    QList<Entry> messages;
    QList<Entry> questions;
    QList<QString> errorLogs;
    QList<QPair<int, int>> progressCalls;
    QList<int> calculateStates;
    QQueue<bool> answers;  // answers to the next questions; the default answer when empty
    QString folder;
};
