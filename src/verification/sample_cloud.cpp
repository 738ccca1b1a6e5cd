// Sample files of a folder, the slave list of fastener sets and the installation of a set.
#include "verification/sample_cloud.h"

#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/host.h"
#include "foundation/reading/text_lines.h"
#include "scene/net_scene.h"
#include "script/command_stack.h"
#include "script/script_manager.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

QStringList zlGapSampleFiles(const QString& folder, bool filesOnly)
{
    const QDir::Filters filter = filesOnly ? QDir::Files : QDir::AllEntries | QDir::NoDotAndDotDot;
    QStringList samples;
    for (const QString& name :
         QDir(folder).entryList(filter | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase))
        if (name.endsWith(QLatin1String(".bin"), Qt::CaseSensitive))
            samples.append(name);
    return samples;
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
