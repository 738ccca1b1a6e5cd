// The script manager: registered names, evaluation results and result-code texts.
#include "script/script_manager.h"

#include "script/script_functions.h"
#include "script/script_journal.h"

#include <gtest/gtest.h>

#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QStringList>

namespace
{

// Checks the script manager from the caller's side: which functions it defines in its engine, what
// message a program's result turns into, and which manager the global pointer names. Each test
// builds its own manager, and the tests that call script functions run registerFunctions first,
// since a new engine has none of them. A program goes in through evaluate and comes back as a
// message, where an empty string stands for success. The names below are the expected order for
// both the function table and the engine's global object.
const QStringList functionNames = {"OpenZlt",          "AddClampProbe",      "DeleteClampProbe",
                                   "SelectSet",        "DeselectSet",        "AddFFE",
                                   "DeleteFFE",        "AddFFEToSelected",   "DeleteFFEFromSelected",
                                   "AddFFEToSet",      "DeleteFFEFromSet",   "DeleteFixture",
                                   "AddFixture",       "DeleteFixtureSet",   "AddFixtureSet",
                                   "DeleteHolesSet",   "AddHolesSet",        "ClearHolesSet",
                                   "FillHolesSet",     "DeleteAllFixtures",  "RestoreAllFixtures",
                                   "ModifyFixtureSet", "RollbackFixtureSet", "ModifyFixture",
                                   "RollbackFixture"};

} // namespace

TEST(ScriptManager, RegistersTheTwentyFiveFunctionsInOrder)
{
    QStringList table;
    for (const zlScriptFunction& f : zlScriptFunctions())
        table << f.name;
    EXPECT_EQ(table, functionNames);

    zlQMZScriptManager manager;
    // Run before registerFunctions, this shows that the constructor leaves the names undefined.
    for (const QString& name : functionNames)
        EXPECT_FALSE(manager.engine()->globalObject().property(name).isValid()) << name.toStdString();
    manager.registerFunctions();
    QStringList defined;
    // The global object also holds the engine's built-in functions, so the walk keeps only names
    // from the list. What remains is still in order of definition, which the comparison below
    // needs.
    QScriptValueIterator it(manager.engine()->globalObject());
    while (it.hasNext()) {
        it.next();
        if (it.value().isFunction() && functionNames.contains(it.name()))
            defined << it.name();
    }
    EXPECT_EQ(defined, functionNames);
    // Each returns its result code as a number (without arguments, a count or scene code).
    for (const QString& name : functionNames)
        EXPECT_EQ(manager.evaluate("typeof " + name + "() == 'number' ? 0 : 'no code';", "f.js"), QString())
            << name.toStdString();
}

TEST(ScriptManager, EvaluationResults)
{
    zlQMZScriptManager manager;
    manager.registerFunctions();
    // The value of the last statement decides the message. A number is taken as a result code with
    // its fraction dropped, so 16.7 gives the text of code 16; a string comes back as it is;
    // undefined and true give an empty message. A thrown error reports file and line, while an
    // Error object that is merely the result gives the general execute error.
    const struct {
        const char* program;
        const char* message;
    } cases[] = {
        {"// a comment", ""},
        {";", ""},
        {"", ""},
        {"0;", ""},
        {"DeleteAllFixtures();", "Destination scene for term is invalid(nullptr)"},
        {"DeleteAllFixtures(1);", "Command arguments count is invalid"},
        {"NoSuchFunction();", "Syntax error: file = f.js, line number = 1"},
        {"var a = ;", "Syntax error: file = f.js, line number = 1"},
        {"// first\n\nthrow new Error('e');", "Syntax error: file = f.js, line number = 3"},
        {"17;", "Undefined error"},
        {"-1;", "Undefined error"},
        {"3;", "Second argument has invalid type"},
        {"16.7;", "Fixture index is invalid"},
        {"\"x\";", "x"},
        {"'';", ""},
        {"new Error('e');", "Script execute error"},
        {"true;", ""},
        {"1; 'last';", "last"},
        {"'first'; 14;", "Unable to open project file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.evaluate(c.program, "f.js").toStdString(), c.message) << c.program;
}

TEST(ScriptManager, DefinitionsPersistAcrossEvaluations)
{
    zlQMZScriptManager manager;
    manager.registerFunctions();
    EXPECT_EQ(manager.evaluate("function five() { return 5; }\nvar note = 'kept';", "a.js"), QString());
    // The function from a.js is still known here because one manager keeps one engine. Its result
    // 5 is then read as a result code.
    EXPECT_EQ(manager.evaluate("five();", "b.js"), QString("Fourth argument has invalid type"));
    EXPECT_EQ(manager.evaluate("note;", "c.js"), QString("kept"));
    // A failed evaluation leaves no exception behind for the next one.
    EXPECT_EQ(manager.evaluate("undefinedName;", "d.js"),
              QString("Syntax error: file = d.js, line number = 1"));
    EXPECT_EQ(manager.evaluate("0;", "e.js"), QString());
}

TEST(ScriptManager, ResultCodeTexts)
{
    zlQMZScriptManager manager;
    // The position in the array is the code. Code 0 has the text "OK" here, although evaluate
    // gives an empty message for it.
    const char* texts[] = {"OK",
                           "Command arguments count is invalid",
                           "First argument has invalid type",
                           "Second argument has invalid type",
                           "Third argument has invalid type",
                           "Fourth argument has invalid type",
                           "Fifth argument has invalid type",
                           "Destination scene for term is invalid(nullptr)",
                           "Fixture description is invalid",
                           "Hole description is invalid",
                           "Clamp description is invalid",
                           "Probe description is invalid",
                           "Point description is invalid",
                           "Set description is invalid",
                           "Unable to open project file",
                           "Unexpected term type",
                           "Fixture index is invalid"};
    for (int code = 0; code <= 16; ++code)
        EXPECT_EQ(manager.errorText(code).toStdString(), texts[code]) << code;
    // These codes lie just outside both ends of the range 0 to 16, and far beyond it.
    for (int code : {-1, 17, 1000})
        EXPECT_EQ(manager.errorText(code).toStdString(), "Undefined error") << code;
}

TEST(ScriptManager, OneManagerReachedThroughTheGlobalPointer)
{
    EXPECT_EQ(zlCurrentScriptManager(), nullptr);
    // Declared before the inner block so that it outlives the manager that holds its address.
    zlScriptJournal journal;
    {
        zlQMZScriptManager manager;
        EXPECT_EQ(zlCurrentScriptManager(), &manager);
        EXPECT_EQ(manager.scene(), nullptr);
        EXPECT_EQ(manager.view(), nullptr);
        EXPECT_EQ(manager.journal(), nullptr);
        manager.setJournal(&journal);
        EXPECT_EQ(zlCurrentScriptManager()->journal(), &journal);
    }
    // The manager clears the global pointer when it is destroyed, so a later test starts with
    // none.
    EXPECT_EQ(zlCurrentScriptManager(), nullptr);
}
