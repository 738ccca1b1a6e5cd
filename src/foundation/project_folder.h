// A project's folder held open: every file of the project is reached relative to the folder's
// descriptor, through real sub-folders only, so that no link, nor a name exchanged for one meanwhile,
// leads a read, a write, a rename or a removal out of the folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>

#include <sys/stat.h>
#include <sys/types.h>

// Where a name inside a folder leads, its links followed part by part.
enum zlReachKind {
    zlREACH_WITHIN,  // to a file of the folder (there or not yet), through real sub-folders only
    zlREACH_OUT,     // out of the folder
    zlREACH_LOOP,    // through more links than the system follows in one name
    zlREACH_BLOCKED, // through something that is no folder, or a folder that cannot be read
};

struct zlReach {
    zlReachKind kind = zlREACH_WITHIN;
    QString name;    // zlREACH_WITHIN: the file's name below the folder ("versions/example.zlt")
    QString reached; // zlREACH_OUT: where the link leads, as its text says (the real file where it exists)
    int error = 0;   // zlREACH_BLOCKED: errno of the step that failed
    // zlREACH_OUT: whether a link led there; without one the name itself climbs out of the folder
    // ("../x"), which no act through the folder takes.
    bool throughLink = false;
};

// How a try at a held folder's lock came out.
enum zlFolderLockTry {
    zlFOLDER_LOCKED,    // held: let it go with unlock()
    zlFOLDER_BUSY,      // another process holds it in the way
    zlFOLDER_UNCARRIED, // the file system carries no such lock here: nothing is held
};

// A folder opened once, from the path chosen (links in that path are the chooser's choice), and
// acted on by names relative to it from then on: each sub-folder opened O_DIRECTORY|O_NOFOLLOW from
// the one above, the last part acted on with the *at() calls, never followed. The open project holds
// its folder for its life, a Save As the folder of its copy for that save; both hand it down.
class zlProjectFile;

// An entry of a folder as it stands there (a link is the link, never what it leads to).
struct zlFolderEntry {
    QString name;
    mode_t mode = 0;
    uid_t owner = 0;
};

class zlProjectFolder : public std::enable_shared_from_this<zlProjectFolder>
{
  public:
    // Opens the folder; null, with errno, when it is none.
    static std::shared_ptr<zlProjectFolder> open(const QString& folder);
    ~zlProjectFolder();
    zlProjectFolder(const zlProjectFolder&) = delete;
    zlProjectFolder& operator=(const zlProjectFolder&) = delete;

