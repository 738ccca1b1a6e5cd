// How a file is replaced by new bytes: a temporary file that takes its place whole, or, where a
// new file could not keep it as it was, new bytes written over the file's own.
#pragma once

#include "foundation/file_steps.h"
#include "foundation/outside_path.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// Where the new bytes of a file wait until all of them are there, and how they then take the
// file's place. The name is followed through its links, so that a link stays a link. A new or
// replaceable file gets a temporary file of a short name of its own beside it (made new, so two
// writers never share one), with the permissions, group and extended attributes (an access
// control list among them) of the file it replaces and its owner where the process may give it;
// it is renamed over the file, which thus stays whole until then. Where the replacement could not
// keep the file as it was (a folder the user may not write, a group or an extended attribute the
// process may not give, a file of several names in a folder only its owner may write, another
// user's file in a folder that lets only the owner rename it), the bytes wait beside the file, or in the
// spare folder when its folder cannot be written (never in a folder other users may write), and are then
// written over the file's own bytes, as the file is cut to their length. A file of several names in a folder
// others may write (one of them may be a stranger's hard link) is replaced, never written in place, or
// refused. The temporary file is private (0600, widened only by an access control list the older file has)
// until its bytes are complete: close() gives it the permissions of the file it replaces. A device or pipe is
// refused, never waited on nor written.
class zlFileReplacement
{
  public:
    zlFileReplacement() = default;
    // Removes a temporary file not yet installed.
    ~zlFileReplacement();
    zlFileReplacement(const zlFileReplacement&) = delete;
    zlFileReplacement& operator=(const zlFileReplacement&) = delete;

    // Where the bytes of a file written in place wait when its own folder cannot be written; set
    // before open(). The writer's state folder when none is set.
    void setSpareFolder(const QString& folder) { m_spare = folder; }
    // Makes the temporary file for the target, open for writing; false, with the reason, when none
    // can be made or the file may not be written (nothing is left behind then). A project's file is
    // reached through its folder on the name below it that it carries (its links followed only
    // while they stay inside the folder), never by its path; an outside path by its name. The
    // program's own file (zlFileTarget::isOwn): a link at its name is never followed and only a
    // regular file of the running user of one name is replaced (by a new file renamed over it,
    // never in place); whatever else stands there is refused with what it is.
    bool open(const zlFileTarget& file);
    // The file replaced, its links followed.
    QString targetName() const;
    // Whether a file is there to be replaced (else one is made).
    bool replacesFile() const { return m_existed; }
    // The descriptor to write to; -1 once closed or failed.
    int descriptor() const { return m_fd; }
    // The name of the temporary file.
    QString temporaryName() const;
    // Whether the bytes will be written over the file's own when installed.
    bool inPlace() const { return m_inPlace; }
    // Closes the descriptor, synced unless zlWRITE_UNSYNCED; false when the sync or close fails.
    bool close(zlWriteDurability durability);
    // Puts the closed temporary file in the file's place (with its folder synced, or the file
    // itself when written in place, unless zlWRITE_UNSYNCED). False when a step fails; the
    // temporary file is gone either way.
    bool install(zlWriteDurability durability);
    // Closes and removes the temporary file; the file stays as it was.
    void discard();
    // Forgets the temporary file without removing it: a journal that names it takes it over.
    void release();
    // Why the last step failed.
    const QString& reason() const { return m_reason; }
    // Whether open() refused the file for what stands at its name (a link, a pipe, a device, a
    // folder, another user's file ...; the reason says which), not for a failed step.
    bool refusedWhatStands() const { return m_refusedStanding; }

  private:
    // How the road of a new file renamed over the target came out: open, failed, or no new file
    // could keep the file as it was (nothing left behind), so that it is written in place.
    enum RenameRoad { RENAME_OPEN, RENAME_FAILED, RENAME_IN_PLACE };

    bool fail();
    // The roads of open(). Where the name leads (m_target, m_existed, m_mode), what stands there in
    // existing; false, with the reason, for what is never written (a folder, a link out of the
    // project, anything but a regular file inside it).
    bool resolve(const zlFileTarget& file, struct stat& existing);
    // A new file beside the target, with its attributes, to be renamed over it.
    RenameRoad openRenamed(const QString& fileName, const struct stat& existing, bool strangerLink);
    // Bytes that wait beside the target, or in a private state folder, to be written over its own.
    bool openInPlace(const QString& fileName, const struct stat& existing);
    bool installInPlace();
    // Makes the writer's temporary file next to the file, a target of the same folder; -1 with
    // errno when none is made.
    int createTemporary(const zlFileTarget& nextTo);

    std::shared_ptr<zlProjectFolder> m_project;
    // The file the target reaches (its links followed as open() says), and its absolute name.
    std::optional<zlFileTarget> m_file;
    QByteArray m_target;
    QByteArray m_temporary;
    // The temporary file as a target of the folder that holds the file (the spare place's outside
    // path for bytes written in place there): made, renamed, synced and removed through its acts.
    std::optional<zlFileTarget> m_temporaryFile;
    QString m_spare;
    QString m_reason;
    int m_fd = -1;
    mode_t m_mode = 0;
    bool m_inPlace = false;
    bool m_besideTarget = false; // bytes written in place wait beside the file, not in the spare folder
    bool m_existed = false;
    bool m_own = false;
    bool m_refusedStanding = false;
};

// The call that gives a replacement an extended attribute, with fsetxattr's arguments (no flags)
// and result; tests put one in its place that refuses, as some file systems do. Null gives the
// system's call back.
using zlSetAttributeCall = int (*)(int fd, const char* name, const void* value, size_t size);
void zlSetExtendedAttributeCall(zlSetAttributeCall call);
