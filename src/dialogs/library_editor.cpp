// The fastening library editor. The first value edit or colour choice after an Apply keeps a copy
// of the entry as its revert copy (the library owns it), so that Close can take back what Apply
// has not passed on to the installed fasteners, and Apply knows which entries changed.
#include "dialogs/library_editor.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "dialogs/color_button.h"
#include "dialogs/customize_access.h"
#include "dialogs/number_field.h"
#include "dialogs/win_work.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "script/library_commands.h"
#include "view3d/gl_widget.h"

#include <QHeaderView>
#include <QIcon>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace
{

// Looks the library up afresh on each call and gives null when there is no scene, which is why the
// callers test the result. The pointer leads into the scene, so it must not be kept beyond the
// scene's life.
zlFastenerLibrary* openLibrary()
{
    zlNetScene* s = zlCustomizeScene();
    return s ? &s->fastenerLibrary : nullptr;
}

void redrawView()
{
    if (zlGlWidget* view = zlCustomizeView())
        view->repaintView();
}

// Pads to six characters with two decimals: 3.5 becomes two spaces and 3.50.
QString numberText(float value)
{
    return QString::asprintf("%6.2f", value);
}

// The force column shows the force rounded to hundredths.
float shownForce(float force)
{
    // For example, 12.346 is scaled to 1234.6, rounded to 1235 and shown as 12.35. The entry
    // itself keeps its unrounded force.
    return float(std::round(double(force) * 100.0) / 100.0);
}

// The new cell has no owner until setItem hands it to a table.
QTableWidgetItem* numberCell(float value)
{
    auto* cell = new QTableWidgetItem(numberText(value));
    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

// Renames the entry; the default-fastener table follows a fastener's name, so that the holes keep
// their default fastener.
void renameEntry(zlFixtureTerm& entry, const QString& name)
{
    // The old name has to be taken before the overwrite, since the table is updated from old to
    // new. Rivets, drills and unchanged names leave the table alone.
    const QString old = entry.name;
    entry.name = name;
    zlNetScene* s = zlCustomizeScene();
    if (s && entry.type == zlTermFastener && old != name)
        s->renameDefaultFastener(old, name);
}

// The fastener tree shows library entries: it is rebuilt after each change of the list.
void rebuildFastenerTree()
{
    zlCurrentHost()->rebuildTree(zlTREE_FASTENER);
}

QColor entryColor(const zlFixtureTerm* entry)
{
    // Sets the alpha byte to full, so a stored 0x00336699 is shown as the opaque 0xff336699.
    return QColor::fromRgb(entry->color | 0xff000000u);
}

// The tab order: fastener, rivet, drill.
constexpr int kTabTypes[] = {zlTermFastener, zlTermRivet, zlTermDrill};

} // namespace

// --- The table of one fixture kind ---

zlLibraryTable::zlLibraryTable(int type) : m_type(type), m_swatch(16, 16)
{
    QStringList labels{QStringLiteral("Fastening"), QStringLiteral("Diameter, mm"),
                       QStringLiteral("Length, mm"), QStringLiteral("Force, kg")};
    // The fifth column exists for fasteners alone. refill places colour buttons in column 4 under
    // the same condition, so the two must change together.
    if (m_type == zlTermFastener)
        labels << QStringLiteral("Color");
    setColumnCount(labels.size());
    setHorizontalHeaderLabels(labels);
    horizontalHeader()->resizeSections(QHeaderView::Stretch);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::cellClicked, this, &zlLibraryTable::onCellClicked);
    // cellChanged is also emitted when code fills or rewrites a cell, not just on user edits. The
    // m_filling flag tells onCellChanged which of the two it is.
    connect(this, &QTableWidget::cellChanged, this, &zlLibraryTable::onCellChanged);
}

int zlLibraryTable::entryCount() const
{
    const zlFastenerLibrary* library = openLibrary();
    if (!library)
        return 0;
    int count = 0;
    for (const zlFixtureTerm* entry : library->entries)
        if (entry->type == m_type)
            ++count;
    return count;
}

