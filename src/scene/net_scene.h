// The scene of an open project: the drawable scene plus the part records, the nodes and
// complex nodes of the calculation nets, the set of nets, the initial-gap data and the
// modelling, solver and display options. Member functions whose behaviour belongs to another
// folder are defined there, in a file named after their topic.
#pragma once

#include "calc/complex_node_list.h"
#include "calc/net_node_list.h"
#include "calc/search_form.h"
#include "foundation/file_identity.h"
#include "foundation/outside_path.h"
#include "initgap/stg_point_set.h"
#include "scene/gl_scene.h"
#include "scene/grid_line.h"
#include "scene/part_group.h"
#include "scene/scene_drawing.h"
#include "solvers/free_part_scene.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QImage;
class zlCamera;
class zlCalcNet;
class zlCalcNetSet;
class zlCalculation;
class zlCfemModel;
class zlComputeDriver;
class zlComputeSeam;
struct zlNetDistanceRecord;
class zlHoleTerm;
class zlNetQuad;
class zlOpenHold;
class zlOwnFiles;
class zlProjectFolder;
class zlRunWritten;
class zlStagedFiles;
class zlSavedNames;
struct zlArrangeOptions;
class zlStgSampleWriter;
class zlStage;
class zlThroughConnectionTerm;
struct zlFixtureForceRecord;

// One gap sample: per complex node in scene order, the initial gap of each of its pairs.
using zlGapSample = QVector<QVector<float>>;

// One quadrangle of the geodesic distance field: its centre (model) and its distance.
// Where a label over the view stands, and whether it is shown.
struct zlLabelPlace {
    const QLabel* label = nullptr;
    bool shown = false;
    QRect geometry;
    bool operator==(const zlLabelPlace& o) const
    {
        return label == o.label && shown == o.shown && geometry == o.geometry;
    }
};

struct zlQuadDistance {
    zlV3d centre;
    float distance = 0.0f;
};

class zlNetScene : public zlGlScene, public zlFreePartScene
{
    Q_OBJECT
  public:
    // --- Construction and the calculation-needed flag (scene/net_scene.cpp) ---
    // Sets every option to its default and tells the host that a calculation is needed.
    explicit zlNetScene(zlGlWidget* view = nullptr);
    ~zlNetScene() override;
    zlNetScene(const zlNetScene&) = delete;
    zlNetScene& operator=(const zlNetScene&) = delete;

    // Sets calculationNeeded; the Calculate button turns red with showRed, else follows the
    // flag (green when needed, grey when not).
    void setCalculationNeeded(bool needed, bool showRed = false);

    // The gap class bounds of a new scene: 0.01 up in steps of 0.01 below 0.4, 0.4 up in steps
    // of 0.1 below 2, then 2 (57 values, each step added in single precision).
    static QVector<float> defaultGapClassBounds();
    // What computes the nets, forces and distances: the driver, which opens the solver settings'
    // thread count around every call and hands it to the seam set in its place, if any.
    zlComputeSeam& computeSeam() const;
    // Puts a seam in the driver's place (not owned); null gives the driver's own operations back.
    void setComputeSeam(zlComputeSeam* seam);
    // The real driver (its summed wall time).
    zlComputeDriver& computeDriver() const { return *m_computeDriver; }

    std::unique_ptr<zlCalculation> calculation;
    bool calculationNeeded = true;
    std::vector<zlGlSphere*> markerBalls; // owned

    // --- Modelling and solver options (read by calc/computation_driver.cpp,
    // calc/fastener_forces.cpp, calc/result_store.cpp, calc/tangential_bounds.cpp) ---
    int32_t multiNetMode = 0; // 0 selective, 1 precise
    float criticalGap = 0.2f;
    float tangentialGap = 0.2f;
    bool refineLast = false;
    bool relativeProblem = false;
    bool problem3D = false;
    bool ffeOrderMode = false;
    bool friction = false;
    int32_t problemType = 0; // 0 primal, 1 dual
    int32_t solverMethod = 0;
    bool fixFasteners = true;
    bool fixDrills = false;
    QString forceCloudFolder;

    // --- Computed gaps of the complex nodes (calc/computed_gaps.cpp) ---
    // The largest computed gap over every pair of every complex node, never below 0
    // (calc/computed_gaps.cpp; the field maxComputedGap keeps it after computeActive).
    float largestComputedGap() const;
    // Marks every pair's computed gap as not computed (-1).
    void resetComputedGaps();

    float maxComputedGap = 0.0f;

    // --- Part, assembly and sub-area records (scene/scene_queries.cpp) ---
    // Position of the first record named exactly so; -1 when none.
    int groupIndexByName(const QString& name) const;
    zlPartGroup* groupByName(const QString& name) const;
    // Number of sub-area records.
    int subAreaCount() const;
    // Number of independent bodies: unfixed parts, an assembly of m parts counting as one.
    int partCount() const;
    // Members of the first sub-area record with that id; empty for a negative id or none.
    QVector<int> partsOfSubArea(int id) const;
    // The lowest sub-area id whose record holds every given part; -1 when none.
    int subAreaOfParts(const QVector<int>& parts) const;
    // Parts sharing a sub-area with the part, in sub-area and member order, once each.
    QVector<int> neighbourParts(int part) const;
    // Parts next to the part in the member order of its sub-areas, ascending.
    QVector<int> partsForGapGenerator(int part) const;
    // Parts sharing a sub-area with both parts, other than the two.
    QVector<int> partsForGeometryTree(int part, int other) const;
    // True when the part of scene node i is a fixed part; false for an index outside the list.
    bool isFixedPartNode(int i) const;

    // --- Accessors (scene/scene_queries.cpp) ---
    // Name of a part slot; empty outside 0..partCount - 1.
    QString partName(int slot) const;
    // A copy of complex node i; an empty record for an index outside the list.
    zlComplexNode subAreaRecord(int i) const;
    // Replaces complex node i; an index outside the list changes nothing.
    void setSubAreaRecord(int i, const zlComplexNode& record);
    // Fastener name of default-fastener entry i; empty outside the table.
    QString defaultFastenerName(int i) const;
    // Coordinate-grid label i; empty outside the list.
    QString gridLabel(int i) const;
    // -1, 0 or 1 as the part of a is below, equal to or above that of b.
    static int compareNodesByPart(const zlNetNode& a, const zlNetNode& b);

    // --- Net nodes (calc/scene_net_nodes.cpp, calc/fixture_loads.cpp) ---
    // Node record i; an index outside the list reads entry 0, an empty list a default record.
    const zlNetNode& node(int i) const override;
    // Replaces node i; an index outside the list changes nothing.
    void setNode(int i, const zlNetNode& record);
    // Appends the complex-node index to the node's list when both indices are in range.
    void addComplexNodeToNode(int node, int complexNode);
    // Index of the first node with the id; -1 when none.
    int nodeIndexById(int id) const;
    // Index of the first node with the part and id; -1 when none.
    int nodeIndexOf(int part, int id) const;
    // The node's first complex node that belongs to net netIndex; -1 when none.
    int complexNodeOfNode(int node, int netIndex) const;

    // Subtracts amount x its normal from the fixture load of the node of the part in the
    // node's complex node of the net; true without change for part -1, false when there is no
    // such complex node or node.
    bool loadPairedNode(int node, int netIndex, int part, float amount);

    zlNetNodeList nodes;
    zlComplexNodeList complexNodes;

    // --- Project file (scene/project_file.cpp) ---
    // Reads the project file into the description, the group records, the fixed parts and the
    // trailer values; 0, 1 (cannot be read, empty), 3 (fewer matrix files than counted) or 4
    // (malformed). Expects a new scene.
    int readProjectFile(const QString& path);
    // The names below the project's folder of the files a save writes (those of the keys of
    // zlSavedKey: initial gaps, fastener map, installed fixtures, links, stencil, stages) that the
    // project file at path names as it is on disk, a name outside the folder by its file name; none
    // when it cannot be read. Read through folder, the one the open or the save holds.
    static QStringList namedSideFiles(const zlProjectFolder& folder, const QString& path);
    // Writes the project file (target may be a temporary name elsewhere), naming the files the
    // save writes as saved gives them. The names of a save in place are kept below its folder;
    // when that is the folder the project was read from, every input is named as the project file
    // named it. Otherwise (a save as) every input is named by its file name, as a save as copies
    // it. 0, or 1 when the file cannot be opened.
    int writeProjectFile(const zlFileTarget& target, const zlSavedNames& saved) const;
    // Appends a part, assembly or sub-area record; the scene owns it.
    void adoptGroup(std::unique_ptr<zlPartGroup> group) { groups.append(group.release()); }

    QList<zlPartGroup*> groups; // owned
    QVector<int> fixedParts;    // group indices of the fixed parts, no duplicates
    int32_t freePart = -1;
    QVector<int> netMatrixCounts;
    int32_t firstNewId = 5550000;
    float quadTolerance[3] = {10.0f, 10.0f, 1.0f};
    float stiffness = 0.0f;

