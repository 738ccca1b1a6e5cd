// The checks a journal found at an open or a save must pass before it is obeyed: what each of its
// files holds, who wrote it, whose files it names. They read and stat, and change nothing.
#pragma once

#include "foundation/file_steps.h"
#include "foundation/save_journal_format.h"
#include "foundation/writer_files.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

// The project's own files besides the project file: whether a name inside the project's folder,
// as a journal names its targets, is one of the files that a save of the project writes (the only
// files a journal may replace), and the folders below the project's folder that a save writes its
// files in (where the project file keeps them in sub-folders: "gaps", "side/maps"), which the sweep
// of what a stopped save left covers as it covers the project's folder.
class zlOwnFiles
{
  public:
    using Test = std::function<bool(const QString& name)>;
    // None: the project file alone.
    zlOwnFiles() = default;
    zlOwnFiles(Test isOwn, QStringList folders) : m_isOwn(std::move(isOwn)), m_folders(std::move(folders)) {}
    bool operator()(const QString& name) const { return m_isOwn && m_isOwn(name); }
    explicit operator bool() const { return static_cast<bool>(m_isOwn); }
    // The folders, below the project's folder, each once.
    const QStringList& folders() const { return m_folders; }

  private:
    Test m_isOwn;
    QStringList m_folders;
};

namespace zlJournal
{

using zlJournalText::Entry;
using zlJournalText::Identity;

// A journal of any save fits in this; anything larger is none of ours.
constexpr qint64 kJournalLimit = 1 << 20;

// The identity of a file, read without following a link; false for anything but a regular file
// (a missing one is none()).
bool identify(const zlProjectFolder* held, const QString& name, Identity& id);
// The name of the file inside the folder (through real sub-folders only); empty when it is not
// inside.
QString nameWithin(const zlProjectFolder* held, const QString& folder, const QString& file);
// What is said of a journal found in a copy of its project's folder.
QString copiedHere();
// Whether this user may remove a file of that owner from the folder: the project's folder asked
// through the folder held, an outside one (the state folder) by its name.
bool mayRemove(const zlProjectFolder* held, const QString& folder, uid_t owner);

// What a target holds against the entry that names it.
enum TargetState { OLDER, NEWER, MIXED, FOREIGN };

// The journal's files by their places, with the checks that make a journal obeyed. In a folder
// copied or moved to another file system (copied), no file is the one the journal recorded: the
// bytes alone tell, and only files that came along in the folder are taken.
class JournalFiles
{
  public:
    JournalFiles() = default;
    // held: the project's folder, through which every name in it is reached (null: by name).
    JournalFiles(const zlProjectFolder* held, const QString& folder, const QString& state,
                 bool copied = false)
        : m_held(held), m_folder(folder), m_state(state), m_copied(copied)
    {
    }

    QString target(const Entry& e) const { return m_folder + '/' + e.target; }
    QString staged(const Entry& e) const { return place(e.stagedPlace) + '/' + e.staged; }
    QString kept(const Entry& e) const
    {
        return e.kept.isEmpty() ? QString() : place(e.keptPlace) + '/' + e.kept;
    }
    const zlProjectFolder* held() const { return m_held; }
    const QString& folder() const { return m_folder; }
    const QString& state() const { return m_state; }

    // What the target holds: its older bytes (or no file, for a new one), its new ones, a rewrite
    // in place of the one by the other stopped part-way, or something else. A link or anything
    // but a regular file is foreign: nothing is opened through it.
    TargetState stateOf(const Entry& e, QString& why) const;
    // Whether the staged file holds the new bytes whole (and is the very file a rename puts in place).
    bool stagedWhole(const Entry& e) const;
    // Whether the kept file holds the older bytes whole.
    bool keptWhole(const Entry& e) const;
    // The file a write in place expects under the target's name: the older file, checked on the
    // descriptor that is written, so that a name exchanged for a link meanwhile is never written.
    // In a copy, where no file is the one recorded, the file that the check found there.
    zlExpectedFile expectedTarget(const Entry& e) const;

  private:
    QString place(zlJournalText::Place p) const { return p == zlJournalText::IN_STATE ? m_state : m_folder; }
    bool statePrivate() const;

    const zlProjectFolder* m_held = nullptr;
    QString m_folder;
    QString m_state;
    bool m_copied = false;
    // The identity each target had when it was judged, by its name.
    mutable QHash<QString, Identity> m_seen;
};

// A journal as it was found: its name, how reading it went, its text and status, and whether this
// user may remove it from its folder.
struct FoundJournal {
    QString name;
    zlFoundFile read = zlFOUND_MISSING;
    QByteArray text;
    struct stat status = {};
    bool removable = false;
};

// The project a found journal is judged against.
struct JudgedProject {
    const zlProjectFolder* held = nullptr; // its folder, held by the open or the save
    QString file;                          // the project file, absolute, as the user named it
    QString folder;                        // its folder
    QString name;   // the project file's name in that folder (a link's file, when reached through one)
    QString state;  // this user's private state folder of the project; empty when there is none
    zlOwnFiles own; // the project's own files besides the project file
};

// What is to be done with a found journal.
enum Verdict {
    OBEY,      // settle its set: each target gets its new bytes, or all their older ones
    UNBEGUN,   // made, but never written whole by a save that had not begun to replace: removed
    SET_ASIDE, // not obeyed, for the reason given
    OTHERS,    // another user's save to finish, which this user may not: the project waits for him
};

// The answer of the checks, with what the acts that follow need.
struct Judgement {
    Verdict verdict = SET_ASIDE;
    QString why;                        // why a journal is set aside
    zlJournalText::ReadJournal journal; // the journal as read back
    bool single = false;                // the journal of a single file written in place
    bool copied = false;                // found in a folder other than the one it was written in
    bool stranger = false;              // no journal of this program at all stands at the name
    JournalFiles files;                 // its files, by their places
    QVector<TargetState> states;        // what each target holds, for a journal to obey
};

// Judges a found journal: obeyed when it is this project's, was written by a user who may write
// the project, names only the project's own files and every file it names holds exactly the older
// or the new bytes it records (in a copy, with the files of one road or the other whole); else why
// not. Changes nothing.
Judgement judgeJournal(const FoundJournal& found, const JudgedProject& project);

// The staged and kept files that the journals in a folder name there: a leftover they name may
// hold the only whole bytes of a file, and waits for its journal (or for the user).
// held: the project's folder (null: none held).
QSet<QString> namedByJournals(const zlProjectFolder* held, const QString& scanned, const QString& folder,
                              const QString& state);

} // namespace zlJournal
