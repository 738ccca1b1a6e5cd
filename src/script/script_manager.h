// The script manager: the script engine with the fixture functions defined in it, the evaluation
// of script text into a message, and what the functions reach (scene, 3D view, journal).
#pragma once

#include <QString>

class QScriptEngine;
class QUndoStack;
class zlGlWidget;
class zlNetScene;
class zlScriptJournal;

class zlScriptManagerBase
{
  public:
    zlScriptManagerBase();
    virtual ~zlScriptManagerBase();
    zlScriptManagerBase(const zlScriptManagerBase&) = delete;
    zlScriptManagerBase& operator=(const zlScriptManagerBase&) = delete;

    // The message of a result code.
    virtual QString errorText(int code) const = 0;

    // Evaluates a program, its lines counted from 1 in the named file: empty when it succeeded,
    // else the syntax-error text, "Script execute error", the message of the returned code or
    // the returned string. Definitions stay for later evaluations.
    QString evaluate(const QString& program, const QString& fileName);

    QScriptEngine* engine() const { return m_engine; }

    // The scene of the open project, the 3D view and the action journal; none is owned.
    zlNetScene* scene() const { return m_scene; }
    void setScene(zlNetScene* scene) { m_scene = scene; }
    zlGlWidget* view() const { return m_view; }
    void setView(zlGlWidget* view) { m_view = view; }
    zlScriptJournal* journal() const { return m_journal; }
    void setJournal(zlScriptJournal* journal) { m_journal = journal; }
    // The window's undo stack, where the commands that runs push go; none: a command's redo
    // runs and the command is deleted.
    QUndoStack* undoStack() const { return m_undoStack; }
    void setUndoStack(QUndoStack* stack) { m_undoStack = stack; }

  private:
    QScriptEngine* m_engine = nullptr;
    zlNetScene* m_scene = nullptr;
    zlGlWidget* m_view = nullptr;
    zlScriptJournal* m_journal = nullptr;
    QUndoStack* m_undoStack = nullptr;
};

class zlQMZScriptManager : public zlScriptManagerBase
{
  public:
    QString errorText(int code) const override;
    // Defines the 25 fixture functions on the engine's global object, in their order.
    void registerFunctions();
};

// The manager of the process (set by its constructor, cleared by its destructor); null before.
zlScriptManagerBase* zlCurrentScriptManager();
