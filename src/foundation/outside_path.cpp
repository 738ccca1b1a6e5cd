// The acts on a target: a project's file through its folder, on the name below it that it carries;
// an outside path by its name, the one place a folder is made or a file removed by its name.
#include "foundation/outside_path.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>

#include <unistd.h>

namespace
{
// The path an outside target is acted on by (a project's folder itself: its path as opened).
QString namedPath(const zlInputTarget& file);

// Whether the target is a file below its project's folder (not the folder itself, which is acted on
// within the folder that holds it, by its name).
bool belowFolder(const zlFileTarget& file)
{
    return file.folder() && !file.nameInFolder().isEmpty();
}

// The target of the same kind as the file (a file of its folder, an outside path, the program's
// own where the file is) at the name below its folder, or at the outside name. Nothing is named
// beside an outside path that names nothing (a dialog cancelled, a name refused): a name made of it
// would be one in the working folder.
zlFileTarget alike(const zlFileTarget& file, const QString& below, const QString& outside)
{
    const zlFileTarget made = belowFolder(file)
                                  ? zlFileTarget(file.folder()->file(below))
                                  : zlFileTarget(zlOutsidePath(file.path().isEmpty() ? QString() : outside));
    return file.isOwn() ? zlFileTarget::own(made) : made;
}
} // namespace

zlFileTarget zlFileBeside(const zlFileTarget& file, const QString& suffix)
{
    return alike(file, file.nameInFolder() + suffix, namedPath(file) + suffix);
}

zlFileTarget zlFileNextTo(const zlFileTarget& file, const QString& leaf)
{
    const QString& below = file.nameInFolder();
    const QString path = namedPath(file);
    return alike(file, below.left(below.lastIndexOf(QLatin1Char('/')) + 1) + leaf,
                 path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + leaf);
}

std::shared_ptr<zlProjectFolder> zlHoldFolder(const zlFileTarget& folder)
{
    if (folder.folder())
        return folder.folder()->folderAt(folder.nameInFolder());
    return zlProjectFolder::open(folder.path());
}

bool zlListFolder(const zlInputTarget& folder, QVector<zlFolderEntry>& found)
{
    found.clear();
    const std::shared_ptr<zlProjectFolder> held = folder.folder()
                                                      ? folder.folder()->folderAt(folder.nameInFolder())
                                                      : zlProjectFolder::open(folder.path());
    return held && held->entries(QString(), found);
}

namespace
{
// The project's folder a target is acted on through, with the name below it that it carries ("" is
// the folder itself); null for an outside path.
const zlProjectFolder* through(const zlInputTarget& file, const char* act)
{
    const zlProjectFolder* folder = file.folder().get();
    if (folder)
        zlFolderActing(act, file.path());
    return folder;
}

// The same where the act takes a name within the folder that holds it: null for a project's folder
// itself too, which is acted on within the folder that holds it, opened for the act.
const zlProjectFolder* throughBelow(const zlFileTarget& file, const char* act)
{
    return file.nameInFolder().isEmpty() ? nullptr : through(file, act);
}

// The path an outside target is acted on by (a project's folder itself: its path as opened).
QString namedPath(const zlInputTarget& file)
{
    return file.folder() ? file.folder()->path() : file.path();
}

} // namespace

int zlOpenTarget(const zlFileTarget& file, int flags, mode_t mode)
{
    if (const zlProjectFolder* folder = through(file, (flags & O_ACCMODE) == O_RDONLY ? "open" : "write"))
        return folder->openFile(file.nameInFolder(), flags | O_CLOEXEC, mode);
    return zlOpenInFolder(nullptr, namedPath(file), flags, mode);
}

