// Replacing a file by new bytes: a temporary file beside it that takes its place, or new bytes
// written over the file's own where a new file could not keep it as it was.
#include "foundation/file_replacement.h"

#include "foundation/log.h"
#include "foundation/own_files.h"
#include "foundation/project_folder.h"
#include "foundation/save_journal.h"
#include "foundation/shown_text.h"
#include "foundation/write_failures.h"
#include "foundation/writer_files.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

// The file a target reaches through its links. A project's file: the folder's resolver answers,
// on the name below it that the target carries: a link is followed only while it leads to a name
// inside that folder (one the user made beside his project file), leadsOut is set for one that
// leaves it, and a link in a folder only the program writes is not followed at all (it is none of
// the program's files). An outside path: each link is resolved against the folder of the link, and
// a link to nothing yet is the name it points to (the file is made there). None, with errno set,
// for a loop of links or a name that cannot be reached.
std::optional<zlFileTarget> reachedFile(const zlFileTarget& file, bool& leadsOut, QString& leadsTo)
{
    leadsOut = false;
    if (const std::shared_ptr<zlProjectFolder>& folder = file.folder()) {
        if (zlInOwnFolderBelow(file.nameInFolder()))
            return file;
        const zlReach reach = folder->reach(file.nameInFolder());
        switch (reach.kind) {
        case zlREACH_WITHIN:
            return zlFileTarget(folder->file(reach.name));
        case zlREACH_OUT:
            // A name that climbs out of the folder by itself is refused as every act refuses it.
            leadsOut = reach.throughLink;
            leadsTo = reach.reached;
            errno = EXDEV;
            return std::nullopt;
        case zlREACH_LOOP:
            errno = ELOOP;
            return std::nullopt;
        case zlREACH_BLOCKED:
            errno = reach.error;
            return std::nullopt;
        }
    }
    QByteArray path = QFile::encodeName(file.path());
    for (int depth = 0; depth < 40; ++depth) {
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.constData(), text.data(), text.size());
        if (n < 0)
            return zlFileTarget(zlOutsidePath(QFile::decodeName(path)));
        if (static_cast<size_t>(n) >= text.size()) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        const QByteArray link(text.data(), static_cast<int>(n));
        path = link.startsWith('/') ? link : zlFolderOf(path) + link;
    }
    errno = ELOOP;
    return std::nullopt;
}

// The folder that holds the file, as a target reached as the file is.
zlFileTarget folderOf(const zlFileTarget& file)
{
    if (const std::shared_ptr<zlProjectFolder>& folder = file.folder()) {
        const QString& name = file.nameInFolder();
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        return folder->file(slash < 0 ? QString() : name.left(slash));
    }
    return zlOutsidePath(QFile::decodeName(zlFolderOf(QFile::encodeName(file.path())) + '.'));
}

// Whether this user may write the file, asked of its folder reached as the file is.
bool mayWrite(const zlFileTarget& file)
{
    QByteArray leaf;
    const int parent = zlOpenParentOf(file, leaf);
    if (parent < 0)
        return false;
    const bool may = ::faccessat(parent, leaf.constData(), W_OK, 0) == 0;
    const int error = errno;
    ::close(parent);
    errno = error;
    return may;
}

// Whether this user may put names into the folder, asked of the folder's own descriptor.
bool mayWriteFolder(const zlFileTarget& folder)
{
    const int fd = zlOpenTarget(folder, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool may = ::faccessat(fd, ".", W_OK, 0) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return may;
}

// Status of the file: a project's without following its last part (the name is resolved already),
// an outside path's with its links followed.
bool statusOf(const zlFileTarget& file, struct stat& status)
{
    if (file.folder())
        return zlStatFile(file, status);
    return ::stat(QFile::encodeName(file.path()).constData(), &status) == 0;
}

// Gives the new file the owner and group of the one it replaces; its permission bits follow when
// its bytes are complete (a change of owner would clear some of them). The owner only where the
// process may set it (another user's file of a shared group becomes the saver's, with the group
// and bits that let its users go on writing it); false when not even the group can be kept.
bool adoptAttributes(int fd, const struct stat& existing)
{
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        return false;
    return (made.st_uid == existing.st_uid && made.st_gid == existing.st_gid) ||
           ::fchown(fd, existing.st_uid, existing.st_gid) == 0 || made.st_gid == existing.st_gid ||
           ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) == 0;
}

