// Moving installed fixtures between the open scene and files, outside the undo stack: fastening
// files (fixture files and ".slv" hole lists), fastening command files, the fixture file and hole
// list of the current fixtures, and the semicolon-separated summary.
// Dialogs, boxes, tree rebuilds and the Calculate button go through the current host.
#pragma once

#include "foundation/chosen_path.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class zlNetScene;

// Outcome of installing the fastenings of a file.
enum zlFasteningLoadStatus {
    zlFASTENING_LOADED = 0,
    zlFASTENING_UNREADABLE = 1,       // the file cannot be opened, or is no text (a zero byte)
    zlFASTENING_NO_DEFAULTS = 2,      // a hole has no default fastener (warning box shown)
    zlFASTENING_NOT_IN_LIBRARY = 3,   // the hole list stopped at a default fastener not in the library
    zlFASTENING_BAD_FIXTURE_FILE = 4, // the fixture file could not be read completely
    zlFASTENING_NONE_READ = 5,        // the file was read, but not one fixture came of it
    zlFASTENING_ENTRIES_SKIPPED = 6   // the hole list installed its holes, but passed over entries
                                      // that are no hole of the project
};

// Whether a fastening file is read as a hole list: its name holds ".slv" (anywhere, case matters).
bool zlIsHoleListName(const QString& fileName);

// What a load left of the results: a hole list computes after every fastener it installs (its
// results are current unless a computation failed, and the scene's flag says which); a fixture
// file and a fastening command only install.
enum zlLoadedResults { zlLOADED_COMPUTED = 0, zlLOADED_NOT_COMPUTED = 1 };

// Relinks holes and fixtures and rebuilds the stage and fastener trees; after a load that did not
// compute, sets the calculation-needed flag and gives the Calculate button its changed state.
void zlRefreshAfterLoading(zlNetScene& scene, zlLoadedResults results);

// Installs the fastenings of the file: a hole list when the name holds ".slv" (anywhere, case
// matters), computed after every fastener, else a fixture file; then the refresh, whatever the
// outcome. why, when asked for, gets why a file that does not open or is no text
// (zlFASTENING_UNREADABLE) was not read ("it is a pipe, not a regular file"), why a fixture file was refused
// (zlFASTENING_BAD_FIXTURE_FILE, the file, line and field), or the entries a hole list passed over
// (zlFASTENING_ENTRIES_SKIPPED).
int zlLoadFasteningFile(zlNetScene& scene, const zlChosenPath& file, QString* why = nullptr);
// The same for a new order: a fixture file first replaces every term of the current stage.
int zlLoadFasteningFileForOrder(zlNetScene& scene, const zlChosenPath& file, QString* why = nullptr);
// Whether the load installed its whole file; when it did not, the box "Load fastenings" says why
// ("No fixture read from <file>", the entries a hole list skipped), except after the
// default-fastener warning a hole list has shown.
bool zlTellFasteningLoad(int status, const QString& fileName, const QString& why);
// The "Load fastenings" dialog, then zlLoadFasteningFile (or the order form) and its outcome told;
// a cancelled dialog does nothing.
void zlLoadFasteningsByDialog(zlNetScene& scene, bool forOrder);

// The hole list (zlHoleListBytes) of every hole, in hole order, that holds a fastener.
QByteArray zlHoleListText(const zlNetScene& scene);
// The semicolon-separated summary of the installed fixtures, part by part.
QByteArray zlFasteningSummary(const zlNetScene& scene);

// The save dialogs of the fixture file (".dat" added when the name lacks it), the hole list
// (".slv" added likewise) and the summary (no extension added). A file that cannot be written
// gives the box "Cannot write <file>"; false then. A cancelled dialog does nothing (true).
bool zlSaveCurrentFixtures(const zlNetScene& scene);
bool zlSaveCurrentHoleList(const zlNetScene& scene);
bool zlSaveFasteningSummary(const zlNetScene& scene);

// Runs one fastening command file: a part line, a fixture line (or "reaming") and hole names.
// False when the run of the remaining files is to end (unreadable file, a format, part or fixture
// error, each with its box); true otherwise, also when no hole was handled (a box says so).
bool zlRunFastCommandFile(zlNetScene& scene, const zlChosenPath& file);
// The "Open files with commands" dialog, then every chosen file in order until one ends the run.
void zlRunFastCommandsByDialog(zlNetScene& scene);
