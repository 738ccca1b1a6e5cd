// A project file reached through a link the user made (a "current" name for one of several
// versions): the file the link names, inside the project's folder or leading out of it.
#pragma once

#include <QString>

class zlProjectFolder;

// The name below the project's folder (the folder of the path) of the file that the path reaches
// through its links (zlProjectFolder::reach): "example.zlt" for a link beside it,
// "versions/example.zlt" for one into a real sub-folder; the path's own file name when it is no
// link, or a link that cannot be followed (a loop, something that is no folder on its way), which
// an open reports on its own. False when a link leads out of the folder, or through a link to a
// folder, with where it leads in reached (the real file where it exists). held: the project's
// folder as its holder holds it (never opened anew by its name for the question); where it is null
// or not the path's folder, the path's own file name.
bool zlProjectFileWithin(const zlProjectFolder* held, const QString& projectFile, QString& within,
                         QString* reached = nullptr);
