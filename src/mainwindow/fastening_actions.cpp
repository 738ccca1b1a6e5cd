// Fastening files, fastening command files, the current fixtures saved as a fixture file, a hole
// list or a summary, and the removal of every fixture.
#include "mainwindow/fastening_actions.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "mainwindow/file_messages.h"
#include "mainwindow/result_tables.h"
#include "scene/hole_list.h"
#include "scene/net_scene.h"

#include <QFile>
#include <QRegularExpression>

namespace
{

const char* const kCrLf = "\r\n";

// Makes the bytes the whole file; a failure, which leaves the old file, gives the box
// "Cannot write <file>: <reason>".
bool writeOrSay(const zlChosenPath& file, const QByteArray& bytes, const QString& title)
{
    const bool written = zlWriteWholeFile(file, bytes);
    const QString& fileName = file.path();
    if (!written)
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, title,
                                 zlCannotWriteText(fileName, zlFileLeaf(fileName)));
    return written;
}

// Whether the input opens as its loader reaches it: only a regular file (through a link, too),
// never a pipe or device waited on or read; why gets the reason when it does not.
bool opensAsInput(const zlInputTarget& input, QString* why)
{
    QFile probe;
    return zlOpenInputFile(probe, input, QIODevice::ReadOnly, why);
}

// The hole-list road of the load: the status the scene's loader leaves. The list is the user's
// choice, read by its name.
int loadHoleList(zlNetScene& scene, const zlChosenPath& list, QString* why)
{
    if (!opensAsInput(list, why))
        return zlFASTENING_UNREADABLE;
    int installed = 0;
    QStringList skipped;
    zlSetErrorFileName(QString());
    if (scene.loadFastenings(list, &installed, &skipped)) {
        if (installed == 0)
            return zlFASTENING_NONE_READ;
        if (skipped.isEmpty())
            return zlFASTENING_LOADED;
        // The words name the first few; the program log has each one.
        const int shown = 10;
        if (why)
            *why = skipped.mid(0, shown).join(QStringLiteral(", ")) +
                   (skipped.size() > shown ? QStringLiteral(", ...") : QString());
        return zlFASTENING_ENTRIES_SKIPPED;
    }
    // A list its reader refused (a zero byte in it, a line past the bound) is told with the
    // reader's words. Else the loader fails after an open file only for the default-fastener table
    // (its warning box is shown then) or a default fastener missing from the library.
    if (zlErrorFileName() == list.path() && !zlErrorReason().isEmpty()) {
        if (why)
            *why = zlErrorReason();
        return zlFASTENING_UNREADABLE;
    }
    return scene.checkDefaultFastenerTable() ? zlFASTENING_NOT_IN_LIBRARY : zlFASTENING_NO_DEFAULTS;
}

// The fixture-file road: reached as the scene's reader reaches it (a file of the project through
// its folder, any other by its name).
int readFixtureFile(zlNetScene& scene, const QString& fileName, QString* why)
{
    // Looked at as the reader reaches it: a file of the project through the folder the scene holds,
    // whatever the folder's name leads to now, so that the status speaks of the file that is read.
    if (!opensAsInput(scene.targetOf(fileName), why))
        return zlFASTENING_UNREADABLE;
    int installed = 0;
    zlSetErrorFileName(fileName); // the reader's refusal, if any, is the reason from here on
    if (!scene.readFixtures(fileName, &installed)) {
        if (why)
            *why = zlErrorReason();
        return zlFASTENING_BAD_FIXTURE_FILE;
    }
    return installed > 0 ? zlFASTENING_LOADED : zlFASTENING_NONE_READ;
}

// Whether the fixture is a rivet, fastener or drill.
bool isHoleFixture(const zlThroughConnectionTerm* term)
{
    return term && (term->type == zlTermRivet || term->type == zlTermFastener || term->type == zlTermDrill);
}

} // namespace

