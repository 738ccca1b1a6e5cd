// The acts by name on the paths that are no file of a project: the one place a folder is made or a
// file removed by its name.
#include "foundation/outside_path.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <unistd.h>

bool zlMakeOutsideFolder(const zlOutsidePath& folder)
{
    return !folder.path().isEmpty() && QDir().mkpath(folder.path());
}

bool zlRemoveOutsideFile(const zlOutsidePath& file)
{
    const QByteArray name = QFile::encodeName(file.path());
    return !name.isEmpty() && (::unlink(name.constData()) == 0 || errno == ENOENT);
}
