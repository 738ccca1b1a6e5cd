// Sample files of a folder, the slave list of fastener sets and the installation of a set.
#include "verification/sample_cloud.h"

#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/text_lines.h"
#include "scene/net_scene.h"
#include "script/command_stack.h"
#include "script/script_manager.h"

#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <sys/stat.h>

QStringList zlGapSampleFiles(const zlFileTarget& folder, zlSampleEntries entries)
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
    zlCurrentHost()->message(zlMESSAGE_WARNING, title, QStringLiteral("No gap sample read from ") + folder);
    return true;
}

void zlReadSlavesList(const QString& folder, QStringList& lines, int& setCount, zlNetScene& scene,
                      bool undoable)
{
    setCount = 1;
    QStringList read;
    if (!zlReadTextLines(scene.ownFileTarget(folder + QStringLiteral("/__slavesList.txt")), read))
        return;
    lines = read;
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
    for (int i = scene.fixtureCount() - 1; i >= 0; --i)
        if (scene.fixture(i)->type != zlTermHole)
            scene.removeFixtureAt(i, false);
    if (zlStage* stage = scene.currentStageObject())
        stage->clearHoleRecords();
    scene.relinkHolesAndFixtures();
    scene.setCalculationNeeded(true);
}

bool zlInstallSlaveSet(QStringList lines, int k, zlNetScene& scene)
{
    static const QRegularExpression separators(QStringLiteral("[, ;\t]"));
    QVector<int> indices;
    QSet<int> seen;
    for (const QString& part : lines.value(k).split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int h = part.toInt(&ok, 10);
        if (ok && !seen.contains(h)) {
            seen.insert(h);
            indices.append(h);
        }
    }
    for (int h : indices) {
        if (h < 0 || h >= scene.holes.size())
            continue;
        if (!scene.fillHoleWithDefault(scene.fixtureCount(), h))
            return false;
    }
    return true;
}

bool zlEnsureDefaultFasteners(zlNetScene& scene)
{
    if (scene.checkDefaultFastenerTable())
        return true;
    return zlCurrentHost()->assignDefaultFasteners() && scene.checkDefaultFastenerTable();
}

zlInitialGapsKeeper::zlInitialGapsKeeper(zlNetScene& scene) : m_scene(scene)
{
    m_scene.initialGaps(m_saved);
}

zlInitialGapsKeeper::~zlInitialGapsKeeper()
{
    restore();
}

void zlInitialGapsKeeper::restore() const
{
    m_scene.putInitialGapsBack(m_saved);
}
