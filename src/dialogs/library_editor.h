// The fastening library editor: one table per fixture kind (rivet, fastener, drill) over the open
// project's library, with New, Delete, Up, Down, cell edits and colours, Apply to the installed
// fasteners and Close that takes back the values not applied.
#pragma once

#include "ui_library_editor.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QTableWidget>

class QColorButton;
class zlFastenerLibrary;
class zlFixtureTerm;

class zlLibraryTable : public QTableWidget
{
    Q_OBJECT
  public:
    // An empty table of the type code: 0 rivet, 1 fastener (with a colour column), 4 drill.
    explicit zlLibraryTable(int type);

    // Rows from the open scene's library: the entries of the table's type in library order.
    void refill();
    // The r-th library entry of the table's type; null when there is none (or no project).
    zlFixtureTerm* entryOfRow(int row) const;
    // Number of library entries of the table's type.
    int entryCount() const;

    int m_type = 0;
    int m_selectedRow = -1;
    bool m_filling = false;
    QPixmap m_swatch;
    QList<QColorButton*> m_colorButtons; // owned by their cells

  public slots:
    // A colour button: its row is clicked, then the entry's colour is asked for.
    void onPressed();
    // The row's entry becomes the selected entry of the type.
    void onCellClicked(int row, int column);
    // The edited text goes into the entry of the row, after a revert copy of it is kept.
    void onCellChanged(int row, int column);

  private:
    // Keeps a copy of the entry's values as its revert copy, unless it has one since the last
    // Apply.
    void keepRevertCopy(zlFastenerLibrary& library, zlFixtureTerm* entry);
};

class zlWinDialogLibrary : public QDialog, public Ui_Dialog_Library
{
    Q_OBJECT
  public:
    explicit zlWinDialogLibrary(QWidget* parent = nullptr);
    ~zlWinDialogLibrary() override;

    // The table of the type code 0, 1 or 4; null for other codes.
    zlLibraryTable* table(int type) const;
    // The type whose table the current tab shows.
    int currentType() const;
    // Enables Up and Down after the table's selected row.
    void updateMoveButtons(const zlLibraryTable* table);

    zlLibraryTable* m_tableRivet = nullptr;
    zlLibraryTable* m_tableFastener = nullptr;
    zlLibraryTable* m_tableDrill = nullptr;

    // The library dialog that exists, null when none.
    static zlWinDialogLibrary* current;

  public slots:
    void onPressedNew();
    void onPressedDel();
    void onPressedUp();
    void onPressedDown();
    // Apply: the entries edited since the last Apply reach the installed fasteners of their names
    // in every stage, as one undoable command; it asks before it overwrites a diameter or force
    // set on a fastener itself.
    void updateColorsAndOtherParams();
    // Close: what was edited since the last Apply, names included, is taken back, then the
    // dialog closes.
    void rejectModifications();

  private:
    // Exchanges the current tab's selected entry with the nearest entry of its type before
    // (step -1) or after (step 1) it.
    void moveSelected(int step);
};