// The permission bits of a file made new: all but those the process's mask takes away.
mode_t newFileBits()
{
    static const mode_t mask = []() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:"))
                    return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

// Whether a rename over the file would be refused: another user's file in a folder of another
// owner that has the sticky bit, which lets only a file's owner take its name away.
bool renameRefused(const zlFileTarget& target, const struct stat& existing)
{
    const uid_t self = ::geteuid();
    struct stat folder = {};
    return self != 0 && existing.st_uid != self && statusOf(folderOf(target), folder) &&
           (folder.st_mode & S_ISVTX) && folder.st_uid != self;
}

// Whether users other than the owner may put names into the file's folder: it is group- or
// other-writable, or shared with the sticky bit.
bool othersMayWriteFolder(const zlFileTarget& target)
{
    struct stat folder = {};
    return statusOf(folderOf(target), folder) && (folder.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX));
}

std::atomic<zlSetAttributeCall> g_setAttribute{nullptr};

// Reads a list or value of extended attributes through the call (the size asked for first, again
// while it grows in between); false, with errno set, when the call fails.
bool readAttributeBytes(const std::function<ssize_t(char*, size_t)>& call, QByteArray& bytes)
{
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return false;
        bytes.resize(static_cast<int>(size));
        if (size == 0)
            return true;
        const ssize_t n = call(bytes.data(), static_cast<size_t>(size));
        if (n >= 0) {
            bytes.resize(static_cast<int>(n));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// Gives the new file the extended attributes of the one it replaces (its access control list is
// one of them); an attribute the new file already holds with that value (a label its folder
// gives) needs no setting. False when one cannot be given. A file without any costs one call.
bool adoptExtendedAttributes(const zlFileTarget& older, int fd)
{
    // Read from the older file's own descriptor where it may be opened, so that no name is followed
    // between the checks and the reading; else by its name, without following a link.
    const int source = zlOpenTarget(older, O_RDONLY | O_NONBLOCK);
    const QByteArray existing = QFile::encodeName(older.path());
    const char* file = existing.constData();
    auto list = [source, file](char* names, size_t size) {
        return source >= 0 ? ::flistxattr(source, names, size) : ::llistxattr(file, names, size);
    };
    auto get = [source, file](const char* name, char* bytes, size_t size) {
        return source >= 0 ? ::fgetxattr(source, name, bytes, size) : ::lgetxattr(file, name, bytes, size);
    };
    struct Closer {
        int fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{source};
    QByteArray names;
    if (!readAttributeBytes(list, names))
        return errno == ENOTSUP; // a file system that keeps none
    const zlSetAttributeCall set = g_setAttribute;
    for (int at = 0; at < names.size(); at += static_cast<int>(std::strlen(names.constData() + at)) + 1) {
        const char* name = names.constData() + at;
        QByteArray value;
        if (!readAttributeBytes([&get, name](char* bytes, size_t size) { return get(name, bytes, size); },
                                value)) {
            if (errno == ENODATA) // removed since the list was read
                continue;
            return false;
        }
        const int given =
            set ? set(fd, name, value.constData(), static_cast<size_t>(value.size()))
                : ::fsetxattr(fd, name, value.constData(), static_cast<size_t>(value.size()), 0);
        if (given == 0)
            continue;
        QByteArray held;
        if (!readAttributeBytes(
                [fd, name](char* bytes, size_t size) { return ::fgetxattr(fd, name, bytes, size); }, held) ||
            held != value)
            return false;
    }
    return true;
}

} // namespace

void zlSetExtendedAttributeCall(zlSetAttributeCall call)
{
    g_setAttribute = call;
}

zlFileReplacement::~zlFileReplacement()
{
    discard();
}

bool zlFileReplacement::fail()
{
    m_reason = zlSystemReason();
    discard();
    return false;
}

bool zlFileReplacement::open(const zlFileTarget& file)
{
    discard();
    m_reason.clear();
    m_refusedStanding = false;
    m_inPlace = false;
    m_project = file.folder();
    m_own = file.isOwn();
    m_file.reset();
    const QString& fileName = file.path();
    struct stat existing = {};
    if (!resolve(file, existing))
        return false;
    // A device or pipe is never written: a pipe may wait for a reader for good, and a device such
    // as /dev/null takes every byte without keeping one.
    if (m_existed && !S_ISREG(existing.st_mode)) {
        m_reason = zlNotRegularFileWords(existing);
        m_refusedStanding = true;
        return false;
    }
    // A file the user may not write is not replaced behind his back.
    if (m_existed && !mayWrite(*m_file))
        return fail();
    // A file of several names stays one file: a new one would take this name alone. Not in a
    // folder others may write, where a second name may be another user's hard link to a file of
    // this user's elsewhere: written in place, that file would take the new bytes. There the name
    // gets a new file, and the other names keep the older bytes.
    const bool strangerLink = m_existed && existing.st_nlink > 1 && othersMayWriteFolder(*m_file);
    if (!m_existed || ((existing.st_nlink <= 1 || strangerLink) && !renameRefused(*m_file, existing))) {
        const RenameRoad road = openRenamed(fileName, existing, strangerLink);
        if (road != RENAME_IN_PLACE)
            return road == RENAME_OPEN;
    }
    if (m_own) {
        // The program's own file is made new or not at all: bytes written in place would go
        // wherever the name leads by then.
        m_reason = QStringLiteral("no new file can take its place in its folder");
        return false;
    }
    if (strangerLink) {
        m_reason = QStringLiteral("it has several names (hard links) in a folder other users may write, and "
                                  "no new file can take its place; written in place, its other names would "
                                  "change too");
        return false;
    }
    return openInPlace(fileName, existing);
}

bool zlFileReplacement::resolve(const zlFileTarget& file, struct stat& existing)
{
    const QString& fileName = file.path();
    if (fileName.isEmpty()) {
        m_reason = QStringLiteral("no file name given");
        return false;
    }
    if (m_own) {
        // The name itself, as it stands: nothing it may lead to is the program's file.
        m_file = file;
        m_target = QFile::encodeName(fileName);
        const bool exists = zlStatFile(file, existing);
        if (!exists && errno != ENOENT)
            return fail();
        if (exists) {
            m_reason = zlOwnFileRefusal(existing);
            m_refusedStanding = !m_reason.isEmpty();
            if (m_refusedStanding)
                return false;
        }
        m_existed = exists;
        m_mode = exists ? existing.st_mode & 07777 : newFileBits();
        return true;
    }
    bool leadsOut = false;
    QString leadsTo;
    m_file = reachedFile(file, leadsOut, leadsTo);
    if (leadsOut) {
        m_reason = QStringLiteral("it is a link that leads out of the project's folder, to %1; the program "
                                  "writes the files of a project only inside its folder")
                       .arg(zlQuotedName(leadsTo));
        return false;
    }
    if (!m_file && errno == EXDEV) {
        m_reason =
            QStringLiteral("its name climbs out of the project's folder; the program writes the files of a "
                           "project only inside its folder");
        return false;
    }
    if (!m_file)
        return fail();
    m_target = QFile::encodeName(m_file->path());
    const bool inside = m_file->folder() != nullptr;
    bool exists = statusOf(*m_file, existing);
    if (exists && inside && zlInOwnFolderBelow(m_file->nameInFolder()) &&
        (!S_ISREG(existing.st_mode) || existing.st_nlink > 1)) {
        // In a folder only the program writes, a link, pipe, device or folder at a file's name is
        // none of its files, and a file of several names may be another project's: the name goes
        // (never what it leads to) and the file is made new.
        const bool gone = S_ISDIR(existing.st_mode) ? zlRemoveEmptyFolder(*m_file) : zlRemoveFile(*m_file);
        if (!gone)
            return fail();
        exists = false;
    }
    m_existed = exists;
    m_mode = exists ? existing.st_mode & 07777 : newFileBits();
    if (exists && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    // Inside a project nothing but a regular file is written; the words say what stands there.
    if (exists && !S_ISREG(existing.st_mode) && inside) {
        m_reason = zlNotRegularFileWords(existing);
        m_refusedStanding = true;
        return false;
    }
    return true;
}

zlFileReplacement::RenameRoad zlFileReplacement::openRenamed(const QString& fileName,
                                                             const struct stat& existing, bool strangerLink)
{
    m_fd = createTemporary(*m_file);
    if (m_fd < 0 && (!m_existed || (errno != EACCES && errno != EPERM))) {
        fail();
        return RENAME_FAILED;
    }
    if (m_fd >= 0 &&
        (!m_existed || (adoptAttributes(m_fd, existing) && adoptExtendedAttributes(*m_file, m_fd)))) {
        zlNoteTemporaryOf(QFile::decodeName(m_temporary), fileName);
        if (strangerLink)
            zlProgramLog().writeLine(
                QStringLiteral("%1 has %2 names in a folder other users may write: it is replaced by a "
                               "new file, not written in place, and its other names keep the older bytes")
                    .arg(zlQuotedName(QFile::decodeName(m_target)), QString::number(existing.st_nlink)));
        return RENAME_OPEN;
    }
    discard();
    return RENAME_IN_PLACE;
}

bool zlFileReplacement::openInPlace(const QString& fileName, const struct stat& existing)
{
    // A writable file in a folder the user may not write, one whose group or extended attributes a
    // new file cannot take, one of several names, or one that only its owner may rename: written
    // in place, as its bytes are complete. They wait beside it where its folder can be written.
    m_inPlace = true;
    // A file of its own waits in this user's state folder, where the next start of the program
    // finds what a stopped write left; those of a project's save wait beside their files where
    // they can, for whoever may write the project to finish.
    const bool single = m_spare.isEmpty();
    m_besideTarget = !single && mayWriteFolder(folderOf(*m_file));
    if (m_besideTarget) {
        m_fd = createTemporary(*m_file);
        // Complete, they take the file's group and bits: whoever may write the file may put them
        // in place after a stopped run.
        if (m_fd >= 0)
            adoptAttributes(m_fd, existing);
    }
    // Else in this user's private state folder (that of the file's journal, when no set of files
    // names another); never in a folder that other users may write.
    if (m_fd < 0) {
        m_besideTarget = false;
        if (single)
            m_spare = zlJournalPlaceOf(m_project.get(), QFile::decodeName(m_target), true).stateFolder();
        const QString root = zlWriterStateFolder();
        for (const QString& spare : {root.isEmpty() ? root : m_spare, root})
            if (m_fd < 0 && !spare.isEmpty() &&
                // by name: the spare place in the program's state folder
                (::mkdir(QFile::encodeName(spare).constData(), 0700) == 0 || errno == EEXIST) &&
                zlPrivateFolder(spare))
                m_fd = createTemporary(zlOutsidePath(spare + QLatin1Char('/'))); // next to: in it
    }
    if (m_fd < 0) {
        if (zlWriterStateFolder().isEmpty()) {
            m_reason = QStringLiteral("its folder cannot be written, and ") + zlNoStateFolderReason();
            discard();
            return false;
        }
        return fail();
    }
    zlNoteTemporaryOf(QFile::decodeName(m_temporary), fileName);
    return true;
}

int zlFileReplacement::createTemporary(const zlFileTarget& nextTo)
{
    const int fd = zlCreateWriterFileNextTo(nextTo, m_temporaryFile);
    m_temporary = m_temporaryFile ? QFile::encodeName(m_temporaryFile->path()) : QByteArray();
    return fd;
}

QString zlFileReplacement::targetName() const
{
    return QFile::decodeName(m_target);
}

QString zlFileReplacement::temporaryName() const
{
    return QFile::decodeName(m_temporary);
}

bool zlFileReplacement::close(zlWriteDurability durability)
{
    const int fd = m_fd;
    m_fd = -1;
    // The complete replacement takes the bits of the file it replaces.
    if (!m_temporary.isEmpty() && (!m_inPlace || m_besideTarget) && ::fchmod(fd, m_mode) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return fail();
    }
    // Bytes waiting to be written in place are synced with the file they reach; only a device or
    // pipe, written directly, may refuse the sync.
    const bool synced =
        durability != zlWRITE_SYNCED || m_inPlace || zlSyncDescriptor(fd, m_temporary.isEmpty());
    const QString why = synced ? QString() : zlSystemReason();
    if (!zlCloseDescriptor(fd) && synced)
        return fail();
    if (!synced) {
        m_reason = why;
        discard();
        return false;
    }
    return true;
}

bool zlFileReplacement::install(zlWriteDurability durability)
{
    if (m_temporary.isEmpty())
        return true;
    if (m_inPlace)
        return installInPlace();
    if (!zlWriteStepAllowed("rename") || !zlRenameFile(*m_temporaryFile, *m_file))
        return fail();
    zlForgetTemporary(QFile::decodeName(m_temporary));
    zlHandOverWriterFile(m_temporary, m_target);
    m_temporary.clear();
    m_temporaryFile.reset();
    // The new name itself reaches the disk with its folder.
    if (durability == zlWRITE_SYNCED)
        zlSyncFolderHolding(*m_file);
    return true;
}

bool zlFileReplacement::installInPlace()
{
    // The older bytes are kept, and a journal of the one file is written, before the file's own
    // bytes are overwritten: whatever stops the rewrite, the file then has its older bytes or its
    // new ones, now or at the next start of the program.
    const QString target = QFile::decodeName(m_target);
    const QString temporary = QFile::decodeName(m_temporary);
    zlSaveJournal journal(target, m_project, true);
    zlCommitFailure failure;
    // The file is this writer's own, found and held by it: no project file stands at a name to compare.
    const bool done = journal.commit({{target, temporary, QString(), true, m_existed}},
                                     zlExpectedAtName::notAProjectSave(), &failure);
    // The journal named both files once it reached the install.
    if (failure.step == zlCOMMIT_INSTALL) {
        zlForgetTemporary(temporary);
        m_temporary.clear();
        m_temporaryFile.reset();
    }
    if (done)
        return true;
    m_reason = failure.reason;
    if (failure.step != zlCOMMIT_INSTALL) {
        discard();
        return false;
    }
    if (failure.outcome == zlJOURNAL_UNDONE) {
        m_reason += QStringLiteral("; the file keeps its older bytes, the new ones were not kept");
        return false;
    }
    m_reason +=
        QStringLiteral("; its new bytes wait in %1 and its older bytes in %2, until the next start of "
                       "the program puts one or the other in place")
            .arg(temporary, failure.entries.value(0).kept);
    return false;
}

void zlFileReplacement::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Its lock stays until the journal that names it lets the file go.
    zlForgetTemporary(QFile::decodeName(m_temporary));
    m_temporary.clear();
    m_temporaryFile.reset();
}

void zlFileReplacement::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty()) {
        zlRemoveFile(*m_temporaryFile);
        zlForgetTemporary(QFile::decodeName(m_temporary));
        zlReleaseWriterFile(m_temporary);
    }
    m_temporary.clear();
    m_temporaryFile.reset();
}
