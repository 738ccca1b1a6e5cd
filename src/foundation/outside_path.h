// The files that are no file of a project: one the user chose (zlChosenPath: a dialog's export, a
// command file's output) or a place of the program's own (its state and temporary folders, its
// resources). They are acted on by their names. A writer takes a zlFileTarget: either such a path or
// a file of a project, never a bare name.
#pragma once

#include "foundation/chosen_path.h"
#include "foundation/project_folder.h"

#include <QString>

#include <memory>
#include <optional>

// A name outside any project, acted on by its name, that no user chose: the program's temporary,
// runtime and state folders, its resources, and what the foundation makes of a name it was handed.
// Outside src/foundation only the places tools/check names (rule outside-path) make one; a name the
// user chose is a zlChosenPath.
class zlOutsidePath
{
  public:
    explicit zlOutsidePath(const QString& path) : m_path(path) {}
    const QString& path() const { return m_path; }

  private:
    QString m_path;
};

// A name the program picks itself outside any project (the log, the action journal, a trace in the
// working folder), acted on by its name as the program's own file: no link at it is followed,
// nothing there is waited on, and only a regular file of the running user of one name is written
// (zlOpenOwnFile); whatever else stands there is refused.
class zlOwnPath
{
  public:
    explicit zlOwnPath(const QString& path) : m_path(path) {}
    const QString& path() const { return m_path; }

  private:
    QString m_path;
};

// What a reader takes: a file of a project, reached through its folder, or an outside path (a chosen
// one, one of the program's places, a name a project file gives outside its folder), reached by its
// name. An input is read where it lies and never written: no writer, remover or renamer takes one,
// so a name a project names outside its folder (zlNetScene::targetOf) does not compile as a file a
// writer writes. Every zlFileTarget is an input too.
class zlInputTarget
{
  public:
    zlInputTarget(const zlProjectFile& file)
        : m_path(file.path()), m_name(file.name()), m_folder(file.folder())
    {
    }
    zlInputTarget(const zlOutsidePath& path) : m_path(path.path()) {}
    // The file the user chose, by its name.
    zlInputTarget(const zlChosenPath& path) : m_path(path.path()) {}
    zlInputTarget(const zlOwnPath& path) : m_path(path.path()), m_own(true) {}
    // Whether the file is the program's own: no link at its name followed, only a regular file of
    // the running user of one name written.
    bool isOwn() const { return m_own; }
    // The absolute name of a project's file, or the outside path as given.
    const QString& path() const { return m_path; }
    // A project's file's name below its folder ("" for the folder itself); empty for an outside path.
    const QString& nameInFolder() const { return m_name; }
    // The project's folder the file is reached through; null for an outside path.
    const std::shared_ptr<zlProjectFolder>& folder() const { return m_folder; }

  protected:
    QString m_path;
    QString m_name;
    std::shared_ptr<zlProjectFolder> m_folder;
    bool m_own = false;
};

// What a writer, remover or renamer acts on (and a reader too): a file of a project, reached through
// its folder, or an outside path that may be written (a chosen one, or one of the program's places),
// reached by its name. An input (zlInputTarget) is none.
class zlFileTarget : public zlInputTarget
{
  public:
    zlFileTarget(const zlProjectFile& file) : zlInputTarget(file) {}
    zlFileTarget(const zlOutsidePath& path) : zlInputTarget(path) {}
    // The file the user chose, by its name.
    zlFileTarget(const zlChosenPath& path) : zlInputTarget(path) {}
    zlFileTarget(const zlOwnPath& path) : zlInputTarget(path) {}
    // The same file as a file of the program's own, written as zlOwnPath says: a table named after
    // one the user chose, beside it.
    static zlFileTarget own(zlFileTarget file)
    {
        file.m_own = true;
        return file;
    }
};

// The file at an absolute name for a reader or writer handed the project's folder it acts in, as
// zlNameInside answers: a file of that folder, reached through it, where the name is one of it
// (one that climbs out through a link too, which every act refuses); else an outside path, reached
// by its name (an input the user keeps beside or outside the project). Outside src/foundation only
// the save's copy names its files so (rule file-target-in); the scene's names are inputs
// (zlInputTargetIn) or files of its folder (zlFileInside).
inline zlFileTarget zlFileTargetIn(const zlProjectFolder& folder, const QString& name)
{
    QString relative;
    if (zlNameInside(folder, name, relative) && !relative.isEmpty())
        return folder.file(relative);
    return zlOutsidePath(name);
}
// The same as an input: a file of the folder where the name lies in it, else the outside file by
// its name, read where it lies and never written.
inline zlInputTarget zlInputTargetIn(const zlProjectFolder& folder, const QString& name)
{
    return zlFileTargetIn(folder, name);
}
// The file (or folder) of the folder at an absolute name, as zlNameInside answers, for a writer:
// the folder itself for its own name; none where the name lies outside it. The one answer a writer
// of a project's file asks before it writes.
inline std::optional<zlProjectFile> zlFileInside(const zlProjectFolder& folder, const QString& name)
{
    QString relative;
    if (zlNameInside(folder, name, relative))
        return folder.file(relative);
    return std::nullopt;
}
// The file at another absolute name, reached as like is: through like's folder where the name
// lies in it, else by its name (the files a deck includes, reached as the deck is); the program's
// own where like is. An input, as like is.
inline zlInputTarget zlFileTargetLike(const zlInputTarget& like, const QString& name)
{
    const zlFileTarget file =
        like.folder() ? zlFileTargetIn(*like.folder(), name) : zlFileTarget(zlOutsidePath(name));
    return like.isOwn() ? zlFileTarget::own(file) : file;
}

