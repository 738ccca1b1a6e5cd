// The fastening library: the named rivets, fasteners and drills that installed fixtures are
// made from, read from and written to "fixlib.dat".
#pragma once

#include <QString>
#include <QVector>

#include <memory>

class zlFixtureTerm;
class zlFileTarget;
class zlInputTarget;
class zlProjectFolder;

class zlFastenerLibrary
{
  public:
    zlFastenerLibrary();
    ~zlFastenerLibrary();
    zlFastenerLibrary(const zlFastenerLibrary&) = delete;
    zlFastenerLibrary& operator=(const zlFastenerLibrary&) = delete;

    // Replaces the entries by those of the file; false, with why when asked for, when it cannot
    // be read or a block is missing, unknown, not a rivet, fastener or drill, or malformed (a
    // number not finite or beyond its range, a key missing; entries read before stay).
    bool load(const zlInputTarget& file, QString* why = nullptr);
    // The same for the library built into the program (the resource ":/fixlib.dat").
    bool loadBuiltIn(QString* why = nullptr);
    // The same, from the text of the file of that name read before.
    bool loadText(QByteArray text, const QString& fileName, QString* why = nullptr);
    // Writes "numFixtures=" and every entry's text record; an empty name writes nothing and
    // succeeds. False when the file cannot be written.
    bool save(const zlFileTarget& fileTarget);
    // Deletes every entry and backup copy; no selection, not modified.
    void clear();
    // The first entry of exactly that name; null when none.
    zlFixtureTerm* findByName(const QString& entryName) const;
    // Position of the first entry of that name; -1 when none.
    int indexOf(const QString& entryName) const;
    // Entry i; the caller passes a valid position.
    zlFixtureTerm* entry(int i) const { return entries.at(i); }
    // A new rivet (0), fastener (1) or drill (4) with the defaults, appended; null, and nothing
    // changed, for other codes.
    zlFixtureTerm* addNew(int code);
    // Appends the entry, its own backup copy; the library owns it. The entry.
    zlFixtureTerm* adoptEntry(std::unique_ptr<zlFixtureTerm> term);
    // Removes and deletes entry i (and its backup copy); a selection on it moves to the next
    // entry of its kind, else to none.
    void removeAt(int i);
    // Makes term the backup copy of entry i; the library owns it from then on. A position
    // outside the list is ignored (the caller keeps the term).
    void setEntry(int i, zlFixtureTerm* term);

    QVector<zlFixtureTerm*> entries; // owned, in file order
    // Parallel to entries: the entry itself, or a copy the editor made before changing it.
    QVector<zlFixtureTerm*> backups;
    zlFixtureTerm* selectedEntry[5]; // per type code 0..4, not owned
    bool modified = false;
    bool changed = false;

  private:
    // Deletes the backup copy at i when it is not the entry itself.
    void deleteBackup(int i);
    void clearEntries();
};
