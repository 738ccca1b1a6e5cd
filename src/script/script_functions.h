// The fixture script functions that the script manager defines in its engine, in their order.
#pragma once

#include <QScriptEngine>
#include <QVector>

struct zlScriptFunction {
    const char* name;
    QScriptEngine::FunctionSignature function;
};

// The 25 functions in registration order; each returns its result code as a number.
const QVector<zlScriptFunction>& zlScriptFunctions();