bool zlIsHoleListName(const QString& fileName)
{
    return fileName.contains(QLatin1String(".slv"));
}

void zlRefreshAfterLoading(zlNetScene& scene, zlLoadedResults results)
{
    scene.relinkHolesAndFixtures();
    zlHost* host = zlCurrentHost();
    host->rebuildTree(zlTREE_STAGE);
    host->rebuildTree(zlTREE_FASTENER);
    if (results == zlLOADED_NOT_COMPUTED)
        scene.setCalculationNeeded(true);
}

int zlLoadFasteningFile(zlNetScene& scene, const zlChosenPath& file, QString* why)
{
    const QString& fileName = file.path();
    if (zlIsHoleListName(fileName)) {
        const int status = loadHoleList(scene, file, why);
        zlRefreshAfterLoading(scene, zlLOADED_COMPUTED);
        return status;
    }
    const int status = readFixtureFile(scene, fileName, why);
    zlRefreshAfterLoading(scene, zlLOADED_NOT_COMPUTED);
    return status;
}

int zlLoadFasteningFileForOrder(zlNetScene& scene, const zlChosenPath& file, QString* why)
{
    const QString& fileName = file.path();
    if (zlIsHoleListName(fileName)) {
        const int status = loadHoleList(scene, file, why);
        zlRefreshAfterLoading(scene, zlLOADED_COMPUTED);
        return status;
    }
    if (zlStage* stage = scene.currentStageObject()) {
        if (stage->termCount() > 0)
            zlCurrentHost()->projectChanged();
        stage->clearTerms();
    }
    scene.relinkHolesAndFixtures();
    const int status = readFixtureFile(scene, fileName, why);
    zlRefreshAfterLoading(scene, zlLOADED_NOT_COMPUTED);
    return status;
}

