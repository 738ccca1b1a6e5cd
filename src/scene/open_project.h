// What a project's open takes before it reads: the project's folder and its lock, held for the
// caller that must know the wait is over before it closes what it has; and a seam of the open for
// tests: what runs between the reading of the project file and that of the project's other files.
#pragma once

#include <QString>

#include <memory>

class zlFolderLockHold;
class zlHeldMessages;
class zlProjectFolder;

// The folder of a project file, opened from its path, and its lock taken for the read, with the
// message boxes held for as long as it is locked: what zlNetScene::openProject begins with. The
// window takes it before it closes the open project, so that a wait for a save of the new one
// that is given up (cancelled) leaves the open project as it was.
class zlOpenHold
{
  public:
    zlOpenHold();
    ~zlOpenHold();
    zlOpenHold(const zlOpenHold&) = delete;
    zlOpenHold& operator=(const zlOpenHold&) = delete;
    // Opens the folder of the project file and takes its lock for the read, waiting for a save of
    // the project as long as the host waits on. zlLoadWaitGivenUp, the reason registered, when the
    // wait was given up; else 0 (a folder that cannot be opened is left to openProject to tell).
    int take(const QString& path);

  private:
    friend class zlNetScene;
    QString m_path;
    std::unique_ptr<zlHeldMessages> m_boxes; // let go last: the boxes wait for the lock
    std::shared_ptr<zlProjectFolder> m_folder;
    std::unique_ptr<zlFolderLockHold> m_reading;
};

// While set, the hook is called by zlNetScene::openProject once the project file is read and before
// any other file of the project is. Null removes it.
using zlOpenReadHook = void (*)();
void zlSetOpenReadHook(zlOpenReadHook hook);
