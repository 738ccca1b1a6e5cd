// Sample files of a folder, the slave list of fastener sets and the installation of a set.
#include "verification/sample_cloud.h"

#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/text_lines.h"
#include "foundation/shown_text.h"
#include "scene/net_scene.h"
#include "script/command_stack.h"
#include "script/script_manager.h"

#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <sys/stat.h>

// Filters the entries by name and kind in the order zlListFolder delivers them; nothing is sorted
// here. A folder that cannot be listed gives the same empty list as one without samples, so
// callers test only for emptiness.
QStringList zlGapSampleFiles(const zlInputTarget& folder, zlSampleEntries entries)
{
    QVector<zlFolderEntry> found;
    QStringList samples;
    if (!zlListFolder(folder, found))
        return samples;
    const bool arrangement = entries == zlSAMPLES_ARRANGEMENT_FILES;
    for (const zlFolderEntry& entry : qAsConst(found)) {
        if (!entry.name.endsWith(QLatin1String(".bin"),
                                 arrangement ? Qt::CaseInsensitive : Qt::CaseSensitive))
            continue;
        // The kind comes from the entry's own mode bits. A folder named "a.bin" passes only under
        // zlSAMPLES_ANY_ENTRY, a link "b.bin" passes under all three choices, and ".c.bin" is
        // dropped only for the arrangement.
        const bool taken = entries == zlSAMPLES_ANY_ENTRY ||
                           (entries == zlSAMPLES_NO_FOLDER && !S_ISDIR(entry.mode)) ||
                           (arrangement && !entry.name.startsWith(QLatin1Char('.')) &&
                            (S_ISREG(entry.mode) || S_ISLNK(entry.mode)));
        if (taken)
            samples.append(entry.name);
    }
    return samples;
}

bool zlNoSampleRead(const QStringList& samples, const QString& title, const QString& folder)
{
    if (!samples.isEmpty())
        return false;
    zlCurrentHost()->message(zlMESSAGE_WARNING, title,
                             QStringLiteral("No gap sample read from ") + zlQuotedName(folder));
    return true;
}

QString zlUnreadSampleReason(const zlInputTarget& sample)
{
    // The registered reason counts only when its file name equals this sample's path; otherwise a
    // reason left by another file would be shown for this one.
    if (zlErrorFileName() == sample.path() && !zlErrorReason().isEmpty())
        return zlErrorReason();
    return QStringLiteral("it cannot be opened, or it holds no gap sample of this project's contact points");
}

bool zlReadCloudSample(zlNetScene& scene, const QString& folder, const QString& name, QString& why)
{
    const zlInputTarget sample = scene.ownFileTarget(folder + QLatin1Char('/') + name);
    // A reason registered for another read is no reason of this one.
    zlSetErrorFileName(QString());
    if (scene.readGapFile(sample, false))
        return true;
    why = zlUnreadSampleReason(sample);
    return false;
}

QString zlCloudStopText(const QString& name, int done, int total, bool computed, const QString& why)
{
    const QString what = computed
                             ? QStringLiteral("the computation of sample %1 failed").arg(zlQuotedName(name))
                             : QStringLiteral("sample %1 cannot be read").arg(zlQuotedName(name));
    // The numbers are filled into this literal before it is joined to the text holding the
    // sample's name, so a "%1" inside a file name is not taken for a placeholder.
    return what + QStringLiteral(", after %1 of %2 samples: ").arg(done).arg(total) +
           (why.isEmpty() ? QStringLiteral("it computed nothing") : why);
}

QString zlEmptyCloudText(const QString& folder)
{
    return QStringLiteral("the folder %1 holds no gap sample").arg(zlShownPath(folder));
}

namespace
{
// Holds one text for the whole program: a later note replaces an earlier one that nobody took.
QString g_cloudStop;
} // namespace

void zlNoteCloudStop(const QString& words)
{
    g_cloudStop = words;
}

QString zlTakeCloudStop()
{
    QString words;
    // The swap empties the kept text, so a second call returns an empty string until a new stop is
    // noted.
    words.swap(g_cloudStop);
    return words;
}

zlFailedSamples::zlFailedSamples(const QString& run) : m_run(run)
{
}

void zlFailedSamples::add(const QString& name, const QString& why)
{
    ++m_count;
    const QString reason = why.isEmpty() ? QStringLiteral("no result was computed") : why;
    // The write stands to the left of && so that it runs for every failure; with m_allLogged
    // first, one failed write would end the logging of all later samples. Once false, the flag
    // stays false.
    m_allLogged = zlProgramLog().writeLine(m_run + QStringLiteral(": ") + zlQuotedName(name) +
                                           QStringLiteral(" gave no result: ") + reason) &&
                  m_allLogged;
    // Both lists grow together, which lets named() pair them by index.
    if (m_named.size() < kNamed) {
        m_named.append(zlQuotedName(name));
        m_reasons.append(reason);
    }
}

QString zlFailedSamples::summary(int computed) const
{
    if (m_count == 0)
        return QString();
    return QStringLiteral("Samples computed: %1, failed: %2\r\n").arg(computed).arg(m_count) + named();
}