zlFixtureTerm* zlLibraryTable::entryOfRow(int row) const
{
    const zlFastenerLibrary* library = openLibrary();
    if (!library || row < 0)
        return nullptr;
    // A row number is the rank among entries of this type. With fastener, rivet, fastener, row 1
    // of the fastener table gives the third entry: r advances on a matching type alone, because
    // the type test comes first.
    int r = 0;
    for (zlFixtureTerm* entry : library->entries)
        if (entry->type == m_type && r++ == row)
            return entry;
    return nullptr;
}

// Rebuilds the table from the library, which holds the real order and selection. Calling it after
// a list change keeps row numbers, colour button indices and m_selectedRow in step with the
// entries.
void zlLibraryTable::refill()
{
    const zlFastenerLibrary* library = openLibrary();
    if (!library)
        return;
    // Must be set before the first setItem; otherwise each filled cell would be taken for a user
    // edit, marking the library changed and creating revert copies.
    m_filling = true;
    clearContents();
    m_colorButtons.clear();
    // Going down to zero rows first discards the old rows with their buttons, so no button with an
    // outdated index survives.
    setRowCount(0);
    setRowCount(entryCount());
    m_selectedRow = -1;
    const QIcon icon(zlFixtureTypePixmap(m_type));
    int r = 0;
    for (const zlFixtureTerm* entry : library->entries) {
        if (entry->type != m_type)
            continue;
        auto* name = new QTableWidgetItem(icon, entry->name);
        setItem(r, 0, name);
        setItem(r, 1, numberCell(entry->diameter));
        setItem(r, 2, numberCell(entry->length));
        setItem(r, 3, numberCell(shownForce(entry->forceN)));
        if (m_type == zlTermFastener) {
            auto* button = new QColorButton;
            button->m_index = r;
            // One pixmap serves all rows. An icon keeps its own picture of it, so repainting the
            // swatch for the next row leaves earlier icons as they are.
            m_swatch.fill(entryColor(entry));
            button->setIcon(QIcon(m_swatch));
            setCellWidget(r, 4, button);
            connect(button, &QPushButton::clicked, this, &zlLibraryTable::onPressed);
            m_colorButtons.append(button);
        }
        // The selection is matched by entry pointer, so it follows an entry that moved to another
        // row. The name cell is already in the table here, which setSelected needs to have an
        // effect.
        if (entry == library->selectedEntry[m_type]) {
            name->setSelected(true);
            m_selectedRow = r;
        }
        ++r;
    }
    m_filling = false;
}

// Makes the row's entry the library's selected entry for this type. Edits and colour buttons call
// it too, so that they act on their own row. A row without an entry clears the selection.
void zlLibraryTable::onCellClicked(int row, int /*column*/)
{
    zlFastenerLibrary* library = openLibrary();
    if (!library)
        return;
    zlFixtureTerm* entry = entryOfRow(row);
    library->selectedEntry[m_type] = entry;
    m_selectedRow = entry ? row : -1;
    if (zlWinDialogLibrary::current)
        zlWinDialogLibrary::current->updateMoveButtons(this);
}

// Has to run before the entry is written to, as it copies the present values. With a diameter
// going 3, 4, 5 the first edit saves 3 and the second finds that copy and returns, so Close goes
// back to 3. A backup that is the entry itself counts as no copy.
void zlLibraryTable::keepRevertCopy(zlFastenerLibrary& library, zlFixtureTerm* entry)
{
    const int position = library.entries.indexOf(entry);
    // The copy holds the entry as it was last applied: later edits keep it.
    if (position >= 0 && position < library.backups.size() && library.backups.at(position) &&
        library.backups.at(position) != entry)
        return;
    // The unique_ptr frees the new term if one of the checks below returns early.
    std::unique_ptr<zlThroughConnectionTerm> made(zlCreateTerm(entry->type));
    auto* copy = dynamic_cast<zlFixtureTerm*>(made.get());
    if (position < 0 || !copy)
        return;
    copy->copyFrom(*entry);
    // The term copy leaves a rivet's or drill's colour and a drill's forces without parts behind;
    // Close restores the colour from this copy, so it takes all of them.
    copy->color = entry->color;
    auto* drillCopy = dynamic_cast<zlDrillTerm*>(copy);
    if (const auto* drill = dynamic_cast<const zlDrillTerm*>(entry); drill && drillCopy)
        drillCopy->normalForces = drill->normalForces;
    // Ownership passes to the library here, at the same position as the entry. Apply and Close
    // pair the two lists by index.
    made.release();
    library.setEntry(position, copy);
}

