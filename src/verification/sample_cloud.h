// What the runs over a folder of gap samples share: the sample files of the folder, the slave
// list of fastener sets and the installation of one set.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class zlNetScene;

// The names in the folder whose last four characters are ".bin" (case-sensitive), in name order
// ignoring case; with filesOnly, plain files only, else every entry.
QStringList zlGapSampleFiles(const QString& folder, bool filesOnly);

// Reads "__slavesList.txt" of the folder: its non-empty lines (cut at CR and LF) replace lines
// and setCount becomes 1 + the number of sets. A first line containing "no" or "No" removes
// every fixture of the scene (zlRemoveFastenersOfRun, or zlRemoveFixturesOutsideStack when
// undoable is false) and is not a set. Without the file, setCount is 1 and lines stay as they are.
void zlReadSlavesList(const QString& folder, QStringList& lines, int& setCount, zlNetScene& scene,
                      bool undoable = true);

// The Remove fastenings action of a run: the undoable removal of every fixture, pushed onto the
// script manager's undo stack when there is one; the command works on the manager's scene.
void zlRemoveFastenersOfRun(zlNetScene& scene);
// Every fixture of the current stage removed (holes stay) with the stage's per-hole shift
// records, neither on the undo stack nor in the journal: for a run that puts its stage back.
void zlRemoveFixturesOutsideStack(zlNetScene& scene);

// Fills the holes of set line k (indices split at commas, blanks, semicolons and tabs; words and
// repeats skipped, indices outside the hole list skipped) with their default fasteners in line
// order; false at the first hole that already holds a fixture, the later ones left empty.
bool zlInstallSlaveSet(QStringList lines, int k, zlNetScene& scene);

// What the verification runs do when a fastener set needs default fasteners: true when the
// scene's table is complete, else after the default-fastener dialog finished and completed it.
bool zlEnsureDefaultFasteners(zlNetScene& scene);

// Keeps the scene's initial gaps when made and puts them back when it goes, leaving the scene
// in need of a calculation: every way out of a run over gap samples leaves the gaps it found.
class zlInitialGapsKeeper
{
  public:
    explicit zlInitialGapsKeeper(zlNetScene& scene);
    ~zlInitialGapsKeeper();
    zlInitialGapsKeeper(const zlInitialGapsKeeper&) = delete;
    // Puts the kept gaps back now, as the end does.
    void restore() const;
    zlInitialGapsKeeper& operator=(const zlInitialGapsKeeper&) = delete;

  private:
    zlNetScene& m_scene;
    QVector<QVector<float>> m_saved;
};
