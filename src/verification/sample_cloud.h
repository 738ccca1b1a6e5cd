// What the runs over a folder of gap samples share: the sample files of the folder, the slave
// list of fastener sets and the installation of one set.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class zlFileTarget;
class zlInputTarget;
class zlNetScene;

// Which entries of a cloud's folder its runs take for samples. Each entry is taken as it stands in
// the folder: a link is a link, never followed to see what it leads to, so that the reader of the
// sample (which refuses a link in a project's folder) names the one it cannot read.
enum zlSampleEntries {
    // Every entry whose last four characters are ".bin" (case-sensitive): folders, links and pipes
    // too.
    zlSAMPLES_ANY_ENTRY,
    // Those of them that are no folder: regular files, links, pipes.
    zlSAMPLES_NO_FOLDER,
    // The arrangement's "*.bin" files: names ending in ".bin" in any letter case, dot-files left
    // out, regular files and links only.
    zlSAMPLES_ARRANGEMENT_FILES,
};

// The samples of the cloud whose folder is the target, in name order ignoring case: a project's
// folder listed through the project's folder (a link at the cloud's name is not followed, and
// lists nothing), an outside one the user chose by its name. Empty when the folder holds none or
// cannot be held.
QStringList zlGapSampleFiles(const zlInputTarget& folder, zlSampleEntries entries);
// Whether the cloud gave no sample; when it gave none, a box of the title says "No gap sample read
// from "<folder>"" (the folder quoted, zlQuotedName), so that a run over an empty cloud never ends without a
// word.
bool zlNoSampleRead(const QStringList& samples, const QString& title, const QString& folder);

// Why the gap-sample reader refused the sample just read (zlNetScene::gapSampleList or
// zlNetScene::readGapFile without its box): the reason it registered for that file, else the
// general one, that the file cannot be opened or holds no gap sample of this project's contact
// points.
QString zlUnreadSampleReason(const zlInputTarget& sample);
// Sample `name` of the folder read as the scene's initial gaps, with no box of the reader's own:
// the run over the cloud tells in its box which sample stopped it. False, with the reader's
// reason in why, when the sample cannot be read.
bool zlReadCloudSample(zlNetScene& scene, const QString& folder, const QString& name, QString& why);
// How a sample ended a run over a cloud: "sample "<name>" cannot be read, after <done> of <total>
// samples: <why>" (the name quoted, zlQuotedName; done counts the samples before it); with computed
// set, "the computation of sample "<name>" failed, ..." and, without words of the computation, "it
// computed nothing".
QString zlCloudStopText(const QString& name, int done, int total, bool computed, const QString& why);

// How a cloud that holds no sample ends a run over it: "the folder <folder> holds no gap sample".
QString zlEmptyCloudText(const QString& folder);

// How one of its samples (or a cloud of none) ended the last run over a cloud that leaves its last
// box to whoever started it (the random force test, the arrangement's trials), in the words that
// box shows; taking it forgets it.
void zlNoteCloudStop(const QString& words);
QString zlTakeCloudStop();

// The samples of a run over a cloud that gave no result: each written to the program log with its
// reason as it fails, the first few kept for the run's box.
class zlFailedSamples
{
  public:
    // The log lines start with the run's name: "<run>: "<name>" gave no result: <why>", the name
    // quoted (zlQuotedName) as in the box.
    explicit zlFailedSamples(const QString& run);
    void add(const QString& name, const QString& why);
    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // "Samples computed: <computed>, failed: <count>", CR LF and zlFailedSamples::named; empty
    // when none failed.
    QString summary(int computed) const;
    // A line ""<name>": <why>" for each of the first zlFailedSamples::kNamed that failed, the lines
    // joined by CR LF; the others are said to be in the program log, named by its file where every
    // one of them went into it.
    QString named() const;

    static constexpr int kNamed = 3;

  private:
    QString m_run;
    QStringList m_named;
    QStringList m_reasons;
    int m_count = 0;
    bool m_allLogged = true;
};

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

// What the runs over a slave list do when its fastener sets need default fasteners: true when the
// scene's table is complete, else after the default-fastener dialog finished and completed it.
// False otherwise, with a box of the title: "<notDone>: not every hole has a default fastener of
// the fastening library, ...".
bool zlEnsureDefaultFasteners(zlNetScene& scene, const QString& title, const QString& notDone);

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