// Takes a user's edit through a fixed order: select the row's entry, check the text, save the
// revert copy, write the value, mark the library. A refused text ends before the copy is made, so
// it leaves no trace of a change.
void zlLibraryTable::onCellChanged(int row, int column)
{
    if (m_filling)
        return;
    zlFastenerLibrary* library = openLibrary();
    if (!library)
        return;
    // The edited row names the entry: after keyboard moves it need not be the clicked one.
    onCellClicked(row, column);
    zlFixtureTerm* entry = library->selectedEntry[m_type];
    if (!entry)
        return;
    QTableWidgetItem* cell = item(row, column);
    const QString text = cell ? cell->text() : QString();
    // A number column takes a finite number only (diameters and lengths not below 0); a text
    // refused is put back to the entry's value.
    float number = 0.0f;
    if (column >= 1 && column <= 3 && cell) {
        const QString field = horizontalHeaderItem(column) ? horizontalHeaderItem(column)->text() : QString();
        // The force column passes the lowest float as its limit, so negative forces are accepted
        // there, while diameter and length stop at 0.
        if (!zlReadNumber(text, field, number, column == 3 ? -FLT_MAX : 0.0)) {
            const float kept = column == 1   ? entry->diameter
                               : column == 2 ? entry->length
                                             : shownForce(entry->forceN);
            // setText emits cellChanged again; the flag keeps this restoring write from being
            // handled as another edit.
            m_filling = true;
            cell->setText(numberText(kept));
            m_filling = false;
            return;
        }
    }
    keepRevertCopy(*library, entry);
    switch (column) {
    case 0:
        renameEntry(*entry, text);
        break;
    case 1:
        entry->diameter = number;
        break;
    case 2:
        entry->length = number;
        break;
    case 3: {
        const float force = number;
        entry->setNormalForce(force);
        // A drill also holds a list of normal forces, and its first element has to follow the
        // edited value. An empty list stays empty.
        auto* drill = dynamic_cast<zlDrillTerm*>(entry);
        if (drill && !drill->normalForces.isEmpty())
            drill->normalForces[0] = force;
        break;
    }
    default:
        break;
    }
    // Both Apply and Close look at changed before doing their work, so an edit that did not set it
    // could be neither applied nor taken back.
    library->modified = true;
    library->changed = true;
    // The library is saved with the project ("fixlib.dat").
    zlCurrentHost()->projectChanged();
}

void zlLibraryTable::onPressed()
{
    // The clicked button is known through sender(), so this slot works when run by a signal; a
    // direct call finds no button and returns.
    auto* button = qobject_cast<QColorButton*>(sender());
    zlFastenerLibrary* library = openLibrary();
    if (!button || !library)
        return;
    onCellClicked(button->m_index, 4);
    zlFixtureTerm* entry = library->selectedEntry[m_type];
    if (!entry)
        return;
    bool ok = false;
    // A cancelled or invalid choice returns before the revert copy is made, so the entry does not
    // count as edited.
    const QColor chosen = zlCurrentHost()->getColor(entryColor(entry), QString(), &ok);
    if (!ok || !chosen.isValid())
        return;
    keepRevertCopy(*library, entry);
    // Alpha from the colour picker is dropped, and the colour is stored fully opaque.
    const QColor opaque(chosen.red(), chosen.green(), chosen.blue(), 255);
    entry->color = opaque.rgba();
    m_swatch.fill(opaque);
    button->setIcon(QIcon(m_swatch));
    library->modified = true;
    library->changed = true;
    // The library is saved with the project ("fixlib.dat").
    zlCurrentHost()->projectChanged();
}

