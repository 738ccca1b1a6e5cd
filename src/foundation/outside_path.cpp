// The acts by name on the paths that are no file of a project: the one place a folder is made or a
// file removed by its name.
#include "foundation/outside_path.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <unistd.h>

std::shared_ptr<zlProjectFolder> zlHoldFolder(const zlFileTarget& folder)
{
    if (folder.folder())
        return folder.folder()->folderAt(folder.nameInFolder());
    return zlProjectFolder::open(folder.path());
}

bool zlListFolder(const zlFileTarget& folder, QVector<zlFolderEntry>& found)
{
    found.clear();
    const std::shared_ptr<zlProjectFolder> held = zlHoldFolder(folder);
    return held && held->entries(QString(), found);
}

bool zlStatFile(const zlFileTarget& file, struct stat& status)
{
    return zlStatInFolder(file.folder().get(), file.path(), status);
}

bool zlRemoveFile(const zlFileTarget& file)
{
    return zlUnlinkInFolder(file.folder().get(), file.path());
}

bool zlRemoveEmptyFolder(const zlFileTarget& folder)
{
    return zlRemoveFolderIn(folder.folder().get(), folder.path());
}

bool zlRenameFile(const zlFileTarget& from, const zlFileTarget& to)
{
    if (from.folder() != to.folder()) {
        errno = EXDEV;
        return false;
    }
    return zlRenameInFolder(from.folder().get(), from.path(), to.path());
}

bool zlLinkFile(const zlFileTarget& existing, const zlFileTarget& name)
{
    return zlLinkInFolder(existing.folder().get(), existing.path(), name.folder().get(), name.path());
}

bool zlEnsureOwnFolder(const zlFileTarget& folder, QString* note, QString* aside)
{
    return zlEnsureOwnFolderIn(folder.folder().get(), folder.path(), note, aside);
}

bool zlMakeOutsideFolder(const zlOutsidePath& folder)
{
    // by name: an outside path, the user's or the program's state
    return !folder.path().isEmpty() && QDir().mkpath(folder.path());
}

bool zlRemoveOutsideFile(const zlOutsidePath& file)
{
    const QByteArray name = QFile::encodeName(file.path());
    // by name: an outside path, the user's or the program's state
    return !name.isEmpty() && (::unlink(name.constData()) == 0 || errno == ENOENT);
}
