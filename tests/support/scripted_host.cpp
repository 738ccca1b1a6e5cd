// A recording host for tests.
#include "scripted_host.h"

zlScriptedHost::zlScriptedHost() { zlSetHost(this); }

zlScriptedHost::~zlScriptedHost()
{
    if (zlCurrentHost() == this)
        zlSetHost(nullptr);
}

void zlScriptedHost::progress(int kind, int value) { progressCalls.append(qMakePair(kind, value)); }

void zlScriptedHost::message(zlMessageKind, const QString& title, const QString& text)
{
    messages.append({title, text});
}

bool zlScriptedHost::question(const QString& title, const QString& text, bool defaultAnswer)
{
    questions.append({title, text});
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

void zlScriptedHost::errorLog(const QString& text) { errorLogs.append(text); }
