// The gap folder of a project held by a run and cleared by an open, the two kept apart by the
// folder's lock: a run's shared, an open's exclusive.
#include "calc/gap_folder.h"

#include "foundation/project_folder.h"

#include <QThread>

#include <cerrno>

#include <sys/stat.h>

namespace
{

// Whether the name below the project still names the held folder.
bool stillNamed(const zlProjectFolder& project, const QString& name, const zlProjectFolder& folder)
{
    struct stat named = {};
    return project.status(name, named) && S_ISDIR(named.st_mode) && named.st_dev == folder.device() &&
           named.st_ino == folder.inode();
}

} // namespace

QString zlGapFolderName()
{
    return QStringLiteral("calc_gap");
}

zlGapFolderHold::zlGapFolderHold(const std::shared_ptr<zlProjectFolder>& project,
                                 const std::function<bool()>& make)
{
    if (!project)
        return;
    const QString name = zlGapFolderName();
    // An open clears the folder in a moment: a run waits for it a little, then goes on without the
    // lock rather than stopping (its writes make the folder again where it went).
    for (int attempt = 0; attempt < 2000; ++attempt) {
        std::shared_ptr<zlProjectFolder> folder = project->folderAt(name);
        if (!folder) {
            // Removed by an open since it was made: made again.
            if (errno == ENOENT && make())
                continue;
            return;
        }
        switch (folder->tryLock(false)) {
        case zlFOLDER_UNCARRIED:
            return;
        case zlFOLDER_BUSY:
            QThread::msleep(1);
            continue;
        case zlFOLDER_LOCKED:
            break;
        }
        if (stillNamed(*project, name, *folder)) {
            m_folder = std::move(folder);
            return;
        }
        // An open removed the folder between its opening here and its locking.
        folder->unlock(false);
        if (!make())
            return;
    }
}

zlGapFolderHold::~zlGapFolderHold()
{
    if (m_folder)
        m_folder->unlock(false);
}

void zlClearGapFolder(const zlProjectFolder& project)
{
    const QString name = zlGapFolderName();
    std::shared_ptr<zlProjectFolder> folder = project.folderAt(name);
    if (!folder)
        return;
    // A run that holds the folder writes its gap files there now: it is left alone, unwaited.
    const zlFolderLockTry locked = folder->tryLock(true);
    if (locked == zlFOLDER_BUSY)
        return;
    // Another open removed the folder before this one locked it: what stands there now is a run's.
    if (stillNamed(project, name, *folder)) {
        folder->clearFiles(QString(), [](const QString& file) {
            return file.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ||
                   file.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive);
        });
        // Removed only when empty: anything else in it stays, and the folder with it.
        project.removeFolder(name);
    }
    if (locked == zlFOLDER_LOCKED)
        folder->unlock(true);
}
