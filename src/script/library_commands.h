// The fastening library's Apply as one undoable step: changed library entries and the installed
// fasteners that take their values, both ways.
#pragma once

#include "foundation/v3d.h"
#include "script/undo_command.h"

#include <QString>
#include <QVector>

#include <cstdint>

class zlFixtureTerm;
class zlNetScene;

class zlCommandApplyLibrary : public zlUndoCommand
{
  public:
    // The values a library entry hands to the installed fasteners of its name.
    struct Values {
        QString name;
        float diameter = 0.0f;
        float length = 0.0f;
        float forceN = 0.0f;
        zlV3d force; // the force vector
        uint32_t color = 0;
    };
    // A library entry of a type, found by its name.
    struct EntryChange {
        int type = 0;
        Values before;
        Values after;
    };
    // Installed fastener `position` of stage `stage`.
    struct FastenerChange {
        int stage = 0;
        int position = 0;
        Values before;
        Values after;
    };

    zlCommandApplyLibrary(const QVector<EntryChange>& entries, const QVector<FastenerChange>& fasteners);

    void apply() override;
    void revert() override;

    static Values valuesOf(const zlFixtureTerm& term);
    // The entry's values as an installed fastener along its normal takes them.
    static Values installedValues(const zlFixtureTerm& fastener, const Values& entry);

  private:
    // Entries and fasteners from one side of the changes to the other.
    void apply(bool forward);

    QVector<EntryChange> m_entries;
    QVector<FastenerChange> m_fasteners;
};