// --- The dialog ---

zlWinDialogLibrary* zlWinDialogLibrary::current = nullptr;

zlWinDialogLibrary::zlWinDialogLibrary(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Set before the tables are filled, because their click handling reaches the dialog's Up and
    // Down buttons through this pointer.
    current = this;

    connect(m_buttonApply, &QPushButton::pressed, this, &zlWinDialogLibrary::updateColorsAndOtherParams);
    connect(m_buttonClose, &QPushButton::pressed, this, &zlWinDialogLibrary::rejectModifications);
    connect(m_buttonNew, &QPushButton::pressed, this, &zlWinDialogLibrary::onPressedNew);
    connect(m_buttonDelete, &QPushButton::pressed, this, &zlWinDialogLibrary::onPressedDel);
    connect(m_buttonUp, &QPushButton::pressed, this, &zlWinDialogLibrary::onPressedUp);
    connect(m_buttonDown, &QPushButton::pressed, this, &zlWinDialogLibrary::onPressedDown);

    m_tableRivet = new zlLibraryTable(zlTermRivet);
    m_tableFastener = new zlLibraryTable(zlTermFastener);
    m_tableDrill = new zlLibraryTable(zlTermDrill);
    // removeTab takes the page out without deleting it, so the form's placeholder pages are
    // deleted by hand.
    while (m_tabWidget->count() > 0) {
        QWidget* placeholder = m_tabWidget->widget(0);
        m_tabWidget->removeTab(0);
        delete placeholder;
    }
    // The tabs must be added in the order of kTabTypes, since currentType turns the tab index into
    // a type through that array.
    m_tabWidget->addTab(m_tableFastener, QIcon(zlFixtureTypePixmap(zlTermFastener)),
                        QStringLiteral("Fastener"));
    m_tabWidget->addTab(m_tableRivet, QIcon(zlFixtureTypePixmap(zlTermRivet)), QStringLiteral("Rivet"));
    m_tabWidget->addTab(m_tableDrill, QIcon(zlFixtureTypePixmap(zlTermDrill)), QStringLiteral("Drill"));
    m_tabWidget->setCurrentIndex(0);

    if (openLibrary()) {
        m_tableRivet->refill();
        m_tableFastener->refill();
        m_tableDrill->refill();
    }
    updateMoveButtons(m_tableFastener);
    // Up and Down act on the shown tab: they follow its selection.
    connect(m_tabWidget, &QTabWidget::currentChanged, this,
            [this](int) { updateMoveButtons(table(currentType())); });
}

zlWinDialogLibrary::~zlWinDialogLibrary()
{
    // Cleared just when it still points here, so destroying an older dialog does not detach a
    // newer one.
    if (current == this)
        current = nullptr;
    // Removing a table changes the current tab: nothing may look at the tables any more.
    disconnect(m_tabWidget, nullptr, this, nullptr);
    delete m_tableRivet;
    delete m_tableFastener;
    delete m_tableDrill;
}

zlLibraryTable* zlWinDialogLibrary::table(int type) const
{
    switch (type) {
    case zlTermRivet:
        return m_tableRivet;
    case zlTermFastener:
        return m_tableFastener;
    case zlTermDrill:
        return m_tableDrill;
    default:
        return nullptr;
    }
}

int zlWinDialogLibrary::currentType() const
{
    const int tab = m_tabWidget->currentIndex();
    // With no tab the index is -1, and the fastener type is used instead.
    return tab >= 0 && tab < 3 ? kTabTypes[tab] : zlTermFastener;
}

// A missing table counts as row -1, which disables both buttons before shown is dereferenced. With
// three entries, row 0 allows Down alone, row 1 both, and row 2 Up alone.
void zlWinDialogLibrary::updateMoveButtons(const zlLibraryTable* shown)
{
    const int row = shown ? shown->m_selectedRow : -1;
    m_buttonUp->setEnabled(row > 0);
    m_buttonDown->setEnabled(row >= 0 && row < shown->entryCount() - 1);
}