    // --- Opening a project (scene/open_project.cpp, scene/part_models.cpp, scene/project_build.cpp,
    // scene/unread_inputs.cpp) ---
    // Reads the project file, the part models and lines, builds nets, holes and problems and
    // reads the stage file or, failing that, makes "Initial stage" with the installed fixtures.
    // 0, else the first nonzero status of a step. Called once, on a new scene. A wait for a save
    // of the project that holds its folder, given up, is zlLoadWaitGivenUp: nothing was opened.
    // hold: the project's folder and its lock for the read, taken for this path beforehand (by a
    // caller that must know the wait is over before it lets go of what it has); taken over.
    int openProject(const QString& path, zlOpenHold* hold = nullptr);
    // The project's folder, opened once by openProject from the path chosen and held for the
    // scene's life (m_folderHeld): the files of the project, its caches and gaps are reached
    // through it, and a save in place hands it to its journal. Null for a scene not opened from a
    // project file.
    const std::shared_ptr<zlProjectFolder>& heldFolder() const { return m_folderHeld; }
    // Opens the held folder again by its path: a process that moved to another mount name space
    // (a test's small disk) reaches it anew. False when it cannot be opened; nothing held then.
    bool holdFolderAgain();
    // The folder the program's own files of the scene (test results, reports, samples) are written
    // in, through it: the folder held since the open; for a scene opened from no project file, the
    // host's project folder, opened once and kept. Null when there is none, and for a scene whose
    // open held a folder it holds no more (never the folder its name stands for now).
    std::shared_ptr<zlProjectFolder> ownFilesFolder() const;
    // The folder of the project file, held: the one the open holds; for a scene opened from no
    // project file, that of projectFilePath, an outside folder held by its name. Null when there is
    // none, and for a scene whose open held a folder it holds no more.
    std::shared_ptr<zlProjectFolder> projectFileFolder() const;
    // A file the project names by its absolute name, as its readers take it: a file of the held
    // folder where the name lies there (its links followed as the folder's resolver says), else the
    // user's own file outside the project, by its name; for a scene opened from no project file,
    // every name is such an outside path. An input: no writer takes it (a writer asks fileToWrite).
    zlInputTarget targetOf(const QString& name) const;
    // The same for a file of the scene's own (a report, a default file beside the project file),
    // reached through ownFilesFolder where the name lies in it, else by its name; where no folder
    // is held at all, the program's own file at the name (zlOwnFileOf), never an outside path. An
    // input too: a writer asks fileToWrite.
    zlInputTarget ownFileTarget(const QString& name) const;
    // The file a writer of the scene writes at the absolute name (a copy, a report, a stencil, the
    // exchange files), or the folder it holds to write in: a file of the folder ownFilesFolder holds
    // where the name lies in it (that folder itself for its name), reached through it; none, the failure
    // noted for the name with the thread's write-failure collectors, where it lies outside that folder; where
    // no folder is held at all, the program's own file at the name (zlOwnFileOf). Nothing is ever written
    // outside the folder held through a name the project gives.
    std::optional<zlFileTarget> fileToWrite(const QString& name) const;
    // The file the user chose, as a writer takes it: a file of the held folder, reached through it,
    // where the chosen name lies there; else the chosen file by its name, the user's own choice.
    zlFileTarget chosenTarget(const zlChosenPath& chosen) const;
    // The program's own folder at the name below that folder ("gaps_TEST/Forces_results"), made one
    // real folder after another through it; whatever stood in the way is moved aside, logged and
    // told in a warning box titled title. Its absolute name, with a trailing "/", or empty (the
    // failure noted with the thread's write-failure collectors) when it cannot be had.
    QString makeOwnFolder(const QString& relative, const QString& title);
    // Every part's STL model, coloured and textured, the model box, then the fastener map. 0, 1
    // (a model cannot be read or textured, or the map cannot be read; its name registered) or 9
    // (the fastener map has a wrong format; warning box shown).
    int loadPartModels();
    // The tubes of the part slot's ".lef" file (the model path with ".stl" replaced); a missing
    // file adds none. Always 0.
    int loadPartLines(int slot);
    // Nets, holes, default-fastener table, problems, links, monitor matrices and stencil. 0, 10
    // (a structure file, a missing node on an unfixed part or a rigidity set) or 15 (an initial
    // gap file); the failing file name registered.
    int buildProject();
    // Puts the nodes of every complete contact point in ascending part order.
    void sortComplexNodesByPart();
    // False when a contact point lacks a node on a part that is not fixed.
    bool checkMissingNodes() const;
    // The contact problems of every net. 0 (also in the relative mode, where none is built), or
    // 10 when a rigidity set fails (its name registered). The thread count is restored.
    int buildProblems();
    // The monitor matrices of the net's slice of the monitor list, then the labels. 0, or 19 at
    // the first failing entry (its name registered).
    int loadMonitorMatrices(int netIndex);
    // Maps the part vertices onto every net again after a quad tolerance change.
    void applyQuadTolerance();
    // One "Check normals" box for the first pair of consecutive nodes of a complete contact
    // point whose normals are opposed.
    void checkNormals();

    std::unique_ptr<zlCalcNetSet> netSet;
    // Set while the project is being opened: no scene is shown in the view then, so the
    // interpolation of point sets stops at their slave values.
    bool projectOpening = false;
    // The project's stencil file exists but did not read at open; saves leave it as it is.
    bool stencilFileUnread = false;
    // The side inputs whose reader failed at this open, and the box that names those of them that
    // cannot be read at all, each with its reason (scene/unread_inputs.cpp).
    QStringList inputsNotRead;
    // Adds the input to inputsNotRead once, with the words its reader registered for it
    // (zlSetErrorFileName, zlSetErrorReason): why it refused what the file holds (a number that is
    // not finite, a file cut short) or could not read it.
    void noteInputNotRead(const QString& name);
    // One "Inputs not read" box (and a log line each) for the inputs of inputsNotRead and the
    // project folder's "fixlib.dat" that exist but cannot be read as text inputs (a pipe, device,
    // folder, too large a file, too long a line, no permission, a zero byte) or whose reader refused
    // them; none when all could be read.
    void tellUnreadInputs();
    // The inputs that box named at the last open: the project is open without them, and a batch
    // run that loaded it has not read the project whole.
    QStringList unreadAtOpen;
    // Whether the open did not read the input, as the description names it: one named in that
    // box, a stencil it could not read, or a file it never reads (the fictitious fixations). A
    // save copies none of them in from outside the project's folder.
    bool inputNotReadAtOpen(const QString& name) const;
    // The inputs outside the project's folder, as the description names them, that the open did
    // not read: a save neither writes nor copies them (the project file goes on naming them in
    // place, a copy names none of them).
    QStringList outsideInputsNotRead() const;
    // The project folder's "fixlib.dat" as the open read it, once and inside the open's lock with
    // the project's other files (scene/open_project.cpp): the library loaded after the open is the
    // one of the same save as the project file.
    struct zlOpenedLibrary {
        QString file; // the name read; empty before an open read one
        bool read = false;
        QByteArray text;
        QString unread; // why it exists but cannot be read or is refused; empty when read or missing
    };
    // The words of the inputs of inputsNotRead whose reader refused what they hold.
    QHash<QString, QString> inputsRefused;
    zlOpenedLibrary openedLibrary;
    // Reads the "fixlib.dat" beside the project file into openedLibrary.
    void readProjectLibrary(const QString& projectPath);

    // --- Holes on the calculation nets (scene/holes_on_nets.cpp) ---
    // Places every hole on a quadrangle of the base net, deletes those that fit none (logged)
    // and returns their count. Fills holeIndexMap.
    int determineHoles();
    // Each hole's normal from its quadrangle (display order) and one orientation per part.
    void orientHoles(zlSearchForm form = zlSEARCH_INDEXED);
    // Whether some sub-area's first hole lists fewer parts than the sub-area (or there is no
    // sub-area, or no sub-area has a hole).
    bool holesNeedPartChains() const;
    // Appends the parts of the quadrangles on the two link chains of each placed hole.
    void completeHolePartChains(zlSearchForm form = zlSEARCH_INDEXED);
    void sortHoleParts();
    // Each hole's gap: the sum of the positive gaps between its consecutive parts.
    void updateHoleValues();
    // The index a hole had in the fastener map, as side files hold it, mapped to its index
    // after the deletions of determineHoles; -1 for a deleted hole.
    int currentHoleIndex(int readIndex) const;
    // Maps a read fixture's hole index through the deletions; false (logged) when its hole
    // was deleted and the fixture is to be dropped.
    bool remapReadHoleIndex(zlThroughConnectionTerm* term) const;
    // The same for every term and clearance record of a stage read from a file; fixtures of
    // deleted holes are removed.
    void remapStageHoles(zlStage* stage) const;
    // The point of the quadrangle at (u, v), bilinear in its corner nodes.
    zlV3d quadPoint(const zlNetQuad& quad, float u, float v) const;
    // Keeps a copy of a hole the build deleted (holesDeletedAtOpen); the scene owns it. A term
    // that is not a hole is deleted.
    void adoptDeletedHole(std::unique_ptr<zlThroughConnectionTerm> term);

    // Read hole index -> hole index after the deletions of the build; empty: none deleted.
    // Cleared when the open has read the stage and fixture files.
    QVector<int> holeIndexMap;
    // The holes the build deleted, as the fastener map gave them; owned. The map keeps their
    // rows, so that a larger QuadTolerance can bring them back.
    QVector<zlHoleTerm*> holesDeletedAtOpen;

