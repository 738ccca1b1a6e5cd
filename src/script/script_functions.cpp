// The fixture script functions. Each takes its arguments from the script call and returns its
// result code; until the fixture edits are reached from scripts every function reports success.
#include "script/script_functions.h"

#include "script/script_result.h"

#include <QScriptContext>

namespace
{

QScriptValue succeed(QScriptContext*, QScriptEngine*)
{
    return QScriptValue(int(zlSCRIPT_OK));
}

} // namespace

const QVector<zlScriptFunction>& zlScriptFunctions()
{
    static const QVector<zlScriptFunction> functions = {
        {"OpenZlt", succeed},          {"AddClampProbe", succeed},      {"DeleteClampProbe", succeed},
        {"SelectSet", succeed},        {"DeselectSet", succeed},        {"AddFFE", succeed},
        {"DeleteFFE", succeed},        {"AddFFEToSelected", succeed},   {"DeleteFFEFromSelected", succeed},
        {"AddFFEToSet", succeed},      {"DeleteFFEFromSet", succeed},   {"DeleteFixture", succeed},
        {"AddFixture", succeed},       {"DeleteFixtureSet", succeed},   {"AddFixtureSet", succeed},
        {"DeleteHolesSet", succeed},   {"AddHolesSet", succeed},        {"ClearHolesSet", succeed},
        {"FillHolesSet", succeed},     {"DeleteAllFixtures", succeed},  {"RestoreAllFixtures", succeed},
        {"ModifyFixtureSet", succeed}, {"RollbackFixtureSet", succeed}, {"ModifyFixture", succeed},
        {"RollbackFixture", succeed}};
    return functions;
}