int zlOpenToRead(const zlInputTarget& file, int flags)
{
    // What would write, make or cut is dropped: an input is opened for reading only.
    const int writes = flags & (O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND);
    flags = (flags ^ writes) | O_RDONLY | O_CLOEXEC;
    if (const zlProjectFolder* folder = through(file, "open"))
        return folder->openFile(file.nameInFolder(), flags);
    return zlOpenInFolder(nullptr, namedPath(file), flags, 0);
}

int zlOpenParentOf(const zlFileTarget& file, QByteArray& leaf)
{
    const zlProjectFolder* folder = file.folder().get();
    if (folder && !file.nameInFolder().isEmpty())
        return folder->openParent(file.nameInFolder(), leaf);
    return zlOpenParentFolder(nullptr, namedPath(file), leaf);
}

bool zlStatFile(const zlInputTarget& file, struct stat& status)
{
    if (const zlProjectFolder* folder = through(file, "stat"))
        return folder->status(file.nameInFolder(), status);
    return zlStatInFolder(nullptr, namedPath(file), status);
}

bool zlRemoveFile(const zlFileTarget& file)
{
    if (const zlProjectFolder* folder = through(file, "unlink"))
        return folder->remove(file.nameInFolder());
    return zlUnlinkInFolder(nullptr, namedPath(file));
}

bool zlRemoveEmptyFolder(const zlFileTarget& folder)
{
    if (const zlProjectFolder* held = through(folder, "rmdir"))
        return held->removeFolder(folder.nameInFolder());
    return zlRemoveFolderIn(nullptr, namedPath(folder));
}

bool zlRenameFile(const zlFileTarget& from, const zlFileTarget& to)
{
    if (from.folder() != to.folder()) {
        errno = EXDEV;
        return false;
    }
    const zlProjectFolder* folder = throughBelow(from, "rename");
    if (folder && !to.nameInFolder().isEmpty())
        return folder->rename(from.nameInFolder(), to.nameInFolder());
    if (from.folder()) {
        // A project's folder itself is renamed by no act of the project's.
        errno = EXDEV;
        return false;
    }
    return zlRenameInFolder(nullptr, from.path(), to.path());
}

bool zlLinkFile(const zlFileTarget& existing, const zlFileTarget& name)
{
    zlFolderActing("link", existing.path());
    return zlAtTwoParents([&](QByteArray& leaf) { return zlOpenParentOf(existing, leaf); },
                          [&](QByteArray& leaf) { return zlOpenParentOf(name, leaf); },
                          [](int existingParent, const char* existingLeaf, int parent, const char* leaf) {
                              return ::linkat(existingParent, existingLeaf, parent, leaf, 0);
                          });
}

bool zlMoveAside(const zlFileTarget& file, QString* chosen)
{
    const zlProjectFolder* folder = throughBelow(file, "rename");
    if (!folder)
        return zlMoveAsideInFolder(nullptr, namedPath(file), chosen);
    return zlMoveAsideBelow(*folder, file.nameInFolder(), chosen);
}

bool zlEnsureOwnFolder(const zlFileTarget& folder, QString* note, QString* aside)
{
    const zlProjectFolder* held = folder.folder().get();
    if (!held || folder.nameInFolder().isEmpty())
        return zlEnsureOwnFolderIn(nullptr, namedPath(folder), note, aside);
    return zlEnsureOwnFolderBelow(*held, folder.nameInFolder(), folder.path(), note, aside);
}

bool zlMakeOutsideFolder(const zlOutsidePath& folder)
{
    // by name: an outside path, the user's or the program's state
    return !folder.path().isEmpty() && QDir().mkpath(folder.path());
}

bool zlMakeOutsideFolder(const zlChosenPath& folder)
{
    return zlMakeOutsideFolder(zlOutsidePath(folder.path()));
}

bool zlRemoveOutsideFile(const zlOutsidePath& file)
{
    const QByteArray name = QFile::encodeName(file.path());
    // by name: an outside path, the user's or the program's state
    return !name.isEmpty() && (::unlink(name.constData()) == 0 || errno == ENOENT);
}
