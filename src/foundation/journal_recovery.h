// What an open or a save of a project, and the start of the program, do with the journals that a
// stopped save left: completed or undone when they fit the files exactly, else set aside.
#pragma once

#include "foundation/journal_checks.h"

#include <QString>

struct zlJournalPlace;
class zlProjectFolder;

// Completes (or undoes, when a step cannot be done) a save of the project that was stopped, if its
// journal is this project's, was written by a user who may write the project, names only the
// project's own files (ownFiles; the project file alone when not given) and every file it names
// holds exactly the older or the new bytes it records. A journal copied or moved here with its
// project is obeyed when the bytes fit and its staged and kept files came along whole. A journal
// that fails that is set aside untouched, under a name that says so, or, where this user may not
// set it aside, left where it lies and told of once. Then removes the writer's files that nobody
// holds any more from the project's folder, the folders of it that only the program writes and
// its state folder, except those a journal still names. What the user is to be told comes back
// in notice, and the title of its box in title: zlInterruptedSaveTitle(), or zlNotAJournalTitle()
// when the notice tells only of a file at a journal's name that is no journal. False, with the
// reason, when the project must not be opened or saved now: a save of it is under way, or another
// member's interrupted save waits that only he may finish. held: the project's folder as the open
// or the save holds it; null (or another folder) has the project's folder opened for the recovery.
// waitGivenUp, when given, is set when the refusal came of a wait for another holder of a journal
// that was given up; the reason then says whom it waited for and how the wait ended, and the
// caller what became of its work.
bool zlRecoverInterruptedSave(const zlProjectFolder* held, const QString& projectFile,
                              QString* reason = nullptr, QString* notice = nullptr,
                              const zlOwnFiles& ownFiles = zlOwnFiles(), QString* title = nullptr,
                              bool* waitGivenUp = nullptr);
// The same, for a save that has its journal's place already (its project's folder held by the
// caller, and handed): the journals found are those at that place's names.
bool zlRecoverInterruptedSave(const zlProjectFolder* held, const zlJournalPlace& place,
                              const QString& projectFile, QString* reason, QString* notice,
                              const zlOwnFiles& ownFiles, QString* title = nullptr,
                              bool* waitGivenUp = nullptr);
// The titles of the box that shows what a recovery found.
QString zlInterruptedSaveTitle();
QString zlNotAJournalTitle();
// At the start of the program: finishes the writes in place of single files that a run of this
// user left in its state folder (each as zlRecoverInterruptedSave does for its file), and removes
// the writer's files that nobody holds from that folder; the system's temporary folder, which every
// user writes, is never listed. What the user is to be told comes back.
QString zlRecoverInterruptedWrites();
