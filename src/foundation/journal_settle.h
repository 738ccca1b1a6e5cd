// Settling a journal's set: each target gets its new bytes, or every one its older bytes again;
// then the files the journal named go, and the sets set aside that a completed one supersedes.
#pragma once

#include "foundation/journal_checks.h"

// How a set of files replaced through a journal ended.
enum zlJournalOutcome {
    zlJOURNAL_COMPLETED, // every target has its new bytes
    zlJOURNAL_UNDONE,    // every target has its older bytes (a new one is gone again)
    zlJOURNAL_STUCK,     // neither: the journal stays, with the files it names, for the next try
};

namespace zlJournal
{

// Removes the file of that name (reached through the project's folder held, when in it); true when
// it is gone.
bool removeFile(const zlProjectFolder* held, const QString& name);
// Puts the entries' new bytes in place, or, when a step fails or a staged file is missing, their
// older bytes back. The states are those the targets hold now.
zlJournalOutcome settleEntries(const JournalFiles& files, const QVector<Entry>& entries,
                               QVector<TargetState> states, QString* failedTarget, QString* reason);
// Removes the staged and kept files of the entries.
void removeNamed(const JournalFiles& files, const QVector<Entry>& entries);
// Removes the sets set aside in the state folder whose every target the completed set wrote: a
// later save of those very files supersedes them. A set that names another file, or that cannot
// be read, stays; the files a removed set named go where no other journal names them.
void removeSupersededSets(const zlProjectFolder* held, const QString& state, const QString& folder,
                          const QVector<Entry>& written);

} // namespace zlJournal
