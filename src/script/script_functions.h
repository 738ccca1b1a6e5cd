// The fixture script functions that the script manager defines in its engine, in their order.
#pragma once

#include <QScriptEngine>
#include <QVector>

struct zlScriptFunction {
    const char* name;
    QScriptEngine::FunctionSignature function;
};

// The 25 functions in registration order; each returns its result code as a number. OpenZlt and
// AddClampProbe act on the script manager's scene, the others on the scene its 3D view holds.
const QVector<zlScriptFunction>& zlScriptFunctions();