    // --- Saving (scene/project_save.cpp; what a Save As copies: scene/project_save_as.cpp) ---
    // How saveProject names and places the files.
    enum SaveMode {
        SAVE_IN_PLACE = 0, // under the project's side-file names
        SAVE_AS = 1        // copies the input files and part models into the new folder and names
                           // the side files after the new project
    };
    // Saves the project in the mode (a SaveMode). Every file is written under a temporary name
    // and renamed into place when all are complete, the project file last. 0, or 12 with the failing file
    // registered (nothing of the previous save changed; a save as also stops when a file of an input's name
    // that is not that input is in the way, and before it would write over an input).
    // A save never writes over another's save untold: it replaces only the project file it
    // expects, replacing when given (a file found by a save refused before, which the user chose
    // to replace); else, for a save in place of this scene's project file, the one this scene last
    // read or wrote (projectFileSeen); else the one that stood at the path when the save began.
    // Anything else found at the name (another file, a link, a folder, a pipe) is zlLoadChangedSince:
    // nothing written, the reason registered says what stands there, and projectFileFound keeps it.
    // A link or pipe given as replacing is set aside, and a file of the user's own put at the name.
    int saveProject(const QString& path, int mode,
                    const std::optional<zlProjectFileState>& replacing = std::nullopt);
    // What stood at the project's name as this scene last read it (the open) or wrote it (a save in
    // place, with projectFileSeenBySave): the file, or the link and the file it led to; what a save
    // in place expects to replace. Unknown for a scene not opened from a project file.
    std::optional<zlProjectFileState> projectFileSeen;
    bool projectFileSeenBySave = false;
    // What a save refused with zlLoadChangedSince found at its path (a file, a link, a folder ...).
    zlProjectFileState projectFileFound;
    // Whether a name in the folder of the project file at path (as a save journal names its
    // targets) is one of the files a save of that project writes: the project file, the side files
    // its file on disk names or a save would name, "fixlib.dat", the gap files and the stencil; with
    // the sub-folders those side files lie in, where a save in place writes.
    // projectName: the project file's name in its folder, when the caller resolved it already. The
    // project file is read through folder, the one the open or the save holds.
    static zlOwnFiles savedFileNames(const zlProjectFolder& folder, const QString& path,
                                     const QString& projectName = QString());
    // Grid, net structure and initial-gap files, rigidity, 3D rigidity, body (relative mode),
    // flexibility and monitor matrix files, in this order.
    QStringList projectInputFiles() const;
    // Every part model and, for parts with lines, its ".lef" file.
    QStringList partModelFiles() const;

    // --- Fixtures of the current stage and holes (scene/fixtures_and_holes.cpp) ---
    // The current stage; null when the index names none.
    zlStage* currentStageObject() const;
    zlHoleTerm* hole(int i) const;
    // Term i of the current stage; null without a current stage or for an index outside it.
    zlThroughConnectionTerm* fixture(int i) const;
    int fixtureCount() const;
    int fixtureIndex(const zlThroughConnectionTerm* term) const;
    int holeIndex(const zlHoleTerm* hole) const;
    void fixtureIndices(const QList<zlThroughConnectionTerm*>& terms, QList<int>& indices) const;
    void holeIndices(const QList<zlHoleTerm*>& list, QList<int>& indices) const;
    // First current-stage term equal to the given one; -1 when none.
    int findFixture(const zlThroughConnectionTerm& term) const;
    zlHoleTerm* holeOfComplexNode(int complexNode) const;
    zlHoleTerm* holeOfSubArea(int id) const;
    // The longest offset between the start positions of holes i and j over their common
    // parts; (3.4e36, 3.4e36, 3.4e36) when they share none or an index names no hole.
    zlV3d holeDistance(int i, int j) const;
    // (min, max) diameter of the current stage's rivets, fasteners and black-fix fasteners.
    void fixtureDiameterRange(float& minimum, float& maximum) const;
    // (min, max) of the shown force of the same terms.
    void fixtureForceRange(float& minimum, float& maximum) const;
    // The force shown for the fixture in Stiffness mode, rounded half away from zero.
    double fixtureValue(int i) const;
    double holeValue(int h) const;

    void setFixture(int i, zlThroughConnectionTerm* term);
    bool insertFixture(const zlThroughConnectionTerm& term, int position);
    bool addFixture(const zlThroughConnectionTerm& term);
    bool installFixtureInHole(const zlThroughConnectionTerm& templateTerm, int h);
    bool fillHoleWithDefault(int value, int h);
    bool setHoleFilled(int h, bool filled);
    bool setFastenerForce(int i, float force);
    bool removeFixtureAt(int i, bool iconFlag);
    bool removeFixture(const zlThroughConnectionTerm& term);
    bool removeFastenerByName(const QString& name);
    bool removeHole(zlHoleTerm* hole);
    // Puts the hole term at the position in the hole list (appended for a position outside
    // 0..holes.size()); the scene owns it. Null, the term deleted, when it is not a hole.
    zlHoleTerm* adoptHole(std::unique_ptr<zlThroughConnectionTerm> term, int position);
    // Every hole index held by a stage term, a clearance record or the default-fastener table
    // becomes map[index]; an index outside the map stays.
    void remapHoleReferences(const QVector<int>& map);
    void relinkHolesAndFixtures();
    // Stiffness mode: a fastener leaving its hole opens the stg point of that hole.
    void updateAfterFixtureChange(int i);

    QVector<zlHoleTerm*> holes; // owned, in hole order

    // --- Stages (scene/scene_stages.cpp) ---
    void setCurrentStage(int i);
    zlStage* addStage(const QString& name);
    // False, and nothing changed, for an index outside the list.
    bool deleteStage(int i);
    // Appends a copy of stage i, not current, named "<name> (copy)" (or "(copy 2)", ... where that
    // name is taken); false for an index outside the list.
    bool copyStage(int i);
    // Gives stage i the name; false when there is no stage i.
    bool renameStage(int i, const QString& name);
    // Appends the stage without making it current; the scene owns it.
    zlStage* adoptStage(std::unique_ptr<zlStage> stage);

    // --- Default-fastener table and the fastener-hole links file (scene/default_fasteners.cpp) ---
    void buildDefaultFastenerTable();
    int findDefaultFastenerByDiameter(float diameter) const;
    void addHoleToFastenerTable(zlHoleTerm* hole);
    void removeHoleFromFastenerTable(zlHoleTerm* hole);
    void applyDefaultFasteners();
    // The default-fastener entries that name the fastener `from` name `to` instead, and their
    // holes follow.
    void renameDefaultFastener(const QString& from, const QString& to);
    bool checkDefaultFastenerTable() const;
    QList<int> fastenersInHolesOfDiameter(float diameter) const;
    QList<int> fastenersWithName(const QString& name) const;
    // 0, or 12 when the file cannot be created. An empty name writes the project's default
    // name and stores it.
    int writeFastHoleLinks(const QString& projectPath, const zlFileTarget& file);
    // 0, 1 (no name, cannot be read) or 4 (empty, fewer link lines than announced).
    int readFastHoleLinks(const QString& fileName);

    // --- Side files: installed fixtures, fastener map, stages (scene/installed_fixtures_file.cpp,
    // scene/fastening_map_file.cpp, scene/stage_file.cpp) ---
    // "numFixtures=" and the text record of every term of the current stage (none without
    // one). False when the file cannot be opened for writing.
    bool writeFixtures(const zlFileTarget& target) const;
    // Appends the terms of the file to the current stage and links rivets, fasteners and
    // drills into their holes; a fixture of a missing hole is dropped, one in a filled hole
    // replaces the fixture there. False on any failure (terms read before stay); false without
    // a current stage. installed, when given, gets the number of terms the file added to the
    // stage (those dropped not counted).
    bool readFixtures(const QString& fileName, int* installed = nullptr);
    // The scales and one block of rows per part of every sub-area, each hole written once, in
    // hole order (arrangeHolesForMap first), with the holes deleted at open after the holes of
    // their sub-area. 0, or 1 when the file cannot be written.
    int writeFasteningMap(const zlFileTarget& file);
    // Gives each hole the sub-area it is written under and puts the holes in the order the
    // fastener map reads back, remapping every hole index when that order differs. Returns each
    // hole's row position in the written map (the deleted holes' rows counted in). applied
    // receives the order given to reorderHoles, empty when the holes stayed in place. With
    // logMisfits (the map writer's own call) each hole that fits no sub-area gets a log line.
    QVector<int> arrangeHolesForMap(QVector<int>* applied = nullptr, bool logMisfits = false);
    // Puts hole order[j] at position j and remaps every hole index held elsewhere to match.
    void reorderHoles(const QVector<int>& order);
    // The sub-areas in the order the fastener map lists them: those of the holes in hole order,
    // then those of the deleted holes, then the rest.
    QVector<int> mapBlockOrder() const;
    // Reads scales and holes, joining the rows of one sub-area into multi-part holes by their
    // row number. 0, 1 (cannot be read; its name and reason registered) or 3 (format error;
    // what was read before stays).
    int readFasteningMap(const QString& fileName, int partCount, int subAreaCount,
                         zlSearchForm form = zlSEARCH_INDEXED);
    // The first hole with that sub-area id and row number (index); null when none. A scan.
    zlHoleTerm* findHoleOfBlockRow(int subAreaId, int row) const;
    // The stage count and every stage record. An empty name writes the default name beside
    // the project file and stores it. False when the file cannot be written.
    bool writeStages(const zlFileTarget& target);
    // Appends the stages of the file; the stage flagged current becomes current, is linked to
    // the holes and gets its gravity loads. 0, or 1 (no name, cannot be opened, a count or a
    // record the file cannot hold).
    int readStages(const QString& fileName);

