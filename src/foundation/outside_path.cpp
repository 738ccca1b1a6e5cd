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

bool zlMakeOutsideFolder(const zlOutsidePath& folder)
{
    return !folder.path().isEmpty() && QDir().mkpath(folder.path());
}

bool zlRemoveOutsideFile(const zlOutsidePath& file)
{
    const QByteArray name = QFile::encodeName(file.path());
    return !name.isEmpty() && (::unlink(name.constData()) == 0 || errno == ENOENT);
}
