// A project file reached through a link the user made (a "current" name for one of several
// versions): the file the link names, inside the project's folder or leading out of it.
#pragma once

#include <QString>

// The name below the folder of the path (the project's folder) of the file that the path reaches
// through its links, each resolved against the folder of the link: "example.zlt" for a link beside
// it, "versions/example.zlt" for one into a real sub-folder; the path's own file name when it is
// no link, or a link that cannot be followed (to nothing, a loop), which an open reports on its own.
// False when a link leads out of the folder, or through a link to a folder, with where it leads in
// reached (the real file where it exists).
bool zlProjectFileWithin(const QString& projectFile, QString& within, QString* reached = nullptr);
