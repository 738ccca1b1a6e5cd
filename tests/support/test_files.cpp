// Small file helpers for tests.
#include "test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray zlReadFileBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Replaces the whole content. The folder must already exist, since QFile creates none; a failed
// open returns silently.
void zlWriteFileBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QMap<QString, QByteArray> zlTreeOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // System also lists broken links and pipes; without FollowSymlinks, a linked folder is listed
    // but not entered.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link test comes first because isDir() follows links and would record a linked folder
        // as "folder". Under "/a", the file "/a/b/c" gets the key "b/c".
        files.insert(QDir(folder).relativeFilePath(path), info.isSymLink()
                                                              ? "link " + info.symLinkTarget().toUtf8()
                                                          : info.isDir() ? QByteArray("folder")
                                                                         : zlReadFileBytes(path));
    }
    return files;
}

// Keeps the order and any duplicates of the names.
std::vector<zlInputTarget> zlOutsidePaths(const QStringList& names)
{
    std::vector<zlInputTarget> files;
    for (const QString& name : names)
        files.push_back(zlOutsidePath(name));
    return files;
}