// The entry is added to the library at once, without waiting for Apply. Close restores values of
// edited entries and does not remove additions.
void zlWinDialogLibrary::onPressedNew()
{
    zlFastenerLibrary* library = openLibrary();
    if (!library)
        return;
    const int type = currentType();
    library->addNew(type);
    zlCurrentHost()->projectChanged();
    table(type)->refill();
    updateMoveButtons(table(type));
    rebuildFastenerTree();
}

void zlWinDialogLibrary::onPressedDel()
{
    zlFastenerLibrary* library = openLibrary();
    if (!library)
        return;
    const int type = currentType();
    // With nothing selected the search gives -1 and nothing is deleted. Otherwise the removal
    // takes effect at once, and refill then drops the stale rows.
    const int position = library->entries.indexOf(library->selectedEntry[type]);
    if (position < 0)
        return;
    library->removeAt(position);
    zlCurrentHost()->projectChanged();
    table(type)->refill();
    updateMoveButtons(table(type));
    rebuildFastenerTree();
}

// Swaps the selected entry with the nearest one of its type in the direction of step, leaving
// other types in place. For F1, R1, F2 with F2 selected and step -1, j = 1 is a rivet and is
// skipped, j = 0 matches, and the list becomes F2, R1, F1.
void zlWinDialogLibrary::moveSelected(int step)
{
    zlFastenerLibrary* library = openLibrary();
    if (!library)
        return;
    const int type = currentType();
    const int from = library->entries.indexOf(library->selectedEntry[type]);
    if (from < 0)
        return;
    bool moved = false;
    for (int j = from + step; j >= 0 && j < library->entries.size() && !moved; j += step) {
        if (library->entries.at(j)->type != type)
            continue;
        std::swap(library->entries[j], library->entries[from]);
        // The revert copies must travel with their entries; otherwise Apply and Close would
        // compare an entry with the copy of another one.
        if (j < library->backups.size() && from < library->backups.size())
            std::swap(library->backups[j], library->backups[from]);
        moved = true;
    }
    // selectedEntry still points to the same entry, so the refill marks it in its new row and a
    // repeated press moves it on.
    table(type)->refill();
    updateMoveButtons(table(type));
    if (moved) {
        zlCurrentHost()->projectChanged();
        rebuildFastenerTree();
    }
}

void zlWinDialogLibrary::onPressedUp()
{
    moveSelected(-1);
}

void zlWinDialogLibrary::onPressedDown()
{
    moveSelected(1);
}

