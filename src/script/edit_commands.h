// The undoable commands that delete fixtures and holes, empty holes and change fixtures. Each
// keeps copies of what it took away or changed, puts back only what its redo removed, and
// journals the statement that repeats each step.
#pragma once

#include "calc/fixture_terms.h"
#include "script/undo_command.h"

#include <QList>
#include <QVector>

#include <memory>

class zlNetScene;

// One stage term or one hole.
class zlCommandDelFixture : public zlUndoCommand
{
  public:
    explicit zlCommandDelFixture(zlThroughConnectionTerm* term);
    ~zlCommandDelFixture() override;

    void revert() override;
    void apply() override;

  private:
    // The live term when it is still in the scene with its type; null otherwise.
    zlThroughConnectionTerm* checkedLiveTerm() const;

    uint64_t m_liveTerm; // the identity of the term in the scene
    std::unique_ptr<zlThroughConnectionTerm> m_savedTerm;
    bool m_removed = false;
};

// The copies a set deletion took in its last redo, each with the position it came from; what
// undo puts back and what both journal statements list.
struct zlSavedTermSet {
    zlSavedTermSet() = default;
    ~zlSavedTermSet();
    zlSavedTermSet(const zlSavedTermSet&) = delete;
    zlSavedTermSet& operator=(const zlSavedTermSet&) = delete;

    void clear();
    // The quoted list "FixtureTypes(…)" of the copies' type names.
    QString typeList() const;
    // The quoted term list of the copies.
    QString termList(const QString& name, const QString& element) const;
    // The quoted list "Indices(…)" of the positions.
    QString indexList() const;

    QVector<zlThroughConnectionTerm*> terms; // owned
    QVector<int> positions;
};

// Current-stage terms at the given positions.
class zlCommandDelFixtureSet : public zlUndoCommand
{
  public:
    explicit zlCommandDelFixtureSet(const QVector<int>& positions);
    void revert() override;
    void apply() override;

    const QVector<int>& indices() const { return m_indices; }

  private:
    QVector<int> m_indices;
    zlSavedTermSet m_saved;
};

// The holes of the given indices; a hole that still holds a fixture stays.
class zlCommandDelHolesSet : public zlUndoCommand
{
  public:
    explicit zlCommandDelHolesSet(const QVector<int>& holeIndices);
    void revert() override;
    void apply() override;

  private:
    QVector<int> m_indices;
    zlSavedTermSet m_saved;
};

// The fixtures in the holes of the given indices.
class zlCommandClearHolesSet : public zlUndoCommand
{
  public:
    explicit zlCommandClearHolesSet(const QVector<int>& holeIndices);
    void revert() override;
    void apply() override;

    // Stable order of the saved fixtures.
    static bool byHoleIndex(const zlThroughConnectionTerm* a, const zlThroughConnectionTerm* b);

  private:
    QVector<int> m_indices;
    zlSavedTermSet m_saved;
};

// Every fixture of the current stage (holes stay).
class zlCommandDelAllFixtures : public zlUndoCommand
{
  public:
    zlCommandDelAllFixtures();
    ~zlCommandDelAllFixtures() override;

    void revert() override;
    void apply() override;

  private:
    QList<zlThroughConnectionTerm*> m_saved; // owned
};

// One current-stage term takes the values of an edited term; a change of type replaces it by a
// term of the new kind.
class zlCommandModFixture : public zlUndoCommand
{
  public:
    zlCommandModFixture(int position, const zlThroughConnectionTerm& edited);
    ~zlCommandModFixture() override;

    void revert() override;
    void apply() override;

  private:
    int m_fixtureIndex;
    std::unique_ptr<zlThroughConnectionTerm> m_newTerm;
    std::unique_ptr<zlThroughConnectionTerm> m_oldTerm;
    uint64_t m_modified = 0; // the identity of the term redo left in the slot
};

// The masked fields of a set of terms of one kind take the values of a working term.
class zlCommandModiFixtureSet : public zlUndoCommand
{
  public:
    // Bits of the mask that the set changes: the edit dialogs mark the fields they change with
    // these names. They share the values of the display bits (zlTermField).
    enum Field {
        FIELD_DIAMETER = zlFIELD_DIAMETER, // fixtures: diameter; holes: size
        FIELD_TYPE = zlFIELD_TYPE,
        FIELD_SHOW_FORCE = zlFIELD_NORMAL_FORCE, // fixtures: the show-normal-force flag
        FIELD_POSITIONS = zlFIELD_POSITION,
        FIELD_NAME = zlFIELD_NAME,
        FIELD_FORCES = zlFIELD_CLAMP_FORCES, // the normal force, a drill's per part or a clamp's forces
        FIELD_SHOW_RESULT = zlFIELD_RESULT,  // fixtures: the show-value flag
        FIELD_HOLE_FLAGS = 0x1000            // holes: the show-name, show-position and show-direction flags
    };

    // A set of current-stage rivets, fasteners, drills or probes (kind 0).
    zlCommandModiFixtureSet(const QVector<int>& positions, int mask, const zlDrillTerm& working);
    // A set of current-stage clamps (kind 2).
    zlCommandModiFixtureSet(const QVector<int>& positions, int mask, const zlClampTerm& working);
    // A set of holes (kind 5).
    zlCommandModiFixtureSet(const QVector<int>& holeIndices, int mask, const zlHoleTerm& working);
    ~zlCommandModiFixtureSet() override;

    void revert() override;
    void apply() override;

  private:
    void applyToFixture(zlNetScene& scene, int i, const zlThroughConnectionTerm& saved);
    void applyToClamp(zlThroughConnectionTerm* term) const;
    void applyToHole(zlNetScene& scene, zlHoleTerm* hole) const;
    // Term i of the list of the kind: the hole list for holes, else the current stage.
    zlThroughConnectionTerm* addressed(const zlNetScene& scene, int i) const;
    QString indexList() const;

    QVector<int> m_indices;
    QVector<zlThroughConnectionTerm*> m_saved; // owned, as before the last redo
    QVector<int> m_savedIndices;
    int m_kind;
    int m_fieldMask;
    zlDrillTerm m_workingFixture;
    zlClampTerm m_workingClamp;
    zlHoleTerm m_workingHole;
};