    // --- Coordinate grid and part-line tubes (scene/coordinate_grid.cpp) ---
    // Rebuilds every part-line tube with radius 10 x width.
    void setPartLineWidth(float width);
    // Replaces the grid by the named polylines of the file. 0, 1 (cannot be opened) or 3
    // (a point line without three coordinates, or a line count that does not match; then no
    // segment is built). The project's grid is a file of its held folder (targetOf); one the user
    // chose, an outside path.
    int readCoordinateGrid(const zlInputTarget& grid);
    // Rebuilds the grid tubes with radius gridScale and the part-line tubes with ten times it.
    int applyGridScale();
    // Stores a new grid scale and rebuilds the tubes when it changed by more than 1e-5; whether
    // it rebuilt them.
    bool setGridScale(float scale);

    std::vector<zlGridLine> gridLines; // one per label, same order
    QStringList gridLabels;
    float gridScale = 1.0f;

    // --- Hole glyphs, glyph models, library and indicators (scene/hole_glyphs.cpp,
    // scene/indicator_views.cpp) ---
    // Loads the fixture glyph models at the model and fastener scales, rebuilds the hole glyphs
    // and loads the fastening library from the project's folder, else the built-in copy. False
    // when the glyph models or both libraries cannot be read.
    bool loadLibrary(const QString& projectPath);
    // Loads the fastening library of the project: its folder's "fixlib.dat" as the open of that
    // project read it (read now when this scene opened no such project), else the built-in copy.
    // False when neither can be loaded.
    bool loadFastenerLibrary(const QString& projectPath);
    // Makes scale the fastener scale; once the glyph models are loaded, they are loaded again at
    // it, so that the fixtures are drawn at the new size. False when a model cannot be read.
    bool setFastenerScale(float scale);
    // One cone per part of every hole, sized by the model diagonal, the scale and the hole
    // size; existing cones are rebuilt in place. Also sizes the two shared spheres.
    void buildHoleGlyphs(float scale);
    // Gives each hole the normal of the first net node within 0.001 of its pivot.
    void resetHoleNormals(zlSearchForm form = zlSEARCH_INDEXED);
    void showHoleNormals();
    void showNetNormals();
    // Deletes every indicator sphere (both lists).
    void clearIndicators();
    // Deletes every indicator tube.
    void clearIndicatorLines();
    void showTrialNodes(float size, bool withQuadrangle);
    void showMeasurementPoints(float size, bool nodesAndQuadrangle);
    // The diagonal of the model box that sizes every glyph; 0 for an empty box.
    float modelDiagonal() const;

    // Colours of the trial nodes and of the measurement points.
    QColor subAreaMarkerColor = QColor(64, 255, 128);
    QColor subAreaMarkerColor2 = QColor(255, 128, 64);
    // Tubes of the normal and quadrangle views; owned.
    std::vector<zlGlGeoLine*> indicatorLines;
    // The indicator size the key handler passes to the views.
    float indicatorSize = 1.0f;

    // --- Picking, selection and screenshots (scene/scene_picking.cpp, scene/screenshots.cpp) ---
    // The first fixture of the current stage whose glyph the ray hits (index fixturePickBase()
    // + its position in the stage), else the hole of the nearest of the first 16 hole-glyph hits.
    bool pickFixture(const zlV3d& origin, const zlV3d& direction, int32_t& index) override;
    // The first pick id of a fixture: 10000, or the hole count when there are more holes, so that
    // a hole's id (its index) never names a fixture.
    int fixturePickBase() const { return std::max(10000, static_cast<int>(holes.size())); }
    // The nearest hit of the ray (display coordinates) on a shown part model: the point and,
    // when asked, the unit normal of the hit triangle in model coordinates. False, outputs
    // unchanged, when no shown part is hit.
    bool pickModelPoint(const zlV3d& origin, const zlV3d& direction, zlV3d& point, int32_t& part,
                        zlV3d* normal = nullptr);
    // Clears the list and fills it with what the window rectangle of the two corners holds in
    // the selection mode: 1 holes with a glyph vertex strictly inside (holes shown), 2 rivets,
    // fasteners and drills, 3 probes, 4 clamps (shown types) whose segment meets it. What lies
    // behind a perspective eye counts only up to the eye. True.
    bool selectInRectangle(const zlV2f& corner1, const zlV2f& corner2, const zlCamera& camera,
                           QVector<int>& indices) const;
    // The holes whose selected flag is set, in hole order.
    QList<zlHoleTerm*> selectedHoles() const;
    // The selected terms of the current stage in stage order: mode 2 rivets, fasteners and
    // drills, 3 probes, 4 clamps, any other mode every kind.
    QList<zlThroughConnectionTerm*> selectedFixtures(int mode) const;
    // Every member of the selection mode's group: mode 1 all hole indices; modes 2, 3 and 4 the
    // positions in the current stage of its rivets, fasteners and drills, probes or clamps;
    // nothing for another mode or without a current stage.
    QVector<int> selectionGroupIndices(int mode) const;
    // Appends every hole, the given one included, whose size is within 1e-5 of hole h's. True.
    bool holesOfSameDiameter(int h, QVector<int>& indices) const;
    // Clears the list and fills it, in stage order, with the terms of the current stage that
    // are identical to term i (term i included). True.
    bool selectIdenticalFixtures(int i, QVector<int>& indices) const;
    // Moves the point on the part of every selected hole by step along the hole's normal; a
    // step below 1e-5 in magnitude does nothing, and without a selected hole a warning shows.
    void moveSelectedHoles(int part, float step);
    // Moves the hole's position on the part by step along its normal; false when the hole does
    // not join the part.
    bool moveHoleByNormal(zlHoleTerm& hole, int part, float step) const;
    // The screenshot file for a sample: base name without ".bin" + "_scrsht" + number + ".png"
    // in folder + "/screenshots/" (made when missing); the number is the count of PNG files
    // there, raised to the first one that names no file.
    // folder: a folder of the project (reached through its folder, never through a link at its name)
    // or one the user chose outside it.
    static QString screenshotFileName(const zlFileTarget& folder, const QString& baseName);
    // The view's picture with the legend and the shown labels painted in, saved under a name
    // from the base name or, without one, from the save dialog, into the folder's "screenshots"
    // (folder: the project's, fileToWrite, or one the user chose, chosenTarget). False (reported)
    // when the picture cannot be taken or written; false, silently, when the dialog is cancelled.
    bool saveScreenshot(const zlFileTarget& folder, const QString& baseName);
    // The frame with the legend and the shown labels painted in.
    QImage screenshotImage(const QImage& frame) const;

    // --- Result textures and balls (scene/part_textures.cpp, scene/result_balls.cpp) ---
    // Recolours the junction mesh of the part slot by the shown result; false, doing nothing,
    // for a slot outside 0..partCount - 1.
    bool uploadPartTexture(int slot, const QVector<int>& keys);
    // Every slot with keys, then the Probe tree.
    void refreshPartTextures();
    // The result value at every term of the current stage passing through the part.
    void updateFixtureValues(int slot, const QVector<int>& keys);
    // Every junction corner takes its part colour.
    void resetPartTextures();
    void addPartItem(int slot, int key);
    // False when the key is not listed; else removes it and resets the part's junction colours.
    bool removePartItem(int slot, int key);
    // Radius of the result balls: 4 x the ball glyph's radius x ballScale.
    float resultBallRadius() const;
    // One ball per net node with a value of the shown kind; with show false or no texture
    // mode only the old balls go.
    void showNodeBalls(bool show);
    // One ball per hole (allHoles false: per empty hole) with a value; the colour range used,
    // (0, 0) without texture mode.
    void showHoleBalls(float& minimum, float& maximum, bool allHoles);
    // One ball per fastener coloured by its entry of the per-hole force list.
    void showFastenerForceBalls(const QVector<float>& forces);
    // One ball per loaded-part node of the active net coloured by log10 (1 + its force).
    void showNodeForceBalls(float& minimum, float& maximum);
    // Asks for a start quadrangle and shows the distance of every quadrangle from it along the
    // net as balls; the outputs keep their values when the dialog is cancelled.
    void plotGeodesicDistance(float& minimum, float& maximum);
    // Complex node -> the first hole listing it (what holeOfComplexNode finds), for passes
    // that look up many nodes.
    QHash<int, zlHoleTerm*> holesByComplexNode() const;

    float ballScale = 1.0f;
    // Replaces the net distance tool in the geodesic plot when set: one entry per quadrangle of
    // the part on the net, from the start quadrangle; none leaves the field empty.
    std::function<bool(const zlCalcNet& net, int startQuad, int part, std::vector<zlQuadDistance>& field)>
        geodesicDistanceField;