// Passes the edits on to the installed fasteners. It gathers the changed entries, finds the
// fasteners that bear their earlier names, asks about those with values of their own, and runs it
// all as one command. Afterwards the present values become the new state for Close to return to.
void zlWinDialogLibrary::updateColorsAndOtherParams()
{
    zlNetScene* s = zlCustomizeScene();
    if (!s || !s->fastenerLibrary.changed)
        return;
    zlFastenerLibrary& library = s->fastenerLibrary;
    using Command = zlCommandApplyLibrary;
    // The entries edited since the last Apply: those whose revert copy is not the entry itself.
    QVector<Command::EntryChange> entries;
    for (int i = 0; i < library.entries.size() && i < library.backups.size(); ++i) {
        const zlFixtureTerm* entry = library.entries.at(i);
        const zlFixtureTerm* backup = library.backups.at(i);
        if (!backup || backup == entry)
            continue;
        Command::EntryChange change;
        change.type = entry->type;
        change.before = Command::valuesOf(*backup);
        change.after = Command::valuesOf(*entry);
        entries.append(change);
    }
    // The installed fasteners of the changed fastener entries. A fastener whose diameter or force
    // differs from its entry's value before the edit was set on the fastener itself.
    QVector<Command::FastenerChange> fasteners;
    // Runs parallel to fasteners: own[j] belongs to fasteners[j], so both are appended together.
    QVector<bool> own;
    for (int k = 0; k < s->stages.size(); ++k) {
        const zlStage* stage = s->stages.at(k);
        for (int i = 0; i < stage->termCount(); ++i) {
            const auto* fastener = dynamic_cast<const zlFixtureTerm*>(stage->termAt(i));
            if (!fastener || fastener->type != zlTermFastener)
                continue;
            for (const Command::EntryChange& e : qAsConst(entries)) {
                // Installed fasteners still carry the name from the last Apply, so the search uses
                // the name before the edit. An entry renamed from A to B finds the fasteners
                // called A.
                if (e.type != zlTermFastener || e.before.name != fastener->name)
                    continue;
                Command::FastenerChange change;
                change.stage = k;
                change.position = i;
                change.before = Command::valuesOf(*fastener);
                change.after = Command::installedValues(*fastener, e.after);
                fasteners.append(change);
                // If an entry goes from 3 to 4 mm, an installed fastener of 3 mm simply follows,
                // while one of 3.2 mm counts as having its own diameter. The break keeps a
                // fastener from being recorded twice.
                own.append(fastener->diameter != e.before.diameter || fastener->forceN != e.before.forceN);
                break;
            }
        }
    }
    const int ownCount = int(std::count(own.begin(), own.end(), true));
    if (ownCount > 0 &&
        !zlCurrentHost()->question(QStringLiteral("Fastening library"),
                                   QString::number(ownCount) +
                                       QStringLiteral(" installed fastener(s) have a diameter or force of "
                                                      "their own. Overwrite them with the library's values?"),
                                   false)) {
        // Declining spares just the fasteners with their own values. The others, and the entry
        // changes themselves, are still applied.
        QVector<Command::FastenerChange> kept;
        for (int j = 0; j < fasteners.size(); ++j)
            if (!own.at(j))
                kept.append(fasteners.at(j));
        fasteners = kept;
    }
    if (!entries.isEmpty()) {
        // QUndoStack::push takes ownership and calls redo itself, so the command runs once on
        // either path. Without a stack it is run here and deleted at the end of the block, leaving
        // nothing to undo.
        auto command = std::make_unique<Command>(entries, fasteners);
        if (QUndoStack* stack = zlCustomizeUndoStack())
            stack->push(command.release());
        else
            command->redo();
    }
    // Applied: Close takes back only what is edited from now on.
    for (int i = 0; i < library.entries.size(); ++i)
        library.setEntry(i, library.entries.at(i));
    // Cleared after the revert copies are reset, so a second Apply or a Close without further
    // edits has nothing to do.
    library.modified = false;
    library.changed = false;
    redrawView();
}

void zlWinDialogLibrary::rejectModifications()
{
    zlFastenerLibrary* library = openLibrary();
    if (library && library->changed) {
        // Values are written back into the existing entry instead of swapping in the copy, so
        // selectedEntry and other pointers to the entry stay valid. Entries without a separate
        // copy were not edited and are skipped.
        for (int i = 0; i < library->entries.size() && i < library->backups.size(); ++i) {
            zlFixtureTerm* entry = library->entries.at(i);
            const zlFixtureTerm* backup = library->backups.at(i);
            if (!backup || backup == entry)
                continue;
            // The name too: the default-fastener table and the installed fasteners know the
            // entry by the name it had when it was last applied.
            renameEntry(*entry, backup->name);
            entry->color = backup->color;
            entry->diameter = backup->diameter;
            entry->forceN = backup->forceN;
            entry->setForce(backup->force());
            entry->length = backup->length;
        }
        // All three tables are refilled, since edits may have been made on more than one tab.
        for (zlLibraryTable* shown : {m_tableRivet, m_tableFastener, m_tableDrill})
            shown->refill();
        redrawView();
        rebuildFastenerTree();
    }
    // The dialog closes through accept in either case, so its result does not tell whether edits
    // were taken back.
    accept();
}