    // The folder's absolute, cleaned path as it was opened.
    const QString& path() const { return m_path; }
    // The file at the name below the folder ("gaps_TEST/x.txt"), reached through the folder.
    zlProjectFile file(const QString& relative) const;
    int descriptor() const { return m_fd; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    // Whether the path (its links followed) still names this folder: false once the folder was
    // moved, or another folder or a link put at its name.
    bool stillAtPath() const;
    // The name's path below the folder ("a/b"), taken from its cleaned absolute form, for words;
    // false when it lies outside (the folder itself is not inside). An act takes the name below the
    // folder from zlNameBelow, which takes ".." as the system does.
    bool relativeOf(const QString& name, QString& relative) const;

    // The name below the folder with its ".." parts taken as the system takes them, each after the
    // real folder the parts before it reach (their links followed as reach follows them); false,
    // with the errno of an act on it, when the name climbs out of the folder (EXDEV), loops or
    // cannot be reached.
    bool resolvedName(const QString& relative, QString& resolved, int& error) const;

    // The real folder at the name below this one ("" is this folder itself), reached through this
    // one and held on its own from then on; null with errno where there is no real folder (a link
    // at the name is not followed).
    std::shared_ptr<zlProjectFolder> folderAt(const QString& relative) const;
    // The entries of the real folder at the name, "." and ".." left out, each looked at as it
    // stands, in the order of their names (case ignored first); false with errno when there is no
    // real folder there.
    bool entries(const QString& relative, QVector<zlFolderEntry>& found) const;

    // The acts, on names relative to the folder; -1 or false with errno.
    // Opens the folder that holds the last part of the name, leaf getting that part; the caller
    // closes it. The folder itself for a name without a folder part.
    int openParent(const QString& relative, QByteArray& leaf) const;
    // ::open of the name, its last part never followed (O_NOFOLLOW is added); "" is the folder.
    int openFile(const QString& relative, int flags, mode_t mode = 0) const;
    // lstat of the name ("" is the folder).
    bool status(const QString& relative, struct stat& status) const;
    // The text of the link at the name; empty with errno when it is none.
    QByteArray readLink(const QString& relative) const;
    bool rename(const QString& from, const QString& to) const;
    bool remove(const QString& relative) const;
    bool removeFolder(const QString& relative) const;
    bool makeFolder(const QString& relative, mode_t mode) const;
    bool link(const QString& existing, const QString& name) const;
    // Moves what stands at the name aside, within its folder, under "<name>.moved-aside[-n]",
    // never over anything; chosen gets the name below the folder it went to.
    bool moveAside(const QString& relative, QString& chosen) const;
    // A folder that only the program writes: something other than a real folder at its name (a link,
    // a file, a pipe) is moved aside and a real folder made. aside gets where what stood there went
    // (empty when nothing was moved), also when no folder could be made after the move. False with
    // errno when no real folder can be had.
    bool ensureOwnFolder(const QString& relative, QString& aside) const;
    // A folder of the program's own at any depth ("gaps_TEST/Forces_histograms"): each part made a
    // real folder in turn, through the one above, as ensureOwnFolder makes one; notes gets the line
    // zlMovedAsideNote says for each thing moved aside. False with errno when no real folder can be
    // had.
    bool ownFolder(const QString& relative, QStringList* notes = nullptr) const;
    // Removes, directly in the real folder at the name (never through a link), the regular files
    // and links whose names drop accepts; a link is removed itself, what it leads to is never
    // touched, and nothing else is. False with errno when the folder cannot be opened as a real
    // folder, or an entry could not be removed.
    bool clearFiles(const QString& relative, const std::function<bool(const QString&)>& drop) const;
    // Which file of the folder the name reaches, its links followed part by part against the
    // folder of each link (a link to a real sub-folder inside stays inside): ".." goes up a part,
    // never above this folder, and every part that something follows must be a real folder here.
    // The one rule of what lies inside a project.
    zlReach reach(const QString& relative) const;

    // The lock that keeps the readers of the project's files as one state and a save's commit
    // apart (flock through zlLockFile on the folder's descriptor): shared for a reader, exclusive
    // for a commit. Tried without waiting. Holds through this folder are counted: an exclusive one
    // taken while shared ones are held converts the lock, and it goes back to shared when let go.
    zlFolderLockTry tryLock(bool exclusive);
    // Lets one hold that tryLock gave (zlFOLDER_LOCKED) go.
    void unlock(bool exclusive);

  private:
    zlProjectFolder() = default;
    // The folder open on the descriptor (taken over, closed on failure) under the path; null with
    // errno when fd is -1 or cannot be looked at.
    static std::shared_ptr<zlProjectFolder> held(int fd, const QString& path);
    QString m_path;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::mutex m_lockMutex;
    int m_sharedHolds = 0;
    int m_exclusiveHolds = 0;
};

// A file of a project: the folder held and the file's name below it. Only the folder makes one
// (zlProjectFolder::file), so a file of the project is always acted on through its folder.
class zlProjectFile
{
  public:
    const std::shared_ptr<zlProjectFolder>& folder() const { return m_folder; }
    // The name below the folder.
    const QString& name() const { return m_name; }
    // The absolute name: the folder's path as it was opened and the name below it.
    QString path() const { return m_folder->path() + QLatin1Char('/') + m_name; }

