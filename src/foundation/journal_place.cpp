// Where a project's journal goes, and the naming and making of this user's state folder of the
// project.
#include "foundation/journal_place.h"

#include "foundation/project_file_link.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// Whether the program's state folder is there, this user's and private, or could be made: the
// nearest folder on its way that is there may be written by this user.
bool stateFolderCanBeHad()
{
    const QString root = zlWriterStateFolder(false);
    if (QFileInfo::exists(root) || QFileInfo(root).isSymLink())
        return zlPrivateFolder(root);
    QString above = QFileInfo(root).absolutePath();
    while (!QFileInfo::exists(above) && !QFileInfo(above).isSymLink() && above != QStringLiteral("/"))
        above = QFileInfo(above).absolutePath();
    return QFileInfo(above).isDir() && ::access(encoded(above).constData(), W_OK | X_OK) == 0;
}

} // namespace

bool zlFolderIdentity(const zlProjectFolder* held, const QString& folder, qint64& device, qint64& inode)
{
    struct stat status = {};
    // The project's folder answers for its own descriptor: the folder the acts reach.
    const bool found = zlReachedThroughFolder(held, folder)
                           ? zlStatInFolder(held, folder, status)
                           : ::stat(encoded(folder).constData(), &status) == 0;
    if (!found || !S_ISDIR(status.st_mode))
        return false;
    device = static_cast<qint64>(status.st_dev);
    inode = static_cast<qint64>(status.st_ino);
    return true;
}

QString zlJournalBesideName(const QString& projectName)
{
    return QStringLiteral(".") +
           (encoded(projectName).size() + 11 <= NAME_MAX && !projectName.contains(QLatin1Char('/'))
                ? projectName
                : QString::fromLatin1(QCryptographicHash::hash(encoded(projectName), QCryptographicHash::Sha1)
                                          .toHex()
                                          .left(20))) +
           QStringLiteral(".zljournal");
}

QString zlNoStateFolderReason()
{
    return QStringLiteral("the program's own folder %1 cannot be made private to this user (it lies in the "
                          "folder that XDG_DATA_HOME names, else under HOME: set one of them to a folder "
                          "of this user's own)")
        .arg(QDir::cleanPath(zlWriterStateFolder(false)));
}

QString zlJournalPlace::stateFolder(bool make) const
{
    qint64 device = 0;
    qint64 inode = 0;
    const QString root = zlWriterStateFolder(make);
    if (root.isEmpty())
        return QString();
    if (folderDevice >= 0) {
        device = folderDevice;
        inode = folderInode;
    } else if (!zlFolderIdentity(nullptr, folder, device, inode)) {
        return QString();
    }
    const QByteArray key =
        QByteArray::number(device) + ':' + QByteArray::number(inode) + '/' + encoded(project);
    const QString named =
        root + '/' + QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20);
    if (make && !QFileInfo::exists(named)) {
        // by name: the program's state folder
        if (::mkdir(encoded(named).constData(), 0700) != 0 && errno != EEXIST)
            return QString();
    }
    return !make || zlPrivateFolder(named) ? named : QString();
}

zlJournalPlace zlJournalPlaceOf(const zlProjectFolder* held, const QString& projectFile, bool inStateFolder)
{
    zlJournalPlace place;
    const QFileInfo project(projectFile);
    place.project = project.fileName();
    place.folder = QDir::cleanPath(project.absolutePath());
    place.single = inStateFolder;
    if (held && held->path() == place.folder) {
        place.folderDevice = static_cast<qint64>(held->device());
        place.folderInode = static_cast<qint64>(held->inode());
    }
    // A project file reached through a link inside its folder is saved as the file the link names.
    QString within;
    if (!inStateFolder && zlProjectFileWithin(held, projectFile, within))
        place.project = within;
    // Whether the journal may go beside the project: asked of the folder held, where it is at hand.
    const bool writable = held && held->path() == place.folder
                              ? ::faccessat(held->descriptor(), ".", W_OK | X_OK, 0) == 0
                              : ::access(encoded(place.folder).constData(), W_OK | X_OK) == 0;
    if (!inStateFolder && writable) {
        place.fileName = place.folder + '/' + zlJournalBesideName(place.project);
        return place;
    }
    // The state folder itself is made when the journal is claimed.
    const QString state = stateFolderCanBeHad() ? place.stateFolder() : QString();
    if (!state.isEmpty())
        place.fileName = state + QStringLiteral("/journal");
    else if (!QFileInfo(place.folder).isDir())
        place.whyNowhere = QStringLiteral("the folder does not exist");
    else
        place.whyNowhere = QStringLiteral("its folder %1 cannot be written, and ").arg(place.folder) +
                           zlNoStateFolderReason();
    return place;
}
