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
    // The project's folder held answers, never the folder its name stands for now: with none held,
    // or another folder, there is no link of the path to follow.
    QString relative;
    if (!held || held->path() != QFileInfo(path).absolutePath() || !held->relativeOf(path, relative))
        return true;
    const zlReach reach = held->reach(relative);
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
