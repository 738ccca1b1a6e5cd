// The folder of a project's gap files, "calc_gap", which every computation of the project writes
// and every open clears: a run holds the folder's lock, shared, for as long as it writes there;
// an open clears it only under that lock taken exclusively, so never under a live run of any
// process of the project.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class zlProjectFolder;

// The name of the gap folder below the project's folder.
QString zlGapFolderName();

// A run's hold of the project's gap folder for as long as it lives: the real folder at the name,
// its lock taken shared, and still the one at the name once taken (an open may have removed it
// between its making and its locking; make then makes it again). Where the file system carries no
// such lock, or no folder can be had, nothing is held and the run goes on without.
class zlGapFolderHold
{
  public:
    // project: the project's folder as the scene holds it; make: makes the gap folder where it is
    // missing (as the run made it first), false when it cannot.
    zlGapFolderHold(const std::shared_ptr<zlProjectFolder>& project, const std::function<bool()>& make);
    ~zlGapFolderHold();
    zlGapFolderHold(const zlGapFolderHold&) = delete;
    zlGapFolderHold& operator=(const zlGapFolderHold&) = delete;
    // Whether the folder's lock is held.
    bool held() const { return static_cast<bool>(m_folder); }

  private:
    std::shared_ptr<zlProjectFolder> m_folder;
};

// Removes the text and data files that computations left in the project's gap folder, and the
// folder when nothing else remains in it, through the project's folder (a link at its name is never
// followed, nor one in it): only while no run of the project, in this process or another, holds
// the folder. What a run holds is that run's, and stays. Where the file system carries no lock,
// the folder is cleared as it is (a run then makes it again).
void zlClearGapFolder(const zlProjectFolder& project);