    // --- Scene drawing (scene/scene_drawing.cpp) ---
    // Parts, lines, fixtures, holes, net nodes, grid, projected and monitor points, result
    // balls, stg points, hole colours, then the arrows, colour scales and labels over the view.
    // Without a GL context only the display state (glyph placements, labels) is updated. 0.
    int32_t draw() override;
    // The glyphs of the shown terms of the list, in list order; minimum and maximum receive the
    // fastener colour range in force, (0, 0) when fasteners are not coloured by a value.
    QVector<zlFixtureGlyph> fixtureGlyphs(const QVector<zlThroughConnectionTerm*>& terms, float& minimum,
                                          float& maximum) const;
    // Draws those glyphs; the same range.
    void drawFixtures(const QVector<zlThroughConnectionTerm*>& terms, float& minimum, float& maximum);
    // Whether hole i is drawn as its own glyphs (no shown fixture in it, trees built, glyphs,
    // holes shown, its default-fastener entry shown).
    bool holeGlyphsShown(int i) const;
    // Places, colours and draws the glyphs of the shown holes, with their selection boxes.
    void drawHoles();
    void drawNetNodeBalls();
    void drawCoordinateGrid();
    void drawProjectedPoints();
    void drawStgPointSet(int i);
    // The grid colour into every coordinate-grid tube, and into every part-line tube.
    void applyGridColor();
    void applyPartLineColor();

    // --- Labels and colour scales over the view (scene/scene_labels.cpp) ---
    // Window rectangle of a label with the text at the model point; false when the point is
    // not in view (or there is no view).
    bool labelRect(const zlV3d& modelPoint, const QString& text, QRect& rect) const;
    // The info text of term i of the current stage and its anchor (model coordinates); false
    // when the term gets no label (no term, hidden type, no hole, no anchor).
    bool fixtureLabelText(int i, QString& text, zlV3d& anchor) const;
    // The label text of monitor point j from the checked Monitor tree items.
    QString monitorLabelText(int j) const;
    // legendLabel2 by gapScaleVisible; the fastener colour scale from the range when fasteners
    // are coloured by a value, else legendLabel shown unless holeColorMode is 3.
    void updateColourBars(float fastenerMinimum, float fastenerMaximum);
    void updateFixtureLabels();
    void updateMonitorLabels();
    // The point read-out at the projection of its model point (at the click while it has none).
    void updatePickLabel();
    // The fixture, monitor and read-out labels placed for the view's camera; a draw asks for it
    // once its paint is over.
    void placeLabels();
    // The places of the fixture, monitor and read-out labels.
    QVector<zlLabelPlace> labelPlaces() const;

    // --- Hole colouring and result vectors (scene/hole_colours.cpp) ---
    // The hole quantity of holeColorMode for the key part and its key list; false when the hole
    // has none (no complex node on the active net, no pair, no fastener for mode 2).
    bool holeColourValue(const zlHoleTerm& hole, int part, const QVector<int>& keys, float& value) const;
    // The range of the hole quantity over the holes, (0, 1e-5) when none has a value.
    void holeColorRange(float& minimum, float& maximum) const;
    // The hole glyphs the hole colouring recolours, in hole and part order.
    QVector<zlHoleColourGlyph> holeColourGlyphs(float minimum, float maximum) const;
    // With holeColorMode not 3: the hole colour scale and, with the vectors off, the recoloured
    // glyphs.
    void drawHoleColors();
    // One arrow per computation node of the active net with a magnitude of at least 1e-10.
    // The literal form looks the hole of each complex node up by a scan of the holes.
    QVector<zlResultArrow> resultArrows(zlSearchForm form = zlSEARCH_INDEXED) const;
    // Draws the arrows in window pixels; needs the overlay begun.
    void drawResultVectors();

    // --- Result queries over the counted nets (calc/result_queries.cpp) ---
    // Smallest (start 1e9) and largest (start -100) value of a result kind over the complex
    // nodes of the counted nets, for the whole model or seen from a part against its partners.
    float minQuantity(int kind) const;
    float maxQuantity(int kind) const;
    float minQuantityOfPart(int kind, int part, const QVector<int>& partners) const;
    float maxQuantityOfPart(int kind, int part, const QVector<int>& partners) const;
    // The range of the shown result kind over the visible parts and the parts with partners.
    float minShownValue() const;
    float maxShownValue() const;
    // The colour range of the shown result kind in a range mode, not yet widened: the kind's
    // whole range (global), the shown range (local) or the user's bounds, (0, 0) for a kind
    // without user bounds.
    void shownRange(int mode, float& minimum, float& maximum) const;
    // The value of the kind at a point of the part, interpolated in the net cell under it
    // (vertex: the point's position among the part's surface vertices, or -1); false (value
    // -1e10) when no counted net has a cell there with four corner values.
    bool gapAtPoint(int part, const QVector<int>& partners, const zlV3d& point, int kind, float& value,
                    int vertex) const;
    // Position in the net order plus one of the first flagged further net; 0 when none.
    int activeNetNumber() const;

    // --- Quadrangle search and holes on the nets (calc/quad_search.cpp, calc/hole_binding.cpp) ---
    // The net of that index: the base net for 0, further net index - 1 above; null when there
    // is none.
    zlCalcNet* netByIndex(int netIndex) const;
    // The base net and the further nets.
    int netCount() const;
    // The quadrangle of the part under the point among all of the net's quadrangles: the first
    // holding it, else the nearest within the tolerances (later wins ties). Its position in the
    // net's list, -1 when none; *quad (when given) receives it or null.
    int findQuadByScan(int part, const QVector<int>& partners, int netIndex, const zlV3d& point,
                       const zlNetQuad** quad) const;
    // The same among the quadrangles of the net's node of the part nearest to the point; the
    // position in that node's quadrangle list, -1 when none.
    int findQuadNearNode(int part, const QVector<int>& partners, int netIndex, const zlV3d& point,
                         const zlNetQuad** quad) const;
    // The cell of the quadrangle's grid that holds the point: its corner nodes and positions in
    // cell corner order; false (outputs unchanged) when no cell passes the box test.
    // The indexed form picks the cells from the quadrangle's cell grid, in the scan's order.
    bool findQuadCell(const zlV3d& point, const zlNetQuad* quad, int cornerNodes[4], zlV3d cornerPositions[4],
                      zlSearchForm form = zlSEARCH_INDEXED) const;
    // Binds every hole to the complex node under it in every net; each computation node serves
    // at most one hole per net, earlier holes choosing first.
    void bindHolesToNets(zlSearchForm form = zlSEARCH_INDEXED);
    // Binds one hole (one put back from a script record) to the nearest computation node of
    // each net that no other hole is bound to.
    void bindHoleToNets(zlHoleTerm* hole);
    // Smallest distance between the pivots of two holes; 3.4e38 with fewer than two holes.
    float minHoleDistance() const;
    // Position in the candidates of the hole without fixture (state -1) with the largest gap
    // above -10; -1 when none, best then -10.
    int bestFreeHole(const QVector<int>& candidates, QVector<int> states, float& best) const;

    // --- Stg point sets (initgap/scene_stg_points.cpp) ---
    // Appends a hidden flag for a new point set.
    void appendStencilFlag() { stgPointSetVisible.push_back(0); }
    // Appends a point set; the scene owns it. Every creator then calls appendStencilFlag.
    void appendStencilRecord(std::unique_ptr<zlStgPointSet> set);
    void appendStencilRecord(zlStgPointSet* set) { appendStencilRecord(std::unique_ptr<zlStgPointSet>(set)); }
    // Position of the first set of the part pair in either order; -1 when none.
    int stgPointSetIndex(int a, int b) const;
    // The node of the part nearest to p (the first of equally near ones); -1 when none.
    int nearestNodeOnPart(const zlV3d& p, int part) const;
    // The interpolation options of this scene.
    zlStgInterpolationSettings stgInterpolationSettings() const;
    // Slave values of the set and, unless the project is being opened (no scene shown in the
    // view then), its polynomials or splines.
    void updateStgInterpolation(zlStgPointSet& set) const;
    // Empties the best-fit lists, the stencil quadrangles and slot parts, and zeroes the counts.
    void clearBestFit();

    std::vector<std::unique_ptr<zlStgPointSet>> stgPointSets;
    std::vector<uint8_t> stgPointSetVisible;
    int32_t interpolationKind = 0;
    int32_t trigDegree = 4;
    int32_t splineGridFactor = 5000;
    bool naturalSpline = true;
    bool excludeBoundaryPoints = false;

