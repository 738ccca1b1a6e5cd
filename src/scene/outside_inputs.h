// The inputs of a project that lie outside its folder (reached through "../", an absolute name or a
// link that leads out): read as any other, but named to the user, at the open and by a save as.
#pragma once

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