  private:
    friend class zlProjectFolder;
    zlProjectFile(std::shared_ptr<const zlProjectFolder> folder, const QString& name);
    std::shared_ptr<zlProjectFolder> m_folder;
    QString m_name;
};

// The absolute, cleaned form of a name, as a folder's path is kept.
QString zlCleanPath(const QString& name);
// The one way an absolute name becomes a name below the folder: true for a name that, as given,
// lies below the folder (its ".." parts not cleaned away: "<folder>/../x" is a name of the folder
// that climbs out), or whose cleaned form does; relative then gets the name below the folder, its
// ".." parts taken as resolvedName takes them, or kept where the name climbs out of the folder
// (every act through the folder refuses such a name). False for any other name, and the folder
// itself.
bool zlNameBelow(const zlProjectFolder& folder, const QString& name, QString& relative);
// Where an absolute name lies for the folder, as the system takes the name: the one answer every
// conversion of an absolute name into a file of a folder asks (zlFileTargetIn, zlFolderTargetIn, the
// adapters below). True for the folder itself (relative gets "") and for a name of it: below it, as
// zlNameBelow takes it, or one that climbs out of it through a link (kept as given: every act
// through the folder refuses it). False for a name outside it: outside as given, or one whose ".."
// parts alone lead out of the folder (an input kept beside the project, "<folder>/../shared/x"),
// which is acted on by its name.
bool zlNameInside(const zlProjectFolder& folder, const QString& name, QString& relative);
// Whether the name lies inside the folder (the folder itself is not inside); false for none.
bool zlInsideProjectFolder(const zlProjectFolder* folder, const QString& name);
// Whether the name is the folder or lies inside it: reached through its descriptor.
bool zlReachedThroughFolder(const zlProjectFolder* folder, const QString& name);
// Where an absolute name leads by the one rule of what lies inside a project: a name in the folder
// as its resolver says (zlProjectFolder::reach), any other name out, to itself.
zlReach zlReachOfName(const zlProjectFolder& folder, const QString& name);

// Runs the call (with renameat's or linkat's arguments and result) on the folders that hold the
// last parts of two names and those parts, each folder opened by its opener (-1 with errno on
// failure) and closed afterwards; false with errno.
bool zlAtTwoParents(const std::function<int(QByteArray& leaf)>& openFirst,
                    const std::function<int(QByteArray& leaf)>& openSecond,
                    const std::function<int(int, const char*, int, const char*)>& call);

// The adapters of the acts for absolute names. Each is handed the folder of the project it acts
// in (null outside any project): a name that is that folder or lies in it is acted on through its
// descriptor, relative to it; any other name (a file the user chose outside the project, the
// program's own state) is acted on by name, as the call says.
// Opens the folder that holds the name's last part; leaf gets the last part. The caller closes the
// descriptor. -1 with errno on failure (ELOOP or ENOTDIR for a link or a file on the way).
int zlOpenParentFolder(const zlProjectFolder* folder, const QString& name, QByteArray& leaf);
// ::open of the name; inside the folder the last part is never followed either (O_NOFOLLOW is
// added), outside it is, unless the flags say otherwise.
int zlOpenInFolder(const zlProjectFolder* folder, const QString& name, int flags, mode_t mode = 0);
// Status of the name without following its last part (lstat).
bool zlStatInFolder(const zlProjectFolder* folder, const QString& name, struct stat& status);
// rename(), unlink(), rmdir() and mkdir() (never following a link); false with errno.
bool zlRenameInFolder(const zlProjectFolder* folder, const QString& from, const QString& to);
bool zlUnlinkInFolder(const zlProjectFolder* folder, const QString& name);
bool zlRemoveFolderIn(const zlProjectFolder* folder, const QString& name);
bool zlMakeFolderIn(const zlProjectFolder* folder, const QString& name, mode_t mode);
// link() of the existing file, reached through its folder, at the name, reached through its own
// (a cache shared from one project with its copy); never following a link.
bool zlLinkInFolder(const zlProjectFolder* existingFolder, const QString& existing,
                    const zlProjectFolder* folder, const QString& name);
// The text of a link at the name (readlinkat); empty with errno when it is none.
QByteArray zlReadLinkInFolder(const zlProjectFolder* folder, const QString& name);
// zlProjectFolder::moveAside for an absolute name (outside the folder: within the folder that
// holds the name, opened for it); chosen, when asked for, gets the absolute name it went to.
bool zlMoveAsideInFolder(const zlProjectFolder* folder, const QString& name, QString* chosen = nullptr);
// zlProjectFolder::moveAside of the name below the folder; chosen, when asked for, gets the absolute
// name it went to.
bool zlMoveAsideBelow(const zlProjectFolder& folder, const QString& relative, QString* chosen);

// The folders of a project that the program makes: those only it writes (its caches and gaps:
// whatever else stands at their names is moved aside, and a link found in them is removed, never
// followed), and those whose leftovers its sweep also covers.
struct zlOwnFolderName {
    const char* name;
    bool programOnly;
};
const QVector<zlOwnFolderName>& zlOwnFolderNames();
// The names of the folders only the program writes ("calc_tmp", "calc_gap").
QStringList zlProgramOnlyFolders();
bool zlIsOwnFolderName(const QString& name);

// The line that tells what stood at a folder's name (as named) and where it was moved aside (its
// name below the same folder as the folder's), both quoted (zlQuotedName).
QString zlMovedAsideNote(const QString& name, const struct stat& standing, const QString& aside);

// zlProjectFolder::ensureOwnFolder for the absolute name of a folder directly in the project's
// folder (outside it: in the folder that holds the name, opened for it); note, when asked for,
// tells what was moved, and aside where it went (also when the folder could not be made after the
// move).
bool zlEnsureOwnFolderIn(const zlProjectFolder* project, const QString& folder, QString* note = nullptr,
                         QString* aside = nullptr);
// zlProjectFolder::ensureOwnFolder of the name below the folder; note, when asked for, tells what
// was moved (the folder called by name), and aside the absolute name it went to.
bool zlEnsureOwnFolderBelow(const zlProjectFolder& folder, const QString& relative, const QString& name,
                            QString* note, QString* aside);
// Whether the name lies directly in one of the folder's folders that only the program writes: a
// link or anything but a regular file found there is no file of the program's, and is removed,
// never written through.
bool zlInOwnFolder(const zlProjectFolder* folder, const QString& name);
// The same for a name below a project's folder ("calc_tmp/x.bin").
bool zlInOwnFolderBelow(const QString& relative);

// The lock call of the writer's files and journals, with flock's arguments and result. Tests put
// one in its place that behaves as flock does where it is carried by byte-range locks (a network
// file system: an exclusive lock needs a descriptor open for writing). Null gives flock back.
using zlLockCall = int (*)(int fd, int operation);
void zlSetLockCall(zlLockCall call);
// flock through the call set above, retried when interrupted.
int zlLockFile(int fd, int operation);

// A seam for tests that change the folder between a check and the act it allows (a name exchanged
// for a link, as another user sharing the folder could): while set, the hook is called at the start
// of every adapter above that acts on a name ("open" for reading, "write" for an open for writing,
// "rename", "unlink", "rmdir", "mkdir", "link", "stat", "readlink"), with the name, by
// zlEnsureOwnFolderIn with "mkdir" between moving aside what stood at the name and making the folder,
// and by zlProjectFolder::open with "hold" and the folder's name before it opens it.
// Null removes it.
using zlFolderActHook = void (*)(const char* act, const QString& name);
void zlSetFolderActHook(zlFolderActHook hook);
// Calls the hook set above, where one is: the acts on a target (outside_path.h) call it as the
// adapters do.
void zlFolderActing(const char* act, const QString& name);
