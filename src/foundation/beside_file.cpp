// A file named beside another, reached the way that file is.
#include "foundation/beside_file.h"

zlFileTarget zlBesideFile(const zlFileTarget& file, const QString& fileName)
{
    const QString& path = file.path();
    if (!file.folder())
        return zlOutsidePath(path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + fileName);
    // A project's file is named by the folder's path, "/" and its name below the folder.
    const QString name = path.mid(file.folder()->path().size() + 1);
    return file.folder()->file(name.left(name.lastIndexOf(QLatin1Char('/')) + 1) + fileName);
}
