// The random gap generator's operations on the slot of two parts: one field or a cloud of gap
// samples, the series from a parameter list, the verification series, and the modulation of an
// existing cloud by a field (with fixed or a range of roughness values).
#pragma once

#include "foundation/file_bytes.h"
#include "foundation/project_folder.h"
#include "foundation/v3d.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class zlNetScene;

// The plane the field varies in: which point components become its two coordinates.
enum zlGapFieldAxes { zlGAP_AXES_XY = 0, zlGAP_AXES_XZ = 1, zlGAP_AXES_YZ = 2 };

// What the generator dialog hands to the operations.
struct zlGapGeneratorParams {
    float alpha = 0.0025f;
    float beta = 0.0025f;
    float amplitude = 5.0f;    // mm
    bool addToInitial = false; // add the field to the slot's current gaps
    int upPart = 0;            // the slot: the pairs joining these two parts
    int lowPart = 0;
    bool cloud = true; // write gap sample files instead of changing the scene
    bool isotropic = true;
    int axes = zlGAP_AXES_XY;
    double angle1 = 0.0; // shear along the first and second axis, degrees
    double angle2 = 0.0;
    int numTests = 200;
};

// One complex node that gave a field point: its index in the scene's list and its pair's.
struct zlGapSlotNode {
    int complexNode = -1;
    int pair = -1;
};

// The field points of the slot, one per slot complex node in the active net's order, with the
// pairs' initial gaps at the time of collection.
struct zlGapFieldPoints {
    QVector<zlGapSlotNode> nodes;
    QVector<zlV3d> points;
    QVector<float> gaps;
};

// Collects the points: per complex node of the active net with a pair joining the two parts,
// the first node of the lower-numbered part, then the axes choice and the shear. False when no
// complex node gave a point.
bool zlCollectGapPoints(const zlNetScene& scene, const zlGapGeneratorParams& params, zlGapFieldPoints& out);

// A number in the general form with at most 6 significant digits (as %.6g).
QString zlShortNumber(float x);
// The folder name of a generated cloud: the part names made file-safe and kept whole, the
// numbers shortened, "_mod" when the fields are added to the slot's current gaps.
QString zlRandomGapCloudName(const QString& upName, const QString& lowName,
                             const zlGapGeneratorParams& params, int termCount);
// A folder of gap samples that a generator made: the folder it was made in, held, and its name
// below that folder; no name when none could be made.
struct zlCloudFolder {
    std::shared_ptr<zlProjectFolder> in;
    QString name;
    bool made() const { return in && !name.isEmpty(); }
    QString path() const { return made() ? in->path() + QLatin1Char('/') + name : QString(); }
    // A file of the cloud, reached through the folder it was made in.
    zlProjectFile file(const QString& leaf) const { return in->file(name + QLatin1Char('/') + leaf); }
};
// Makes the folder of a new cloud below the folder in (base its name below it) and returns it:
// base when nothing of that name exists, else base + "_2", "_3" … the first free name, so that no
// older cloud is written over. The folders above it are the program's own, made through in (what
// else stands at their names is moved aside and said in a warning box titled title). With a seed of
// 0 or more, the folder's "seed.txt" records it ("seed = " and the seed), so that the cloud can be
// drawn again. Not made (a warning box says why) when in is null or no folder can be made.
zlCloudFolder zlMakeNewCloudFolder(const std::shared_ptr<zlProjectFolder>& in, const QString& base, int seed,
                                   const QString& title);
// The folder name that the verification series looks for: amplitude g, alpha a, numTests k.
QString zlVerifySeriesFolderName(float g, float a, int numTests);

// The runs (amplitude, alpha) of a parameter list file and its "numTest" value (0 when none).
struct zlGapParameterList {
    QVector<QPair<float, float>> runs;
    int numTests = 0;
    // The runs of a grid beyond zlMostGapRuns that was refused (no runs then); 0 otherwise.
    qint64 refusedRuns = 0;
    // Why the list is refused (no runs then), with its file, line and field: a value that is no
    // number ("0.0x", "1e", "1.5D-3") or not a finite one ("nan", "inf", "1e999"), a word or
    // nothing where a pair's alpha stands; empty otherwise.
    QString why;
};
// The most runs a parameter list may ask for: each run generates a whole cloud.
constexpr int zlMostGapRuns = 10000;
// Reads a parameter list (fileName names it in the words of a refusal): the text split into lines
// at LF (and at CR too when asked); blank lines dropped. Grid lines ("alpha", "G") give every combination,
// other lines (amplitude, alpha) pairs up to the shorter list. A grid of more than zlMostGapRuns
// combinations is refused before any run is made.
zlGapParameterList zlReadGapParameterList(const QString& fileName, const QByteArray& bytes,
                                          bool splitAtCarriageReturn);

// The generation of the Apply button: seeds the generator from the clock, then either writes
// params.numTests samples into the cloud folder under "gaps_TEST" and puts the slot's gaps back,
// or puts one field on the slot and runs Calculate. Samples that cannot be written are logged
// and counted in one message at the end. False when the slot has no complex node.
// The folder a cloud was written into goes to cloudFolder when given.
bool zlGenerateGaps(zlNetScene& scene, const zlGapGeneratorParams& params, QString* cloudFolder = nullptr);

// The series from a parameter list file asked for: zlGenerateGaps per run with its amplitude and
// alpha (and beta while isotropic), left in params. False without a file or when a run fails;
// true for a list without runs.
bool zlGenerateGapSeries(zlNetScene& scene, zlGapGeneratorParams& params);

// The verification of fastener sets over the clouds a parameter list file names; folders that do
// not exist are skipped. False without a file or when a verification fails.
bool zlVerifyGapSeries(zlNetScene& scene);

// Adds a new field to every sample of a cloud folder asked for and writes the results to a
// "Mod ..." folder in it; with the current parameters or from a tolerance asked for. The
// scene's gaps are put back. False when a dialog is cancelled, the slot has no complex node or
// a sample cannot be read.
bool zlModulateExistingGaps(zlNetScene& scene, const zlGapGeneratorParams& params);

// The same over a range of alphas asked for, one folder per pass, on the pair at the upper part's
// position of every complex node; complex nodes without a node or pair there keep their gaps. A
// step that is not positive counts as a cancelled input. The scene's gaps are put back.
bool zlModulateWithDiffAlpha(zlNetScene& scene, const zlGapGeneratorParams& params);

// Shared by the generators: the project's "gaps_TEST" folder with a trailing "/".
QString zlGapTestFolder();
// Saves the scene's initial gaps as a sample file of the cloud and the active net's text copy;
// false (logged) when the sample could not be written.
bool zlWriteGeneratedSample(zlNetScene& scene, const zlCloudFolder& cloud, const QString& sample,
                            const QString& textBase);
// Marks the scene's gaps changed and runs Calculate through the host.
void zlCalculateChangedGaps(zlNetScene& scene);
// The progress value of step i of n: 256 * i / n in unsigned arithmetic.
int zlGapProgressValue(int i, int n);
// The message that ends a generation in which some samples or their text copies could not be
// written, naming the files.
void zlReportUnwrittenSamples(int count, const zlWriteFailures& failures);
