// The script manager: engine ownership, function registration and evaluation results.
#include "script/script_manager.h"

#include "script/script_functions.h"
#include "script/script_result.h"

#include <QScriptEngine>
#include <QScriptValue>

namespace
{
// Keeps one process-wide manager that owns a QScriptEngine, runs script text in it and turns the
// script's result into a message, where an empty string means success. registerFunctions has to
// run before a script that calls the fixture functions. Number results go through the virtual
// errorText, which the derived class answers from the result-code table.
zlScriptManagerBase* g_manager = nullptr;
}

zlScriptManagerBase* zlCurrentScriptManager()
{
    return g_manager;
}

zlScriptManagerBase::zlScriptManagerBase() : m_engine(new QScriptEngine())
{
    g_manager = this;
}

zlScriptManagerBase::~zlScriptManagerBase()
{
    delete m_engine;
    m_engine = nullptr;
    m_scene = nullptr;
    // A manager constructed later has taken over g_manager; destroying the older one must not
    // clear it.
    if (g_manager == this)
        g_manager = nullptr;
}

QString zlScriptManagerBase::evaluate(const QString& program, const QString& fileName)
{
    const QScriptValue result = m_engine->evaluate(program, fileName, 1);
    if (result.isError()) {
        if (m_engine->hasUncaughtException())
            return QStringLiteral("Syntax error: file = ") + QString::fromLocal8Bit(fileName.toLocal8Bit()) +
                   QStringLiteral(", line number = ") +
                   QString::number(m_engine->uncaughtExceptionLineNumber());
        return QStringLiteral("Script execute error");
    }
    if (result.isNumber()) {
        // toInt32 drops the fraction, so 0.5 counts as 0 and yields the empty string.
        const int code = result.toInt32();
        return code == 0 ? QString() : errorText(code);
    }
    if (result.isString())
        return result.toString();
    return QString();
}

QString zlQMZScriptManager::errorText(int code) const
{
    return zlScriptResultText(code);
}

void zlQMZScriptManager::registerFunctions()
{
    QScriptValue global = engine()->globalObject();
    for (const zlScriptFunction& f : zlScriptFunctions())
        global.setProperty(QString::fromLatin1(f.name), engine()->newFunction(f.function, 0),
                           QScriptValue::KeepExistingFlags);
}
