// The inputs of a project that lie outside its folder (reached through "../", an absolute name or a
// link that leads out): read as any other, but named to the user, at the open and by a save as.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class zlNetScene;
class zlProjectFolder;

// Every file the open project reads: part models and their lines, nets, gaps, matrices, the grid,
// the side files it names and the fastening library of its folder; each once.
QStringList zlProjectReadFiles(const zlNetScene& scene, const QString& projectPath);
// Of the files, those there that the folder's resolver finds outside it (a name out of the folder,
// or a link that leads out), in their order.
QStringList zlFilesOutsideFolder(const zlProjectFolder& folder, const QStringList& files);
// A file as the project names it (its name less the folder the names are read against) and, when
// that is another name, the file it is.
QString zlInputInWords(const zlNetScene& scene, const QString& file);
// Names the project's inputs from outside its folder in one box and in the program log; says
// nothing when every input lies inside.
void zlTellInputsOutsideFolder(const zlNetScene& scene, const QString& projectPath);

// What a save took into the project (or its copy) from outside the project's folder, what it left
// where it lies, and what it wrote in place of a file from outside.
struct zlOutsideSaved {
    // Each input as the description names it, and the file of the project that holds it now: bytes
    // read from the input.
    QList<QPair<QString, QString>> copied;
    // A key of the project file that named a file from outside the folder and now names a file the
    // save wrote from the window's state; the file outside is left as it was.
    struct Written {
        QString key;   // as the project file writes it
        QString input; // as the description names it
        QString now;   // the file the key names now
        bool unread;   // the open did not read the input
    };
    QList<Written> written;
    // The inputs from outside that the project file now names where they lie, as it names them, and
    // the files they are (the window took them from outside since the open).
    QList<QPair<QString, QString>> keptOutside;
    // The inputs, as the description names them, that the open did not read: never copied.
    QStringList notCopied;
    // The inputs the project opens without that were missing: none copied.
    QStringList missing;
};
// The one box (and log line) of a save on the inputs from outside the project's folder: those it
// copied into (the project, or the copy), each with the name it has there; those whose key now names
// a file written from the window's state; those named where they lie; those it did not copy because
// the open did not read them; and the inputs missing it left out; nothing when there are none.
void zlTellOutsideSaved(const zlNetScene& scene, const QString& title, const QString& into,
                        const zlOutsideSaved& saved);
