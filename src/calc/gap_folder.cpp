// The gap folder of a project held by a run and cleared by an open, the two kept apart by the
// folder's lock: a run's shared, an open's exclusive.
#include "calc/gap_folder.h"

#include "foundation/host.h"
#include "foundation/lock_table.h"
#include "foundation/log.h"
#include "foundation/project_folder.h"
#include "foundation/shown_text.h"

#include <QStringList>
#include <QThread>

#include <cerrno>
#include <mutex>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Whether the name below the project still names the held folder.
bool stillNamed(const zlProjectFolder& project, const QString& name, const zlProjectFolder& folder)
{
    struct stat named = {};
    return project.status(name, named) && S_ISDIR(named.st_mode) && named.st_dev == folder.device() &&
           named.st_ino == folder.inode();
}

// The files an open clears from the gap folder: what computations write there.
bool clearedByAnOpen(const QString& file)
{
    return file.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ||
           file.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive);
}

// How long a run waits for the gap folder's exclusive lock: an open of the project clears the
// folder under it in a moment. A hold that lasts longer is told once for the folder, whoever holds
// it (a colleague's program that takes the lock anew, a new process each time, is one hold), and
// no run of this process waits for the folder again.
constexpr int kOpenClearsMs = 500;

// A gap folder as a run was told of its hold: its device and inode, and its birth where the file
// system keeps one, since a folder made after one was removed may get the removed one's inode.
using ToldFolder = std::tuple<dev_t, ino_t, qint64, quint32>;

// The gap folders whose hold a run of this process was told of.
std::mutex g_toldMutex;
std::set<ToldFolder> g_told;

ToldFolder toldFolder(const zlProjectFolder& folder)
{
    struct statx status = {};
    const bool born = ::statx(folder.descriptor(), "", AT_EMPTY_PATH, STATX_BTIME, &status) == 0 &&
                      (status.stx_mask & STATX_BTIME) != 0;
    return ToldFolder(folder.device(), folder.inode(), born ? qint64(status.stx_btime.tv_sec) : 0,
                      born ? status.stx_btime.tv_nsec : 0u);
}

// Whether a run was told of a hold of that folder; with note, notes it as told.
bool toldOf(const zlProjectFolder& folder, bool note)
{
    const ToldFolder key = toldFolder(folder);
    const std::lock_guard<std::mutex> guard(g_toldMutex);
    const bool told = g_told.count(key) > 0;
    if (note)
        g_told.insert(key);
    return told;
}

// "locked exclusively by process N ("flock") of bob; locked shared by ...", or where no process is
// named, "locked exclusively; a process the kernel does not name to you holds it".
QString lockedBy(const QVector<zlLockHolder>& holders)
{
    QStringList clauses;
    for (const zlLockHolder& h : holders) {
        const QString clause =
            !h.named ? (h.exclusive ? QStringLiteral("locked exclusively; ")
                                    : QStringLiteral("locked shared, as a computation writing its gap files "
                                                     "there locks it; ")) +
                           QLatin1String(zlUNNAMED_HOLDER)
            : h.exclusive ? QStringLiteral("locked exclusively by ") + zlHolderName(h)
                          : QStringLiteral(
                                "locked shared, as a computation writing its gap files there locks it, by ") +
                                zlHolderName(h);
        if (!clauses.contains(clause))
            clauses << clause;
    }
    if (clauses.isEmpty())
        clauses << QStringLiteral("locked; ") + QLatin1String(zlUNNAMED_HOLDER);
    return clauses.join(QStringLiteral("; "));
}

// Whether a holder is another user's, or one the kernel does not name.
bool anothersHold(const QVector<zlLockHolder>& holders)
{
    for (const zlLockHolder& h : holders)
        if (!h.named || !h.uidKnown || h.uid != ::geteuid())
            return true;
    return holders.isEmpty();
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
    // An open clears the folder in a moment: a run waits for it that long, then goes on without the
    // lock rather than stopping (its writes make the folder again where it went). A hold that lasts
    // longer is told, once for the folder; no run waits for it again.
    int waited = 0;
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
        case zlFOLDER_BUSY: {
            if (waited == 0 && toldOf(*folder, false))
                return;
            if (waited >= kOpenClearsMs) {
                if (!toldOf(*folder, true)) {
                    const QVector<zlLockHolder> holders = zlLockHoldersOf(folder->descriptor(), false);
                    zlCurrentHost()->message(
                        zlMESSAGE_WARNING, QStringLiteral("Gap folder"),
                        QStringLiteral(
                            "The gap folder %1 is %2: the computations write their gap files there "
                            "without waiting for it")
                            .arg(zlQuotedName(folder->path()), lockedBy(holders)));
                }
                return;
            }
            QThread::msleep(1);
            ++waited;
            continue;
        }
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
    // A run that holds the folder writes its gap files there now: it is left alone, unwaited. What
    // stays in it is said: in a box where another user holds it.
    const zlFolderLockTry locked = folder->tryLock(true);
    if (locked == zlFOLDER_BUSY) {
        QVector<zlFolderEntry> entries;
        int left = 0;
        if (folder->entries(QString(), entries))
            for (const zlFolderEntry& entry : qAsConst(entries))
                left += S_ISREG(entry.mode) && clearedByAnOpen(entry.name) ? 1 : 0;
        const QVector<zlLockHolder> holders = zlLockHoldersOf(folder->descriptor(), true);
        const QString words =
            QStringLiteral("The gap folder %1 is not cleared: it is %2; the %3 gap files in it "
                           "stay")
                .arg(zlQuotedName(folder->path()), lockedBy(holders), QString::number(left));
        if (anothersHold(holders))
            zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Gap folder"), words);
        else
            zlProgramLog().writeLine(words);
        return;
    }
    // Another open removed the folder before this one locked it: what stands there now is a run's.
    if (stillNamed(project, name, *folder)) {
        folder->clearFiles(QString(), clearedByAnOpen);
        // Removed only when empty: anything else in it stays, and the folder with it.
        project.removeFolder(name);
    }
    if (locked == zlFOLDER_LOCKED)
        folder->unlock(true);
}
