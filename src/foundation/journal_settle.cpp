// Settling a journal's set forward or back, and removing what a settled set leaves.
#include "foundation/journal_settle.h"

#include "foundation/file_steps.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace zlJournal
{

using namespace zlJournalText;

namespace
{

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// Renames, then syncs the folder of the new name; moved tells whether the rename itself was done
// (a sync that fails after it leaves the file under its new name).
bool renameFile(const zlProjectFolder* held, const QString& from, const QString& to, bool* moved = nullptr)
{
    const bool done = zlWriteStepAllowed("rename") && zlRenameInFolder(held, from, to);
    if (moved)
        *moved = done;
    return done && zlSyncFolderOf(held, encoded(to));
}

} // namespace

bool removeFile(const zlProjectFolder* held, const QString& name)
{
    return zlWriteStepAllowed("remove") && (zlUnlinkInFolder(held, name) || errno == ENOENT);
}

zlJournalOutcome settleEntries(const JournalFiles& files, const QVector<Entry>& entries,
                               QVector<TargetState> states, QString* failedTarget, QString* reason)
{
    bool forward = true;
    for (int i = 0; i < entries.size() && forward; ++i) {
        const Entry& e = entries.at(i);
        if (states.at(i) == NEWER)
            continue;
        // A staged file that is not there whole is never taken for one put in place.
        const bool whole = files.stagedWhole(e);
        bool moved = false;
        const bool installed =
            whole && (e.inPlace ? zlWriteFileOver(files.held(), encoded(files.staged(e)),
                                                  encoded(files.target(e)), files.expectedTarget(e))
                                : renameFile(files.held(), files.staged(e), files.target(e), &moved));
        if (!installed) {
            forward = false;
            if (failedTarget)
                *failedTarget = files.target(e);
            if (reason)
                *reason = whole ? zlSystemReason() : QStringLiteral("its new bytes are missing");
            // A rewrite that failed part-way holds some of each; a rename whose folder could not be
            // synced holds the new bytes.
            if (e.inPlace && whole)
                states[i] = MIXED;
            if (moved)
                states[i] = NEWER;
            break;
        }
        states[i] = NEWER;
    }
    if (!forward) {
        // Back: every target that holds any of its new bytes gets its older ones again.
        for (int i = entries.size() - 1; i >= 0; --i) {
            const Entry& e = entries.at(i);
            if (states.at(i) == OLDER)
                continue;
            bool back;
            bool moved = false;
            if (e.older.none())
                back = removeFile(files.held(), files.target(e));
            else
                back = files.keptWhole(e) &&
                       (e.inPlace ? zlWriteFileOver(files.held(), encoded(files.kept(e)),
                                                    encoded(files.target(e)), files.expectedTarget(e))
                                  : renameFile(files.held(), files.kept(e), files.target(e), &moved));
            // The older file is back under its name even where its folder could not be synced.
            back = back || moved;
            if (!back) {
                if (reason)
                    *reason += QStringLiteral("; the older bytes of %1 cannot be put back: %2")
                                   .arg(files.target(e), zlSystemReason());
                return zlJOURNAL_STUCK;
            }
            states[i] = OLDER;
        }
    }
    return forward ? zlJOURNAL_COMPLETED : zlJOURNAL_UNDONE;
}

void removeNamed(const JournalFiles& files, const QVector<Entry>& entries)
{
    for (const Entry& e : entries)
        for (const QString& name : {files.staged(e), files.kept(e)})
            if (!name.isEmpty()) {
                removeFile(files.held(), name);
                zlReleaseWriterFile(encoded(name));
            }
}

void removeSupersededSets(const zlProjectFolder* held, const QString& state, const QString& folder,
                          const QVector<Entry>& written)
{
    if (state.isEmpty() || !zlPrivateFolder(state))
        return;
    QSet<QString> targets;
    for (const Entry& e : written)
        targets.insert(e.target);
    bool removed = false;
    for (const QString& name :
         QDir(state).entryList({QStringLiteral("journal.not-applied*")}, QDir::Files | QDir::Hidden)) {
        QByteArray text;
        if (zlReadFoundFile(zlOutsidePath(state + '/' + name), zlLINKS_REFUSED, kJournalLimit, text) !=
            zlFOUND_READ)
            continue;
        const ReadJournal set = parseJournal(text);
        if (!set.whole || !set.malformed.isEmpty() ||
            !std::all_of(set.entries.cbegin(), set.entries.cend(),
                         [&](const Entry& e) { return targets.contains(e.target); }))
            continue;
        // by name: the program's state folder
        removed = ::unlink(encoded(state + '/' + name).constData()) == 0 || removed;
    }
    if (removed)
        zlRemoveUnheldWriterFiles(nullptr, {state}, namedByJournals(held, state, folder, state));
}

} // namespace zlJournal
