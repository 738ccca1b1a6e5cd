// The keys of the project file that name the files a save writes, in one table, and the names a
// save gives those files: in place, the names the project file gave; as a copy, names after it.
#pragma once

#include "scene/project_description.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>

class zlProjectFolder;

// The keys of the project file that name a file a save writes, in the order the project file
// writer writes them. Every other key of the project file names an input: a save in place names it
// as the project file did, a save as by the file name its copy gets.
enum zlSavedKey {
    zlSAVED_INITIAL_GAP, // one a net, in the net's block
    zlSAVED_FASTENING_MAP,
    zlSAVED_FIXTURES,
    zlSAVED_LINKS,
    zlSAVED_STENCIL,
    zlSAVED_STAGES,
    zlSAVED_KEY_COUNT
};

// One key of the table. A save in place keeps every name as the project file gave it, where that
// name stays inside the project's folder.
struct zlSavedKeyRow {
    const char* key; // as the writer writes it; the reader knows it by containment
    // A save as names the file after its project file: its base and this ("%1": the net's index);
    // null: by the file name the project file gave.
    const char* saveAsName;
    // A save in place names a file that the project file does not name after the project file:
    // its base and this ("%1": the net's index); null: the key is left out.
    const char* missingName;
    // Where the description keeps the name read: one name, or one a net.
    QString zlProjectDescription::*name;
    QStringList zlProjectDescription::*netNames;
};

const zlSavedKeyRow& zlSavedKeyRowOf(zlSavedKey key);

// The parts of a full name that a save takes apart: the folder, up to and with its last '/' (empty
// for a bare name), and the file name after it (empty for a name that ends in '/').
QString zlFolderPartOf(const QString& path);
QString zlFileNamePartOf(const QString& path);

// The name a project file in folder ("…/") gives a file that lies outside it, named by an absolute
// name (one the window took from outside since the open): relative to the folder as the open
// takes a name, its ".." parts climbing from the real folder.
QString zlNameFromFolder(const QString& folder, const QString& file);

// A name of the table's form (saveAsName or missingName of a row) after a project file's base.
QString zlSavedFileName(const QString& base, const char* form, int net = 0);
// Whether a word of a project file is a key of the table, known by containment as the reader knows
// the trailer's keys.
bool zlIsSavedKey(const QByteArray& word);
// The file names either save gives after a project file's base, whatever the project file names:
// a whole name matches.
QRegularExpression zlTableNames(const QString& base);

// The names a save gives the files it writes that its project file names: for each key of the
// table, full names in the folder the save writes (one a net for the initial gaps, none for a key
// left out). Made only for a save, so that its writers and its project file take them from one
// place.
class zlSavedNames
{
  public:
    // A save in place of the project file named (a full name, a link at it resolved): each file
    // keeps the name the project file gave it where that name stays inside the folder (held, whose
    // resolver says where a name leads) and its sub-folder is there; one named outside the folder,
    // or in a sub-folder that is gone, goes into the folder under its file name; one not named, or
    // named like a file the save already writes, gets the table's name for it. untouched: the
    // inputs as the description names them that the save neither writes nor copies (one outside
    // the folder that the open could not read), which keep the names the project file gave them.
    static zlSavedNames inPlace(const zlProjectDescription& project, const QString& named,
                                const zlProjectFolder* held, const QStringList& untouched);
    // A save as to the project file named: every name after it, in its folder; the copy names
    // none of the untouched inputs.
    static zlSavedNames saveAs(const zlProjectDescription& project, const QString& named,
                               const QStringList& untouched);

    const QStringList& of(zlSavedKey key) const { return m_files[key]; }
    // The folder whose names a save in place keeps: the project file names each file below it. Empty
    // for a save as, whose project file names each by its file name.
    const QString& keptFolder() const { return m_keptFolder; }
    // Every name, in the table's order.
    QStringList all() const;
    // The description names the files as saved.
    void giveTo(zlProjectDescription& project) const;

  private:
    zlSavedNames() = default;

    std::array<QStringList, zlSAVED_KEY_COUNT> m_files;
    QString m_keptFolder;
};
