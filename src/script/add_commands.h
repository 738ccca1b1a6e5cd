// The undoable commands that add fixtures or change a selection: a clamp or probe at a net node,
// a selection of holes or terms, a fixture into one hole, into the selected holes or into a set
// of holes. Each redo and undo journals the statement that repeats it.
#pragma once

#include "foundation/v3d.h"
#include "script/undo_command.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

class zlFixtureTerm;
class zlThroughConnectionTerm;

// A hole that a redo filled, with the identity of the fixture it put there and its type.
struct zlFilledHole {
    int hole;
    uint64_t fixture;
    int type;
};

// A clamp (type 2) or probe (type 3) at the net node nodeIndex of the net netIndex.
class zlCommandAddClampProbe : public zlUndoCommand
{
  public:
    zlCommandAddClampProbe(int type, int netIndex, int nodeIndex, const zlV3d& normal);
    ~zlCommandAddClampProbe() override;

    void revert() override;
    void apply() override;

    const zlThroughConnectionTerm* term() const { return m_term.get(); }
    int addedIndex() const { return m_addedIndex; }

  private:
    std::unique_ptr<zlThroughConnectionTerm> m_term;
    int m_netIndex;
    int m_nodeIndex;
    int m_addedIndex = -1;
    uint64_t m_added = 0; // the identity of the scene's copy
};

// Selects or unselects holes (selection mode 1) or current-stage terms (other modes).
class zlCommandSelectSet : public zlUndoCommand
{
  public:
    zlCommandSelectSet(const QVector<int>& indices, int selectionMode, bool select);

    void revert() override;
    void apply() override;

    const QVector<bool>& oldStates() const { return m_oldStates; }

  private:
    // The selected flags of the walked list: holes in mode 1, else the current stage.
    QVector<bool*> walkedFlags() const;
    QString statement(const QString& function, const QString& listName) const;

    QVector<int> m_indices;
    QVector<bool> m_oldStates;
    int m_selectionMode;
    bool m_select;
};

// A fixture made from a library template into one empty hole.
class zlCommandAddFFE : public zlUndoCommand
{
  public:
    zlCommandAddFFE(const zlThroughConnectionTerm& templateTerm, int holeIndex, int libraryIndex);
    ~zlCommandAddFFE() override;

    void revert() override;
    void apply() override;

    int addedIndex() const { return m_addedIndex; }

  private:
    std::unique_ptr<zlThroughConnectionTerm> m_term;
    int m_holeIndex;
    int m_libraryIndex;
    // -1 when the last redo installed nothing, so that undo removes nothing.
    int m_addedIndex = -1;
    uint64_t m_added = 0;
};

// Fixtures into every selected empty hole: each hole's default fastener (no template, or a
// fastener template), else the rivet or drill template.
class zlCommandAddFFEToSelected : public zlUndoCommand
{
  public:
    // A template that is not a rivet, fastener or drill counts as none.
    explicit zlCommandAddFFEToSelected(const zlThroughConnectionTerm* templateTerm = nullptr);
    ~zlCommandAddFFEToSelected() override;

    void revert() override;
    void apply() override;

    const QVector<int>& holeIndices() const { return m_holeIndices; }

  private:
    std::unique_ptr<zlFixtureTerm> m_term;
    QVector<int> m_holeIndices;
    // The holes the last redo filled, with the fixtures it put there.
    QVector<zlFilledHole> m_filled;
};

// Each hole's default fastener into the holes of a set (the result of an arrangement run).
class zlCommandAddFFEToSet : public zlUndoCommand
{
  public:
    explicit zlCommandAddFFEToSet(const QVector<int>& holeIndices);

    void revert() override;
    void apply() override;

    const QVector<int>& holeIndices() const { return m_holeIndices; }

  private:
    QVector<int> m_holeIndices;
    // The holes the last redo filled, with the fixtures it put there.
    QVector<zlFilledHole> m_filled;
};
