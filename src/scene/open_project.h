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
// message boxes held for as long as it is locked, and a stopped save of the project completed or
// undone: what zlNetScene::openProject begins with. The window takes it before it closes the open
// project, so that a wait for a save of the new one (its folder, or its journal) that is given up
// (cancelled) leaves the open project as it was.
class zlOpenHold
{
  public:
    zlOpenHold();
    ~zlOpenHold();
    zlOpenHold(const zlOpenHold&) = delete;
    zlOpenHold& operator=(const zlOpenHold&) = delete;
    // Opens the folder of the project file, takes its lock for the read and recovers a stopped
    // save of the project, waiting for a save of it as long as the host waits on.
    // zlLoadWaitGivenUp, the reason registered, when a wait was given up; else 0 (what else stops
    // the open is left to openProject to tell).
    int take(const QString& path);

  private:
    friend class zlNetScene;
    // What the recovery of a stopped save came to, for the open to tell.
    struct Recovery {
        bool ran = false;
        bool recovered = true;
        QString interrupted;
        QString notice;
        QString title;
    };
    // Lets everything go.
    void release();

    QString m_path;
    std::unique_ptr<zlHeldMessages> m_boxes; // let go last: the boxes wait for the lock
    std::shared_ptr<zlProjectFolder> m_folder;
    std::unique_ptr<zlFolderLockHold> m_reading;
    Recovery m_recovery;
};

// While set, the hook is called by zlNetScene::openProject once the project file is read and before
// any other file of the project is. Null removes it.
using zlOpenReadHook = void (*)();
void zlSetOpenReadHook(zlOpenReadHook hook);
