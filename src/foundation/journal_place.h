// Where a project's journal goes, and this user's private state folder of the project: both named
// without making anything; the state folder is made only when something must wait in it.
#pragma once

#include <QString>

class zlProjectFolder;

// The place of a project's journal: "<folder>/.<project file name>.zljournal" beside the project
// file, or "journal" in this user's private state folder of the project when the project's folder
// cannot be written (or for a single file written in place, whose journal waits there whatever its
// folder, so that the next start of the program finds it).
struct zlJournalPlace {
    QString folder;      // the project's folder (absolute, as reached)
    QString project;     // the project file's name in it: the file a link there names, when the
                         // project file is reached through one that stays inside it
    QString fileName;    // where the journal goes; empty when nowhere
    QString whyNowhere;  // why it has no place, when fileName is empty
    bool single = false; // the journal of a single file written in place
    // The identity of the project's folder held by the save (-1: none held; the folder's path then
    // tells it).
    qint64 folderDevice = -1;
    qint64 folderInode = -1;

    // This user's private folder for the files of this project's saves that cannot wait beside
    // it: a sub-folder of zlWriterStateFolder() named after the identity of the project's folder
    // and the project file's name, whatever path reached them; made, private, only when asked to
    // make it. Empty when it cannot be had.
    QString stateFolder(bool make = false) const;
};

// Where the journal of the project file goes; makes nothing, not even the program's state folder
// (whether one could be had is told from what stands on its way). A save whose journal has no
// place (whyNowhere) is refused before it touches anything.
// held: the project's folder, held by the save, or null.
zlJournalPlace zlJournalPlaceOf(const zlProjectFolder* held, const QString& projectFile,
                                bool inStateFolder = false);

// The journal's name beside the project file: "." and the project file's name, or, where that
// name leaves no room or lies in a sub-folder, its hash; then ".zljournal".
QString zlJournalBesideName(const QString& projectName);

// Why this user's private state folder cannot be had, naming it and how the user gives the
// program one.
QString zlNoStateFolderReason();

// The identity of a folder, its links followed (the project's folder held, when it is that one,
// answers for its own descriptor); false when it is no folder.
bool zlFolderIdentity(const zlProjectFolder* held, const QString& folder, qint64& device, qint64& inode);