    // --- Best-fit files, gaps and the reset of initial gaps (initgap/best_fit_files.cpp,
    // initgap/best_fit_gap_file.cpp, initgap/best_fit_reset.cpp) ---
    // bestFitPoints becomes a copy of bestFitPatternPoints.
    void restoreBestFitPoints();
    // The readers return 0, -1 when the file cannot be opened (as zlBestFitText::read opens it:
    // only a regular file, a file of the project through its folder), or the 1-based number (over
    // the non-empty lines) of the line at which the format check failed.
    // A pattern file "*.bfp", after clearBestFit; a failure leaves what was read before.
    int readBestFitPattern(const zlInputTarget& file);
    // A measurement file "*.bfm": appends its points to bestFitMeasurements and replaces
    // slotParts by its two part ids; its counts must equal numStencilNodes.
    int readBestFitMeasurements(const zlInputTarget& file);
    // Writes a measurement file from a source listing, taking positions and normals by point
    // name from the two lookup texts. 0; -1 without best-fit points, for a source that cannot be
    // read or has no lines, or an output that cannot be opened or is the source itself; else
    // the number of the source line whose row or lookup failed.
    int convertBestFitMeasurements(const zlFileTarget& source, const zlFileTarget& output,
                                   const QString& cwbText, const QString& owbText);
    // Gives every best-fit point its node id and gap and writes the gap file, named from the
    // measurement file with ".bfm" replaced by ".bfg" (with ".bfg" appended when it has none).
    // False, with nothing changed, when fewer than 2N measurements are loaded; false when the
    // file is not written.
    bool writeBestFitGap(const zlFileTarget& measurements);
    // The gap file zlNetScene::writeBestFitGap writes for the measurement file.
    zlFileTarget bestFitGapTarget(const zlFileTarget& measurements) const;
    // The gap of best-fit entry j interpolated in the best-fit quadrangle at the nearest
    // best-fit point; 0.0666 when there is none or the interpolation fails.
    float addNodeGap(int j) const;
    // The gap file from the members; false, nothing written, when N is 0 or less, the lists
    // are shorter than the counts, or the file cannot be written.
    bool writeBestFitGapFile(const zlFileTarget& file) const;
    // A gap file alone, after clearBestFit, into both point lists.
    int readBestFitGapFile(const zlInputTarget& file);
    // The GAP column of a gap file onto the loaded best-fit points in order; -2 when there are
    // none (before the file is opened); rows beyond the points are an error at the first, fewer
    // rows than points an error at the line after the last (the file ends early).
    int readBestFitGapValues(const zlInputTarget& file);
    // Initial gaps of the pairs between the best-fit parts from the best-fit points,
    // interpolated over the best-fit quadrangles; copies the net gap files into "BestFit/".
    void resetGapWithBestFit();

    bool bestFitLoaded = false;
    QVector<zlStgPoint> bestFitPatternPoints;
    QVector<zlBestFitPoint> bestFitMeasurements;
    QVector<zlStgPoint> bestFitPoints;
    std::vector<std::array<int32_t, 4>> gapQuadrangles;
    QVector<int> slotParts;
    int32_t numStencilNodes = 0;
    int32_t numAddNodes = 0;
    int32_t numQuadrangles = 0;
    int32_t numAddQuadrangles = 0;
    // The measurement file read last; its gap file is never written over it.
    QString bestFitMeasurementFile;

    // --- Stencil side file (initgap/stencil_side_file.cpp) ---
    // The stencil side file: 0, 1 when it cannot be opened, 3 when it is cut short or
    // implausible (no set of it is appended then).
    int readStencilFile(const QString& path);
    // Writes every set through a temporary file; false when the file cannot be written.
    bool writeStencilFile(const zlFileTarget& file) const;

    // --- Gap stencil files (initgap/gap_stencil_file.cpp) ---
    // A gap stencil text file: 0 read (also after Cancel at the rewrite question), the 1-based
    // number of the offending line after a format error, -1 cannot be opened (only a regular file
    // is, a file of the project through its folder), -2 a slot without master point, -3 neither a
    // stencil point nor a slot (an empty file, say). After a format error or a file that cannot be
    // read, the file's name and the fault in words are registered (zlErrorReason).
    int readGapStencil(const zlInputTarget& file);
    // Gap at p interpolated in the stencil quadrangles of the slot read last.
    float stencilGapAt(const zlV3d& p) const;
    // One stencil file per set, named from the chosen name ("_" partA "_" partB ".stg"); the
    // number of files written.
    int writeGapStencilFiles(const zlChosenPath& fileName) const;

    QVector<zlStencilPoint> stencilPoints;

    // --- Rigid reset of initial gaps by three stencil points (initgap/rigid_reset.cpp) ---
    // Rigid reset of the pivot part by the three stencil points (method m > 0, P points).
    void resetGapByThreePoints(int method, int pointCount);
    // The node moved along its normal by factor times the initial gap between its part a and
    // part b; (0, 0, 0) when the node is not of part a or no complex node pairs it with part b.
    zlV3d nodeGapPoint(int node, int partA, int partB, float factor) const;

    // --- Gaps at stg points from text files (initgap/stg_data_file.cpp) ---
    // Puts every sample of the file (mode: zlStgDataMode) on the masters, lets the writer
    // interpolate and save it, and writes the net gap file of sample k into the project's
    // "gaps_TEST" folder; the masters and initial gaps are restored at the end. 0 done, 1 a
    // file cannot be read, 4 a sample with the wrong number of values (box shown, masters
    // restored), 5 no point sets.
    int readStgData(const zlChosenPath& file, const std::function<void(int, int)>& progress, int mode,
                    int abSet, zlStgSampleWriter& writer);
    // The values in order to the masters of every set; false (box shown) for a wrong count.
    bool applyStgRowStandard(const QVector<float>& row, int line);
    // The values to the masters of the A/B set; M - 4 values are completed at the side ends.
    bool applyStgRowAB(const QVector<float>& row, int abSet, int firstLine);
    // Three C values per other set, then their D values; the other sets need one master count.
    bool applyStgRowCD(const QVector<float>& row, int abSet, int firstLine);
    // values[first..] to the set's masters in order, then its interpolation update.
    void setStgMasterValues(zlStgPointSet& set, const QVector<float>& values, int first);

    // --- Nastran and text exports, outside-solver exchange (scene/contact_bdf.cpp,
    // contact_zone_export.cpp, contact_forces.cpp, net_export.cpp, cfem_exchange.cpp) ---
    // Appends the contact-constraint cards of the active net's closed pairs (MPCADD, the
    // exchange model's MPC records, one MPC and GRID per added point, SPCADD, FORCE, SPCD,
    // SPC1) and "ENDDATA", also when no pair is closed. The number of added points, or -1 when
    // the device does not take every byte.
    int writeContactBdf(QIODevice& device, zlSearchForm form = zlSEARCH_INDEXED) const;
    // The nodes around the closed pairs of the active net's contact points, with positions,
    // normals and initial gaps; false when the file cannot be opened for writing or not every
    // byte is written.
    bool exportContact(const zlChosenPath& fileName, zlSearchForm form = zlSEARCH_INDEXED) const;
    // The closed pairs of the active net with their added grid points and the deck's set ids,
    // into the name with ".bdf" replaced by ".ntc" (in the file's own name, not its folder's); false
    // when the file cannot be opened or written completely.
    bool exportContactNtc(const zlChosenPath& fileName) const;
    // LOAD and large-field FORCE cards of the active net's node forces on the exchange model's
    // grids that the nodes lie on exactly (the exact location's node rule; indexed: through a
    // cell grid of the mesh nodes built once per call).
    QByteArray exportContactForces(zlSearchForm form = zlSEARCH_INDEXED) const;
    // One ".net" file per part beside the name (its extension dropped), a part whose file-safe
    // name an earlier part took with "_2", "_3", ... behind it: false, with the name registered,
    // when a part file cannot be created or written completely.
    bool exportNet(const zlChosenPath& fileName, zlSearchForm form = zlSEARCH_INDEXED) const;
    // Appends the part's nodes with results and its quadrangles; false (name registered) when
    // the file cannot be opened for appending or not every byte is written.
    bool writeNetPart(const zlChosenPath& fileName, int part, zlSearchForm form = zlSEARCH_INDEXED) const;
    // Scene nodes of the part without contact point or with one in an active net or the base
    // net, in scene order, each once.
    QVector<int> partNodes(int part, zlSearchForm form = zlSEARCH_INDEXED) const;
    // The first quadrangle with the id in the further nets that may replace a base quadrangle
    // (active ones, every one in precise mode); null when none.
    const zlNetQuad* activeQuad(int id, zlSearchForm form = zlSEARCH_INDEXED) const;
    // Reads the project's "cfem" folder: master deck, mesh, points, result path; projects the
    // points and writes "projections.dat". The first point not projected, or -1.
    int readCfem(const QString& projectFolder);
    // Writes the "_contact" copies of the master deck and its MPC include (with the contact
    // constraints), runs the outside solver on the copy and writes the result files. False
    // when a step fails (reported to the host or logged).
    bool runCfem();
    // Runs the program of the "OutsideSolverPath" setting on the deck in the deck's folder,
    // then reads its listing and writes the result files. 0, or the failing code (100, 101,
    // 103, 104; 1 when a result file is not written completely), shown in the error log (104
    // with the reader's words: the listing and why it was not read).
    int runOutsideSolver(const QString& deckPath);
    // Translations and rotations of the exchange model's result grids from the listing: 0, or
    // 104 (none kept) when it cannot be read as a text or a value of a result grid is not a
    // finite float; the reason, naming the listing, goes to zlSetErrorReason.
    int readF06(const QString& path, QVector<zlV3d>& translations, QVector<zlV3d>& rotations,
                zlSearchForm form = zlSEARCH_INDEXED) const;
    // "outCFEM.dat", "outGAP.dat" and the result path's file; false, with the file's name
    // registered (zlSetErrorFileName), when one cannot be created or written completely.
    bool writeCfemResults(const QVector<zlV3d>& translations, const QVector<zlV3d>& rotations) const;

    QString masterBdfPath;
    QString cfemOutputPath;
    // The project folder whose "cfem" folder readCfem read; runCfem writes only there.
    QString cfemFolder;
    std::unique_ptr<zlCfemModel> cfemModel;