// The folder at an absolute name for a lister handed the project's folder it acts in: that folder
// itself, or a folder below it, reached through it, as zlNameInside answers; any other name is an
// outside folder (the program's state, a folder the user chose), reached by its name.
inline zlFileTarget zlFolderTargetIn(const zlProjectFolder& folder, const QString& name)
{
    QString relative;
    if (zlNameInside(folder, name, relative))
        return folder.file(relative);
    return zlOutsidePath(name);
}

// The file whose name is the file's with the suffix, in the same folder, reached the same way: a
// project's file is its folder's file of the name below it with the suffix, never a name rebuilt
// from its absolute one (a name that climbs out of the folder stays one that every act refuses).
zlFileTarget zlFileBeside(const zlFileTarget& file, const QString& suffix);
// The file of the name (one part) in the folder that holds the file, reached as the file is.
zlFileTarget zlFileNextTo(const zlFileTarget& file, const QString& leaf);

// The folder at the target, held from now on: a project's through its folder (no link followed),
// an outside one by its name; null with errno where no folder can be held.
std::shared_ptr<zlProjectFolder> zlHoldFolder(const zlFileTarget& folder);
// The entries of the folder at the target, as zlProjectFolder::entries lists them; false with errno
// where no folder can be held.
bool zlListFolder(const zlInputTarget& folder, QVector<zlFolderEntry>& found);

// The acts on a target: a project's file through its folder, on the name below it that the target
// carries (never matched again from an absolute name); an outside path by its name. None follows
// the target's last part, unless the flags of an open say so for an outside path. False or -1 with
// errno.
// ::open of the target (O_CLOEXEC added); a project's file's last part is never followed.
int zlOpenTarget(const zlFileTarget& file, int flags, mode_t mode = 0);
// The same for reading only: an input is opened O_RDONLY, whatever else the flags ask to make,
// cut or append dropped.
int zlOpenToRead(const zlInputTarget& file, int flags);
// The folder that holds the target's last part, opened; leaf gets that part. The caller closes it.
int zlOpenParentOf(const zlFileTarget& file, QByteArray& leaf);
// Moves what stands at the target aside within the folder that holds it, under
// "<name>.moved-aside[-n]"; chosen, when asked for, gets the absolute name it went to.
bool zlMoveAside(const zlFileTarget& file, QString* chosen = nullptr);
// lstat() of the target.
bool zlStatFile(const zlInputTarget& file, struct stat& status);
// unlink() and rmdir() of the target.
bool zlRemoveFile(const zlFileTarget& file);
bool zlRemoveEmptyFolder(const zlFileTarget& folder);
// rename() of one target to another reached through the same held folder, or of one outside path
// to another; EXDEV for any other pair.
bool zlRenameFile(const zlFileTarget& from, const zlFileTarget& to);
// link() of the existing file at the name (a cache shared from one project with its copy).
bool zlLinkFile(const zlFileTarget& existing, const zlFileTarget& name);
// zlProjectFolder::ensureOwnFolder for a folder directly in a project's folder (an outside one: in
// the folder that holds it, opened for it); note, when asked for, tells what was moved, and aside
// where it went (also when the folder could not be made after the move).
bool zlEnsureOwnFolder(const zlFileTarget& folder, QString* note = nullptr, QString* aside = nullptr);

// The acts by name on outside paths (never on a project's file, which its folder acts on): the
// program's state and temporary folders, the folders and files the user chose, the traces the
// program leaves in the working folder.
// Makes the folder with its parents; false when it is not there afterwards.
bool zlMakeOutsideFolder(const zlOutsidePath& folder);
bool zlMakeOutsideFolder(const zlChosenPath& folder);
// Removes the file (a link itself, never what it leads to); false when it is there afterwards.
bool zlRemoveOutsideFile(const zlOutsidePath& file);