bool zlTellFasteningLoad(int status, const QString& fileName, const QString& why)
{
    QString text;
    switch (status) {
    case zlFASTENING_LOADED:
    case zlFASTENING_NO_DEFAULTS: // the default-fastener warning has been shown
        return status == zlFASTENING_LOADED;
    case zlFASTENING_UNREADABLE:
        text = QStringLiteral("Cannot read ") + zlShownFileName(fileName) +
               (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        break;
    case zlFASTENING_NOT_IN_LIBRARY:
        text = QStringLiteral("A default fastener of a hole in %1 is not in the fastening library")
                   .arg(zlShownFileName(fileName));
        break;
    case zlFASTENING_BAD_FIXTURE_FILE:
        text = QStringLiteral("Cannot read the fixtures of ") + zlShownFileName(fileName) +
               (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        break;
    case zlFASTENING_ENTRIES_SKIPPED:
        text = QStringLiteral("Entries of %1 that are no hole of the project were skipped: %2 (the holes "
                              "it names are filled)")
                   .arg(zlShownFileName(fileName), why);
        break;
    default:
        text = (zlIsHoleListName(fileName) ? QStringLiteral("No fastener read from ")
                                           : QStringLiteral("No fixture read from ")) +
               zlShownFileName(fileName);
        break;
    }
    zlCurrentHost()->message(status == zlFASTENING_ENTRIES_SKIPPED ? zlMESSAGE_WARNING : zlMESSAGE_CRITICAL,
                             QStringLiteral("Load fastenings"), text);
    return false;
}

void zlLoadFasteningsByDialog(zlNetScene& scene, bool forOrder)
{
    zlHost* host = zlCurrentHost();
    const zlChosenPath name =
        host->openFileName(QStringLiteral("Load fastenings"), host->projectFolder(),
                           QStringLiteral("fixture format(*.dat *.slv);;All Files (*)"));
    if (name.isEmpty())
        return;
    QString why;
    zlTellFasteningLoad(forOrder ? zlLoadFasteningFileForOrder(scene, name, &why)
                                 : zlLoadFasteningFile(scene, name, &why),
                        name.path(), why);
}

QByteArray zlHoleListText(const zlNetScene& scene)
{
    QVector<int> fastened;
    for (int i = 0; i < scene.holes.size(); ++i) {
        const zlThroughConnectionTerm* f = scene.holes.at(i)->perforationStructure;
        if (f && f->type == zlTermFastener)
            fastened.append(i);
    }
    return zlHoleListBytes(fastened);
}

QByteArray zlFasteningSummary(const zlNetScene& scene)
{
    const zlStage* stage = scene.currentStageObject();
    QByteArray out;
    out += "Full number of installed fixtures;" + QByteArray::number(stage ? stage->termCount() : 0) + kCrLf;
    out += "Full number of holes;" + QByteArray::number(scene.holes.size()) + kCrLf;
    out += kCrLf;
    for (int p = 0; p < scene.project.partCount; ++p) {
        out += "Part:;" + scene.partName(p).toLatin1() + kCrLf;
        // The distinct names of the part's fixtures in holes, in order of first appearance.
        QStringList names;
        for (const zlHoleTerm* h : scene.holes) {
            const zlThroughConnectionTerm* f = h->perforationStructure;
            if (isHoleFixture(f) && f->partIndices.contains(p) && !names.contains(f->name))
                names << f->name;
        }
        int fixtures = 0;
        for (const QString& name : names) {
            out += "Fixture name:;" + name.toLatin1() + kCrLf;
            for (const zlHoleTerm* h : scene.holes) {
                const zlThroughConnectionTerm* f = h->perforationStructure;
                if (isHoleFixture(f) && f->name == name && f->partIndices.contains(p)) {
                    out += ";" + h->name.toLatin1() + kCrLf;
                    ++fixtures;
                }
            }
        }
        out += "Num of fixtures:;" + QByteArray::number(fixtures) + kCrLf;
        out += QByteArray("Empty holes:") + kCrLf;
        int empty = 0;
        for (const zlHoleTerm* h : scene.holes) {
            if (!h->perforationStructure && h->partIndices.contains(p)) {
                out += ";" + h->name.toLatin1() + kCrLf;
                ++empty;
            }
        }
        out += "Num of empty holes:; " + QByteArray::number(empty) + kCrLf;
        out += kCrLf;
    }
    return out;
}

bool zlSaveCurrentFixtures(const zlNetScene& scene)
{
    zlHost* host = zlCurrentHost();
    const QString title = QStringLiteral("Save fixinst file as ...");
    zlChosenPath file = host->saveFileName(title, host->projectFolder(),
                                           QStringLiteral("hole indices (*.dat);;All Files (*)"));
    if (file.isEmpty())
        return true;
    if (!file.path().contains(QLatin1String(".dat")))
        file = file.withSuffix(QStringLiteral(".dat"));
    if (scene.writeFixtures(file))
        return true;
    const QString& name = file.path();
    host->message(zlMESSAGE_CRITICAL, title, zlCannotWriteText(name, zlFileLeaf(name)));
    return false;
}

bool zlSaveCurrentHoleList(const zlNetScene& scene)
{
    zlHost* host = zlCurrentHost();
    const QString title = QStringLiteral("Save slv file as ...");
    zlChosenPath name = host->saveFileName(title, host->projectFolder(),
                                           QStringLiteral("hole indices (*.slv);;All Files (*)"));
    if (name.isEmpty())
        return true;
    if (!name.path().contains(QLatin1String(".slv")))
        name = name.withSuffix(QStringLiteral(".slv"));
    return writeOrSay(name, zlHoleListText(scene), title);
}

bool zlSaveFasteningSummary(const zlNetScene& scene)
{
    zlHost* host = zlCurrentHost();
    const QString title = QStringLiteral("Save export file as ...");
    const zlChosenPath name = host->saveFileName(
        title, host->projectFolder(), QStringLiteral("Excel (*.csv);;Text file (*.txt);;All Files (*)"));
    if (name.isEmpty())
        return true;
    return writeOrSay(name, zlFasteningSummary(scene), title);
}

bool zlRunFastCommandFile(zlNetScene& scene, const zlChosenPath& file)
{
    const QString& fileName = file.path();
    if (fileName.isEmpty())
        return false;
    zlHost* host = zlCurrentHost();
    const QString errorTitle = QStringLiteral("Error");
    // The user's choice, read by its name: only a regular file, never a pipe waited on.
    QByteArray bytes;
    QString why;
    if (!zlReadTextInput(file, &bytes, &why)) {
        host->message(zlMESSAGE_WARNING, errorTitle,
                      QStringLiteral("Cannot read ") + zlShownFileName(fileName) + QStringLiteral(": ") +
                          why);
        return false;
    }
    const QStringList t =
        QString::fromLatin1(bytes).split(QRegularExpression(QStringLiteral("[=\n\r]")), Qt::SkipEmptyParts);

    if (t.size() < 5) {
        host->message(zlMESSAGE_WARNING, errorTitle, QStringLiteral("Wrong file format"));
        return false;
    }
    int part = -1;
    if (t.at(0).trimmed().contains(QLatin1String("partName"), Qt::CaseInsensitive)) {
        const QString partName = t.at(1).trimmed();
        for (int p = 0; p < scene.project.partCount; ++p)
            if (scene.partName(p) == partName)
                part = p;
    }
    if (part < 0) {
        host->message(zlMESSAGE_WARNING, errorTitle, QStringLiteral("Wrong part name"));
        return false;
    }

    int firstHole = 3;
    bool reaming = false;
    QString fixtureName;
    const QString fixtureKey = t.at(2).trimmed();
    if (fixtureKey.contains(QLatin1String("fixtName"), Qt::CaseInsensitive) ||
        fixtureKey.contains(QLatin1String("fixName"), Qt::CaseInsensitive)) {
        firstHole = 4;
        const QString value = t.at(3).trimmed();
        if (value.contains(QLatin1String("reaming"), Qt::CaseInsensitive)) {
            reaming = true;
        } else {
            fixtureName = value;
            if (!scene.fastenerLibrary.findByName(fixtureName)) {
                host->message(zlMESSAGE_WARNING, errorTitle, QStringLiteral("Wrong fixture element name"));
                return false;
            }
        }
    }
    QStringList holeNames;
    for (int k = firstHole; k < t.size(); ++k)
        holeNames << t.at(k).trimmed().remove(QLatin1Char(' '));

    bool logged = false;
    const int handled = scene.runFastCommand(nullptr, part, holeNames, fixtureName, reaming, logged);
    const QString done = reaming ? QStringLiteral("reamed") : QStringLiteral("installed");
    const QString warnings = logged ? QStringLiteral("\r\nCheck some warnings in log file") : QString();
    if (handled == 0) {
        // A file that changed nothing says so: every hole of it was passed over.
        host->message(zlMESSAGE_WARNING, QStringLiteral("Run fastening command"),
                      QStringLiteral("No fixture element of %1 is %2").arg(zlShownFileName(fileName), done) +
                          warnings);
        return true;
    }
    host->message(zlMESSAGE_INFO, QStringLiteral("Run fastening command"),
                  QString::number(handled) + QStringLiteral(" fixture elements are ") + done + warnings);
    zlRefreshAfterLoading(scene, zlLOADED_NOT_COMPUTED);
    return true;
}

void zlRunFastCommandsByDialog(zlNetScene& scene)
{
    zlHost* host = zlCurrentHost();
    const QVector<zlChosenPath> files =
        host->openFileNames(QStringLiteral("Open files with commands"), host->projectFolder(),
                            QStringLiteral("command format(*.dat);;All Files (*)"));
    for (const zlChosenPath& name : files)
        if (!zlRunFastCommandFile(scene, name))
            return;
}