    // --- Initial gaps onto the nets (initgap/init_gap_interpolation.cpp) ---
    // Rebuilds the polynomials (kind 1) or splines (kind 2) of every set; one warning box names
    // the part pairs whose sets fall back to linear interpolation.
    void warnLinearInterpolation();
    // Every pair of a part pair with a point set gets the set's gap and no computed gap; pairs
    // the lookup cannot reach take the inverse-square mean of the three nearest nodes with a
    // gap (those that never find three keep -5000 and are logged). Copies the net gap files
    // into "BestFit/" beside the project and sets calculationNeeded.
    // The literal form asks the net for the nearest nodes by repeated scans.
    void interpolateInitialGap(zlSearchForm form = zlSEARCH_INDEXED);
    // The first pair of the net in the sub-area joining node ids a and b (in this order): its
    // initial gap and the normal displacements of its two nodes. A scan of the net.
    bool findPairInitialGap(int netIndex, int subAreaId, int a, int b, float& gap, double& normalA,
                            double& normalB) const;
    // Copies every net's initial-gap file into the folder (name + "_initgap" + i + ".dat", the
    // source's own name when name is empty) with the current gaps, and the stencil file. False
    // at the first file that cannot be read or written or a row whose ids or gap are not
    // numbers; no target is changed then. With a staged set the copies are only staged there.
    bool writeInitGapDat(const QString& folder, const QString& name, zlStagedFiles* staged = nullptr,
                         zlSearchForm form = zlSEARCH_INDEXED);
    // The same into the targets named: each net's copy (gaps, one a net) and the stencil's (none
    // when empty).
    bool writeInitGapFiles(const QStringList& gaps, const QString& stencil, zlStagedFiles* staged = nullptr,
                           zlSearchForm form = zlSEARCH_INDEXED);

    // --- Fastenings from hole lists and fastening commands (scene/fastening_files.cpp) ---
    // Fills the listed holes (indices split at ";", ",", blanks, tabs and line breaks) with
    // their default fasteners in file order, replacing a fixture already there and computing
    // after each one. False when the file cannot be read, the default-fastener table stays
    // incomplete after its dialog (nothing installed), or a default fastener is not in the
    // library (the holes before it stay filled). installed, when given, gets the number of
    // fasteners installed, skipped the entries passed over (a word that is no hole number, a
    // number of no hole), each as the file gave it, in file order.
    bool loadFastenings(const zlChosenPath& list, int* installed = nullptr, QStringList* skipped = nullptr);
    // Installs the library entry into (or removes the fixtures from) every hole of the part
    // with one of the names; the number of holes changed. Problems are logged (logged then
    // true); a missing entry gives 0 without a line. The first argument is not used.
    int runFastCommand(const zlThroughConnectionTerm* term, int part, const QStringList& holeNames,
                       const QString& entryName, bool remove, bool& logged);

    // --- Gap sample files and initial-gap folders (scene/gap_samples.cpp) ---
    // The sample file of the initial (or computed) gaps of every pair; false, the file renamed
    // to ".bad" and logged, when a value is not a number or the file cannot be written.
    bool saveRandomGapToBinFile(const zlFileTarget& file, bool initial);
    // The gaps of every complex node and pair in scene order.
    void setInitialGaps(const QVector<QVector<float>>& sample);
    // A run puts back the initial gaps it found: the results it computed belong to gaps the
    // scene no longer holds, so until the next computation the computed gap of every pair is its
    // initial gap, and Calculate is asked for.
    void putInitialGapsBack(const QVector<QVector<float>>& sample);
    // Appends one entry per complex node with the initial gaps of its pairs.
    void initialGaps(zlGapSample& sample) const;
    // True when no complex node's largest computed gap exceeds x.
    bool maxGapNotAbove(float x) const;
    // Percentage of complex nodes whose largest computed gap is at least x; 0 without any.
    float percentPointsWithGapAtLeast(float x) const;
    // Counts the values per gap class (class 0 up to the first bound, class k above bound k - 1
    // up to bound k, the last class above every bound; negative values and NaN nowhere); the
    // number of counted values at most limit.
    int gapHistogram(QVector<float> values, QVector<int>& counts, float limit) const;
    // The contents of a gap sample file of this scene; empty when the name does not end in
    // "bin", the file cannot be read, is cut short, holds bytes past its last record, or a count
    // does not match. A sample of a project's folder (a cloud's, ownFileTarget) is the program's
    // own: it is read through the folder, no link followed on its way; one the user chose outside
    // (zlOutsidePath) by its name. Only a regular file is read, never a pipe waited on. An empty
    // sample registers the file with why (zlSetErrorFileName, zlSetErrorReason).
    QVector<QVector<float>> gapSampleList(const zlInputTarget& file) const;
    // Applies a gap sample file; false (with a box naming the fault when asked, and the fault
    // registered as gapSampleList registers it) when it is not one of this scene.
    bool readGapFile(const zlInputTarget& file, bool showMessage);
    // Applies a compact sample file (complete complex nodes only; the others get zeros), read as
    // gapSampleList reads.
    bool loadStatisticFromBin(const zlInputTarget& file, int unused);
    // One initial-gap file per net from the folder ("initgap" + net index, not followed by a
    // digit, first in name order); 0, 5 fewer candidates than nets, 6 none for a net, else the
    // net reader's code. Each file read is copied into the folder of the fastener map where that
    // lies in the project's folder, else into the project's folder itself, and the net names its
    // copy; note, when given, gets the words that say so for a map named outside the folder.
    int loadGapFromTxt(const QString& folder, QString* note = nullptr);

    // --- What the free-part solve reads (scene/motion_groups.cpp, calc/scene_net_nodes.cpp) ---
    std::vector<zlMotionGroup> motionGroups() const override;
    // The first complex node of the sub-area that holds the part's node with the id; an empty
    // record when none.
    zlComplexNode complexNodeFor(int subAreaId, int part, int id) const override;
    int subAreaMemberCount(int subAreaId) const override;

    // --- Gap bounds and trial points (verification/gap_bounds.cpp) ---
    // Rebuilds the gap class bounds and reads the quadrangle corners from "boundsVerifyGap.txt",
    // the trial points and the complex nodes to leave out from "trialPointsVerifyGap.txt" (both
    // in the project's "gaps_TEST" folder), sets the selection switch and, when it is on, the
    // selection; appends the trace of the trial points to "nearestCnodeTry.txt" in the current
    // folder. The literal form tests membership by scanning the lists. False, after a box naming
    // them, when a file that is there is refused (it cannot be read, ends inside its last line,
    // holds a value that is not finite, or gives nothing): its contents are not taken, and the
    // caller's run does not start.
    [[nodiscard]] bool verifyGapBounds(zlSearchForm form = zlSEARCH_INDEXED);

    QVector<float> gapClassBounds;
    // Corners of the verification quadrangle (model coordinates); complete with 4.
    QVector<zlV3d> gapQuadCorners;
    // The trial points of the verification (second marker view).
    QVector<zlMarkerBall> subAreaMarkerBalls;
    // The trial nodes of the verification (complex-node own indices) and their on flag; the
    // gap collectors and the statistics count only these while the flag is set.
    QVector<int> selectedSubAreas;
    bool subAreaSelectionOn = false;

    // --- Monitor point labels and balls (scene/monitor_labels.cpp) ---
    // One white label per monitor point, children of the view, in place of the labels made
    // before; their texts and places are set when the results are drawn.
    void createMonitorLabels();
    // Draws the shown monitor points as balls: the last ball's draw result, 0 when none was
    // drawn, -1 without a ball glyph.
    int32_t drawMonitorPoints();

    // --- Gravity and monitor values (calc/net_gravity.cpp, calc/monitor_values.cpp) ---
    // Reads a gravity list, gives every net it names its gravity matrices and returns the
    // direction scaled by the magnitude; (0, 0, 0) on any failure. A list of the project (a stage's)
    // and the files it names are the project's files (targetOf); a list the user chose anywhere, and
    // the files it names, are reached as that list is (zlFileTargetLike): by their names.
    zlV3d loadGravityFiles(const QString& listName);
    zlV3d loadGravityFiles(const zlChosenPath& list);
    // The component values of every monitor point from the normal loads of the net's nodes.
    void updateMonitorValues(const zlCalcNet* net);
    // One line per monitor point with its components checked in the workspace; false when the
    // file cannot be opened or written.
    bool reportMonitor(const zlChosenPath& fileName) const;

