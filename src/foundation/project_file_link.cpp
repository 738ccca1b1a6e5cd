// The project file a path reaches through the links the user made, found by the folder's one
// resolver, so that the open and the save agree on which file it is.
#include "foundation/project_file_link.h"

#include "foundation/project_folder.h"

#include <QFileInfo>

bool zlProjectFileWithin(const zlProjectFolder* held, const QString& projectFile, QString& within,
                         QString* reached)
{
    const QString path = zlCleanPath(projectFile);
    within = QFileInfo(path).fileName();
    if (reached)
        reached->clear();
    // The project's folder held answers; a project whose folder nobody holds is asked of its
    // folder, opened for the question.
    const QString projectFolder = QFileInfo(path).absolutePath();
    std::shared_ptr<zlProjectFolder> opened;
    const zlProjectFolder* folder = held && held->path() == projectFolder ? held : nullptr;
    if (!folder) {
        opened = zlProjectFolder::open(projectFolder);
        folder = opened.get();
    }
    QString relative;
    if (!folder || !folder->relativeOf(path, relative))
        return true;
    const zlReach reach = folder->reach(relative);
    switch (reach.kind) {
    case zlREACH_WITHIN:
        within = reach.name;
        return true;
    case zlREACH_OUT:
        if (reached)
            *reached = reach.reached;
        return false;
    case zlREACH_LOOP:
    case zlREACH_BLOCKED:
        // The open reports a file it cannot reach on its own.
        break;
    }
    return true;
}