QString zlFailedSamples::named() const
{
    QStringList lines;
    for (int k = 0; k < m_named.size(); ++k)
        lines.append(m_named.at(k) + QStringLiteral(": ") + m_reasons.at(k));
    // With 5 failures and kNamed = 3, three lines name samples and others is 2.
    const int others = m_count - m_named.size();
    if (others > 0) {
        const QString log = zlProgramLog().fileName();
        const QString samples = others == 1 ? QStringLiteral("sample") : QStringLiteral("samples");
        // The log is pointed to only if every write succeeded and it has a file name. The last two
        // placeholders are filled in one call, so a percent sign in the path is not read as
        // another placeholder.
        if (m_allLogged && !log.isEmpty())
            lines.append(QStringLiteral("The other %1 failed %2 and why are in the program log %3")
                             .arg(others)
                             .arg(samples, zlShownPath(log)));
        else
            lines.append(QStringLiteral("The other %1 failed %2 could not all be written to the program log")
                             .arg(others)
                             .arg(samples));
    }
    return lines.join(QStringLiteral("\r\n"));
}

void zlReadSlavesList(const QString& folder, QStringList& lines, int& setCount, zlNetScene& scene,
                      bool undoable)
{
    // The 1 stands for the run with the fixtures already in place, before any set goes in; setting
    // it ahead of the read keeps it valid when the file is missing.
    setCount = 1;
    QStringList read;
    if (!zlReadTextLines(scene.ownFileTarget(folder + QStringLiteral("/__slavesList.txt")), read))
        return;
    lines = read;
    // This is a substring test on the first line only. The lines "No", "1 2" and "3" remove the
    // fixtures and leave two sets, so setCount becomes 3.
    if (!lines.isEmpty() &&
        (lines.first().contains(QLatin1String("no")) || lines.first().contains(QLatin1String("No")))) {
        if (undoable)
            zlRemoveFastenersOfRun(scene);
        else
            zlRemoveFixturesOutsideStack(scene);
        lines.removeFirst();
    }
    setCount += lines.size();
}

void zlRemoveFastenersOfRun(zlNetScene& scene)
{
    const zlScriptManagerBase* manager = zlCurrentScriptManager();
    zlRemoveFastenings(scene, manager ? manager->undoStack() : nullptr);
}

void zlRemoveFixturesOutsideStack(zlNetScene& scene)
{
    // Goes from the last index down, because removing an entry shifts those behind it and an
    // upward loop would skip some. Entries of type zlTermHole stay.
    for (int i = scene.fixtureCount() - 1; i >= 0; --i)
        if (scene.fixture(i)->type != zlTermHole)
            scene.removeFixtureAt(i, false);
    if (zlStage* stage = scene.currentStageObject())
        stage->clearHoleRecords();
    // Relinking waits until the loop is done, so that the links match the shortened fixture list.
    scene.relinkHolesAndFixtures();
    scene.setCalculationNeeded(true);
}

bool zlInstallSlaveSet(QStringList lines, int k, zlNetScene& scene)
{
    static const QRegularExpression separators(QStringLiteral("[, ;\t]"));
    QVector<int> indices;
    QSet<int> seen;
    // value(k) yields an empty string for a k outside the list, so such a set installs nothing and
    // the function returns true.
    for (const QString& part : lines.value(k).split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int h = part.toInt(&ok, 10);
        // "3, 5 3;x 7" gives 3, 5, 7: the repeat and the word drop out and the order of first
        // appearance is kept.
        if (ok && !seen.contains(h)) {
            seen.insert(h);
            indices.append(h);
        }
    }
    for (int h : indices) {
        if (h < 0 || h >= scene.holes.size())
            continue;
        // The fixture count is read afresh for each hole, as earlier passes may have raised it.
        // Holes filled before a failure keep their fasteners; nothing is rolled back.
        if (!scene.fillHoleWithDefault(scene.fixtureCount(), h))
            return false;
    }
    return true;
}

bool zlEnsureDefaultFasteners(zlNetScene& scene, const QString& title, const QString& notDone)
{
    if (scene.checkDefaultFastenerTable())
        return true;
    zlHost* host = zlCurrentHost();
    // Finishing the dialog is not enough: the table is checked again, since the user may have left
    // holes without a default.
    if (host->assignDefaultFasteners() && scene.checkDefaultFastenerTable())
        return true;
    host->message(zlMESSAGE_WARNING, title,
                  notDone +
                      QStringLiteral(": not every hole has a default fastener of the fastening library, "
                                     "and the fastener sets of the slave list need them. Nothing is "
                                     "written."));
    return false;
}

// Holds a reference to the scene, so the scene must outlive the keeper.
zlInitialGapsKeeper::zlInitialGapsKeeper(zlNetScene& scene) : m_scene(scene)
{
    m_scene.initialGaps(m_saved);
}

zlInitialGapsKeeper::~zlInitialGapsKeeper()
{
    restore();
}

// The saved copy is kept after use, so an early call and the destructor's later one put back the
// same gaps.
void zlInitialGapsKeeper::restore() const
{
    m_scene.putInitialGapsBack(m_saved);
}