    // --- Runs over clouds of gap samples (verification/forces_cloud.cpp,
    // verification/verify_runs.cpp, verification/sample_cloud.cpp) ---
    // Computes, for every gap sample of the folder, the forces that bring the gaps down to gap
    // and collects each hole's mean and largest force: the history in "gaps_TEST/_forces_INFO.txt",
    // one file per hole in "gaps_TEST/Forces_histograms" and the table in resultsFile (".txt"
    // appended when the name lacks it). The initial gaps are put back. progress (op, value) may
    // be empty. False when the folder holds no sample, a sample cannot be read or the table
    // cannot be written (reported).
    bool calculateForcesForCloud(const std::function<void(int, int)>& progress, const QString& folder,
                                 const zlChosenPath& resultsFile, float gap);
    // Computes every sample of the folder and saves a picture of the view for each: once with
    // the installed fixtures and once more per set of the slave list, each set added before its
    // pass. The initial gaps are put back; the fixtures stay.
    void saveScreenshotsForCloud(const zlChosenPath& folder);
    // The verification of the installed fixtures (and of each set of the slave list after it)
    // over the gap samples of the folder: the share of gaps at or below each class bound for all
    // slots and the structure groups, per sample and per set, the node files and the results
    // file. The initial gaps are put back. False when the folder holds no sample, a sample cannot
    // be read, a computation fails or the default fasteners stay incomplete.
    // The folder is the user's choice: the records written into it (its "Verify in nodes") go
    // through the folder held where it lies in it, by its name elsewhere.
    bool verifyArrangementFolder(const zlChosenPath& folder, int unused, bool withHoles);
    // The same over a folder of the project's own (a series in its "gaps_TEST"), written only
    // through the folder held.
    bool verifyOwnArrangementFolder(const QString& folder, bool withHoles);
    // The run itself over the folder, its records written into cloud, the target of that folder.
    bool verifyArrangementIn(const QString& folder, const zlFileTarget& cloud, bool withHoles);
    // The verification of a fastening order (a "*.slv" file asked for) over the gap samples of
    // the folder: per sample every fixture removed, the listed holes filled one by one and the
    // final gaps tabulated. The initial gaps are put back. False on every early end.
    bool verifyGapArrange(const QString& folder);

    // --- Fastener arrangement runs (arrange/arrange_runs.cpp, arrange/trial_evaluation.cpp,
    // arrange/arrange_by_number.cpp, arrange/arrange_algorithms.cpp, arrange/arrange_add.cpp,
    // arrange/arrange_by_gap.cpp, arrange/arrange_rearrange.cpp) ---
    // The four runs: write their options to the log, collect the valid holes, check their
    // default fasteners, run the algorithm and hand its code to reportArrangeResult; they
    // return that code.
    int arrangeByNumber(bool selectedOnly, int number, float radius, int algorithm, int iterations,
                        float criterion, bool useCloud, const QString& cloudFolder);
    int rearrangeByNumber(bool selectedOnly, int number, float radius, int algorithm, int iterations,
                          float criterion, bool useCloud, const QString& cloudFolder);
    int arrangeByGap(bool selectedOnly, float requiredGap, float radius, int algorithm, int iterations,
                     bool useCloud, const QString& cloudFolder);
    int rearrangeByGap(bool selectedOnly, float requiredGap, float radius, int algorithm, int iterations,
                       bool useCloud, const QString& cloudFolder);
    // The valid holes: every hole without fixture (and selected with the flag), holeFilled 0.
    void collectEmptyHoles(zlArrangeOptions& options, bool selectedOnly) const;
    // Every hole (every selected one with the flag), holeFilled 1 where it holds a fixture.
    void collectHoles(zlArrangeOptions& options, bool selectedOnly) const;
    // True when the library holds the default fastener of every valid hole.
    bool validHolesHaveDefaultFasteners(const zlArrangeOptions& options) const;
    // Computes the active net with the fixtures of the current stage (the flag set first, so it
    // always computes).
    void evaluateArrangement();
    // The largest maximum gap over the samples of the folder; false when it holds none or one
    // cannot be read.
    bool cloudMaxGap(const QString& folder, float& out);
    // The mean over the samples of the percentage of points whose gap is at least x.
    bool cloudMeanPercent(const QString& folder, float x, float& out);
    // One greedy choice over the cloud: each sample votes for bestFreeHole; leader receives the
    // first position to reach the highest count, maxGap the largest maximum gap met. 0, or
    // zlARRANGE_GAP_UNREACHABLE when a sample leaves no hole, or zlARRANGE_CLOUD_ERROR.
    int cloudBallot(const zlArrangeOptions& options, const QVector<int>& placement, int& leader,
                    float& maxGap);
    // Terms of the current stage; with the flag, the selected holes that hold a fixture.
    int stageFixtureCount(bool selectedOnly) const;
    // Removes the stage terms at first + count - 1 down to first; positions past the end are
    // skipped.
    void removeLastFixtures(int first, int count);
    // Takes the fixture out of every valid hole, last first.
    void emptyValidHoles(const zlArrangeOptions& options);
    // The iterative arrangement by number (step 0 greedy, then moves within the radius); result
    // receives the scene holes of the best arrangement on codes 1 and 6.
    int arrangeFastenersByNumber(zlArrangeOptions& options, QVector<int>& result, bool byGap);
    int arrangeFastenersByGap(zlArrangeOptions& options, QVector<int>& result);
    int addFastenersByNumber(zlArrangeOptions& options, QVector<int>& result);
    int addFastenersByGap(zlArrangeOptions& options, QVector<int>& result);
    int rearrangeByModification(zlArrangeOptions& options, QVector<int>& result, bool decrease);
    int rearrangeDecreasing(zlArrangeOptions& options, QVector<int>& result, bool selectedOnly);
    int geodesicPositioning(zlArrangeOptions& options, QVector<int>& result);
    int geodesicTwoArrangements(zlArrangeOptions& options, QVector<int>& result);

    // --- Geodesic positioning (arrange/geodesic_arrangement.cpp, arrange/geodesic_two_patterns.cpp) ---
    // Orders every hole by the weighted geodesic max-min rule over the nodal forces (of the
    // current gaps shifted by the criterion, or aggregated over the cloud) and installs the
    // default fasteners of the first newCount + installed holes of the order; a result code.
    int arrangeGeodesic(zlArrangeOptions& options);
    // Splits as many holes as the run has valid holes between two arrangements built in turns
    // by the same rule and writes them as pattern files; nothing is installed. A result code.
    int arrangeGeodesicTwoPatterns(zlArrangeOptions& options);
    // Adds each selected force (indices into forces) to the weight of the hole nearest to its
    // node; a hole flagged in excluded is never nearest.
    void assignForcesToHoles(const QVector<QPair<float, float>>& forces, std::vector<double>& weights,
                             const std::vector<int>& selected, const std::vector<char>& excluded = {}) const;
    // Sets every weight to 0, assigns the forces leaving the excluded holes out, and gives the
    // excluded holes the weight -1.
    void assignForcesToHolesExcluding(const QVector<QPair<float, float>>& forces,
                                      std::vector<double>& weights, const std::vector<int>& selected,
                                      const std::vector<int>& excluded) const;
    // For each hole, the nearest of the first count records to its location.
    std::vector<int> holeVertices(const std::vector<zlNetDistanceRecord>& records, int count) const;
    // The location of hole h: its point on the lowest part it pierces below the group count,
    // else its pivot; false when there is no such hole.
    bool holeLocation(int h, zlV3d& location) const;
    // Aggregates the nodal forces of every sample of the folder: sums of F^p for p < 10, the
    // maxima for p >= 10; parts receive each node's part. progress(i, total) after each sample.
    // False (with the box) when a sample cannot be read.
    bool cloudNodalForces(const QStringList& samples, const QString& folder, float delta,
                          std::vector<double>& values, std::vector<int>& parts, int p, int extraSteps);

    // --- Random gap generation (verification/gap_generation.cpp, verification/four_part_gaps.cpp,
    // verification/random_gap_dialog.cpp) ---
    // Term count of the random gap generator, set by its dialog; it enters only the name of a
    // generated cloud folder (truncated to an integer).
    float randomTermCount = 200.0f;

    // --- Random force test (verification/random_force_run.cpp) ---
    // Record i holds the forces of current-stage term i.
    void saveFixtureForces(QVector<zlFixtureForceRecord>& records) const;
    // Term i takes the forces of record i back when its index field equals the record's.
    void restoreFixtureForces(const QVector<zlFixtureForceRecord>& records);
    // One draw per record around its forceN (deviation in percent), set on the fasteners only.
    void randomizeForcesUniform(float deviation, const QVector<zlFixtureForceRecord>& records);
    void randomizeForcesNormal(float deviation, const QVector<zlFixtureForceRecord>& records);
    // N trials of random fastener forces, each computed and written to
    // "gaps_TEST/random_forces_tests/random_fixinst_<i>[_failed].dat"; with the cloud, each trial
    // is also evaluated over a folder of gap samples into a results file (both asked for). The
    // forces and initial gaps are put back on every way out; failed is set only on true.
    bool randomForceTest(int& failed, float gapLimit, int trials, float deviation, bool uniform, bool cloud);
    // Appends one row to resultsFile (header first when it holds nothing): the cumulative share
    // of the active net's gaps at or below each class bound over every sample of the folder.
    // False, nothing appended, when the folder holds no sample; false when one cannot be read or
    // computed, or Stop ends the pass, whose box then says what written says: the pass is one
    // step of the run whose files it tells.
    bool verifyForcesOverCloud(const QString& folder, const zlChosenPath& resultsFile, int excludedPart,
                               const zlRunWritten& written);

  private:
    // The folder the open holds (heldFolder), and the host's folder ownFilesFolder opened for a
    // scene opened from no project file.
    std::shared_ptr<zlProjectFolder> m_folderHeld;
    // The open held a project's folder: its files are never reached by a folder's name since.
    bool m_openedFromProject = false;
    mutable std::shared_ptr<zlProjectFolder> m_hostFolder;
    std::unique_ptr<zlComputeDriver> m_computeDriver;
    // A placement of the labels is queued and not yet run (scene/scene_drawing.cpp).
    bool m_labelsPending = false;
};
