// The fastening library and its file "fixlib.dat".
#include "calc/fastener_library.h"

#include "calc/fixture_terms.h"
#include "calc/term_text_records.h"
#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"
#include "foundation/text_scan.h"

#include <cstring>
#include <memory>

namespace
{

// Keeps an owned list of rivets, fasteners and drills, read from and written to a counted text
// format. Each entry has a slot in a parallel backup list that holds either the entry itself or a
// separate copy, and this decides what may be deleted. Loading empties the library first, then
// creates, reads and adopts entries one by one, selecting the first of each type. Adding, removing
// and replacing backups must keep both lists equally long and in step.
bool isLibraryKind(int code)
{
    return code == zlTermRivet || code == zlTermFastener || code == zlTermDrill;
}

zlFixtureTerm* createEntry(int code)
{
    return isLibraryKind(code) ? static_cast<zlFixtureTerm*>(zlCreateTerm(code)) : nullptr;
}

} // namespace

zlFastenerLibrary::zlFastenerLibrary()
{
    for (zlFixtureTerm*& slot : selectedEntry)
        slot = nullptr;
}

zlFastenerLibrary::~zlFastenerLibrary()
{
    clearEntries();
}

void zlFastenerLibrary::deleteBackup(int i)
{
    if (i < 0 || i >= backups.size())
        return;
    zlFixtureTerm* backup = backups.at(i);
    // A slot that points to the entry itself is only cleared, since the entry is deleted through
    // the other list; deleting it here as well would free it twice.
    if (backup && (i >= entries.size() || backup != entries.at(i)))
        delete backup;
    backups[i] = nullptr;
}

void zlFastenerLibrary::clearEntries()
{
    // Backups go first, because deleteBackup compares them with the entries still in the list.
    for (int i = 0; i < backups.size(); ++i)
        deleteBackup(i);
    qDeleteAll(entries);
    entries.clear();
    backups.clear();
    for (zlFixtureTerm*& slot : selectedEntry)
        slot = nullptr;
}

void zlFastenerLibrary::clear()
{
    clearEntries();
    modified = false;
}

bool zlFastenerLibrary::load(const zlInputTarget& file, QString* why)
{
    // Bounded as every text input: a huge file or an endless line stops the read at once.
    QByteArray text;
    if (!zlReadTextInput(file, &text, why)) {
        // A failed read also empties the library, so the old entries do not outlive the attempt.
        clearEntries();
        return false;
    }
    return loadText(std::move(text), file.path(), why);
}

bool zlFastenerLibrary::loadBuiltIn(QString* why)
{
    // outside: the library built into the program as a resource.
    return load(zlOutsidePath(QStringLiteral(":/fixlib.dat")), why);
}

bool zlFastenerLibrary::loadText(QByteArray text, const QString& fileName, QString* why)
{
    clearEntries();
    zlTextFields fields(fileName, text);
    auto refused = [&]() {
        if (why)
            *why = fields.why();
        return false;
    };
    char token[32];
    const char* position = zlTextScan::nextToken(text.constData(), token, sizeof token);
    if (std::strcmp(token, "numFixtures") != 0) {
        fields.refuseFile(text.isEmpty() ? QStringLiteral("it is empty")
                                         : QStringLiteral("it does not start with numFixtures"));
        return refused();
    }
    // Every entry takes more than one byte of the text.
    int count = 0;
    position = zlTextScan::nextInt(position, fields, "numFixtures", count, 0, text.size());
    // The last line is not counted here because the entries still follow the number.
    if (!position || !fields.endsWhole(zlLastLine::notCounted))
        return refused();
    for (int k = 0; k < count; ++k) {
        const int code = zlReadTermTypeCode(position);
        std::unique_ptr<zlFixtureTerm> term(createEntry(code));
        if (!term) {
            fields.refuseAt(
                position,
                QStringLiteral("entry %1 of %2 is no rivet, fastener or drill").arg(k + 1).arg(count));
            return refused();
        }
        // On a refusal the half-read entry is freed by its unique_ptr, while those adopted before
        // it remain in the library.
        if (!term->readText(fields, position, &position))
            return refused();
        zlFixtureTerm* added = adoptEntry(std::move(term));
        if (!selectedEntry[added->type])
            selectedEntry[added->type] = added;
    }
    modified = false;
    return true;
}

bool zlFastenerLibrary::save(const zlFileTarget& fileTarget)
{
    // Nothing is written for an empty path, so the modified flag keeps its value although the call
    // succeeds.
    if (fileTarget.path().isEmpty())
        return true;
    const bool ok = zlWriteWholeFileThrough(
        fileTarget,
        [this](QIODevice& file) {
            file.write("numFixtures=" + QByteArray::number(entries.size()) + "\r\n");
            for (const zlFixtureTerm* term : qAsConst(entries))
                term->writeText(&file);
            return true;
        },
        nullptr);
    if (ok)
        modified = false;
    return ok;
}

zlFixtureTerm* zlFastenerLibrary::findByName(const QString& entryName) const
{
    const int i = indexOf(entryName);
    return i >= 0 ? entries.at(i) : nullptr;
}

int zlFastenerLibrary::indexOf(const QString& entryName) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i)->name == entryName)
            return i;
    return -1;
}

zlFixtureTerm* zlFastenerLibrary::adoptEntry(std::unique_ptr<zlFixtureTerm> term)
{
    zlFixtureTerm* added = term.release();
    entries.append(added);
    // The same pointer goes into both lists, which marks the entry as having no separate backup.
    backups.append(added);
    return added;
}

zlFixtureTerm* zlFastenerLibrary::addNew(int code)
{
    std::unique_ptr<zlFixtureTerm> term(createEntry(code));
    if (!term)
        return nullptr;
    modified = true;
    return adoptEntry(std::move(term));
}

void zlFastenerLibrary::removeAt(int i)
{
    if (i < 0 || i >= entries.size())
        return;
    zlFixtureTerm* removed = entries.at(i);
    // Must run before the entry leaves the list, as the comparison needs both lists at the same
    // index.
    deleteBackup(i);
    entries.remove(i);
    if (i < backups.size())
        backups.remove(i);
    for (int code = 0; code < 5; ++code) {
        if (selectedEntry[code] != removed)
            continue;
        selectedEntry[code] = nullptr;
        // After the removal, index i holds the entry that followed. Removing a selected rivet at 2
        // therefore searches from the new 2 to the end, and never back to earlier rivets.
        for (int k = i; k < entries.size() && !selectedEntry[code]; ++k)
            if (entries.at(k)->type == code)
                selectedEntry[code] = entries.at(k);
    }
    // Deleted last, after the selection slots that pointed to it have been redirected.
    delete removed;
    modified = true;
}

void zlFastenerLibrary::setEntry(int i, zlFixtureTerm* term)
{
    // Setting the backup already in place must do nothing: deleting the old one first would free
    // the very term about to be stored.
    if (i < 0 || i >= backups.size() || backups.at(i) == term)
        return;
    deleteBackup(i);
    backups[i] = term;
}
