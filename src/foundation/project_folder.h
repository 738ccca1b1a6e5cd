// A project's folder held open: every file of the project is reached relative to the folder's
// descriptor, through real sub-folders only, so that no link, nor a name exchanged for one meanwhile,
// leads a read, a write, a rename or a removal out of the folder.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <sys/types.h>

// The folder is opened once, from the path the user chose (links in that path are his choice), and
// while any holder of it lives, the calls below reach every name under that path through it: each
// sub-folder opened O_DIRECTORY|O_NOFOLLOW from the one above, the last name acted on with the
// *at() calls, never followed. Names outside every held folder are reached by name, as given.
// Holders of one folder share its descriptor.
class zlProjectFolder
{
  public:
    // An empty path holds nothing.
    explicit zlProjectFolder(const QString& folder);
    ~zlProjectFolder();
    zlProjectFolder(const zlProjectFolder&) = delete;
    zlProjectFolder& operator=(const zlProjectFolder&) = delete;

    // Whether the folder could be opened (errno of the failure otherwise).
    bool isOpen() const;
    // The folder's absolute, cleaned path: the prefix of the names it reaches.
    QString path() const;
    // The folder's descriptor; -1 when not open.
    int descriptor() const;

    struct Held;

  private:
    std::shared_ptr<Held> m_held;
};

// Holds the folder of the project the program works on (the host's project folder) until another
// is named: the caches and results written under it are reached through it.
void zlHoldProjectFolder(const QString& folder);

// The absolute, cleaned form of a name that the held folders are matched against.
QString zlCleanPath(const QString& name);
// Whether the name lies inside a held project folder (the folder itself is not inside).
bool zlInsideProjectFolder(const QString& name);
// Whether the name is a held project folder or lies inside one: reached through its descriptor.
bool zlReachedThroughFolder(const QString& name);
// The held folder the name lies in, and the name's path below it; false outside every one.
bool zlProjectFolderOf(const QString& name, QString& folder, QString& relative);

// Opens the folder that holds the name's last part, reached through the held project folder when
// the name lies inside one (no link followed on the way), else by name; leaf gets the last part.
// The caller closes the descriptor. -1 with errno on failure (ELOOP or ENOTDIR for a link or a file
// on the way).
int zlOpenParentFolder(const QString& name, QByteArray& leaf);
// ::open of the name, reached as above; inside a held folder the last part is never followed
// either (O_NOFOLLOW is added), outside it is, unless the flags say otherwise.
int zlOpenInFolder(const QString& name, int flags, mode_t mode = 0);
// Status of the name without following its last part (lstat), reached as above.
bool zlStatInFolder(const QString& name, struct stat& status);
// rename(), unlink(), rmdir(), mkdir() and link() (never following a link) of names reached as
// above; false with errno.
bool zlRenameInFolder(const QString& from, const QString& to);
bool zlUnlinkInFolder(const QString& name);
bool zlRemoveFolderIn(const QString& name);
bool zlMakeFolderIn(const QString& name, mode_t mode);
bool zlLinkInFolder(const QString& existing, const QString& name);
// The text of a link at the name (readlinkat); empty with errno when it is none.
QByteArray zlReadLinkInFolder(const QString& name);

// A folder that only the program writes (a cache or result folder of the project): something
// other than a real folder at its name (a link, a file, a pipe) is moved aside within its parent,
// under the name "<name>.moved-aside[-n]", and a real folder made. note, when asked for, tells
// what was moved. False with errno when no real folder can be had.
bool zlEnsureOwnFolder(const QString& folder, QString* note = nullptr);
// Whether the name lies in one of the project's folders that only the program writes ("calc_tmp"
// and "calc_gap" directly under a held project folder): a link or anything but a regular file
// found there is no file of the program's, and is removed, never written through.
bool zlInOwnFolder(const QString& name);
// The names of those folders.
bool zlIsOwnFolderName(const QString& name);

// The lock call of the writer's files and journals, with flock's arguments and result. Tests put
// one in its place that behaves as flock does where it is carried by byte-range locks (a network
// file system: an exclusive lock needs a descriptor open for writing). Null gives flock back.
using zlLockCall = int (*)(int fd, int operation);
void zlSetLockCall(zlLockCall call);
// flock through the call set above, retried when interrupted.
int zlLockFile(int fd, int operation);

// A seam for tests that change the folder between a check and the act it allows (a name exchanged
// for a link, as another user sharing the folder could): while set, the hook is called at the start
// of every call above that acts on a name ("open" for reading, "write" for an open for writing,
// "rename", "unlink", "rmdir", "mkdir", "link", "stat", "readlink"), with the name. Null removes it.
using zlFolderActHook = void (*)(const char* act, const QString& name);
void zlSetFolderActHook(zlFolderActHook hook);
