// The text of a save's journal: what it holds of each file, written out and read back with the
// checks of its form.
#pragma once

#include "foundation/file_identity.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace zlJournalText
{

// What identifies an entry's older or newer file: where it lives, its length and the hash of its
// bytes (zlHASH_JOURNAL), as the text holds them. No file has size -1.
using Identity = zlFileIdentity;

// Where an entry's staged or kept file lives.
enum Place { IN_FOLDER, IN_STATE };

// An entry as the journal holds it: every file by its name in a folder of the project.
struct Entry {
    bool inPlace = false;
    QString target;
    Place stagedPlace = IN_FOLDER;
    QString staged;
    Place keptPlace = IN_FOLDER;
    QString kept; // empty for a new file
    Identity older;
    Identity newer;
};

// A journal as read back and checked for its form: whole only when its closing line holds the
// checksum of all before it, well-formed only when every name is one it may hold.
struct ReadJournal {
    bool whole = false;
    bool torn = false;
    QString malformed; // why a whole journal is not one of this program's
    QString project;
    QString path; // the folder, told by a journal in the state folder
    qint64 device = -1;
    qint64 inode = -1;
    QVector<Entry> entries;
};

// Whether the name leads to a file inside its folder: plain names of sub-folders, then the file's.
bool nameInside(const QString& name);
// The journal's text: the project, its folder's identity, the folder's path (for a journal in the
// state folder only; empty otherwise) and the entries, closed by the checksum of all before it.
QByteArray journalText(const QString& project, qint64 device, qint64 inode, const QString& path,
                       const QVector<Entry>& entries);
// Reads a journal's text back and checks its form.
ReadJournal parseJournal(const QByteArray& text);

} // namespace zlJournalText
