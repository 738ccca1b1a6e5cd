// The stages of the scene: which one is current, adding, deleting and copying them.
#include "calc/stage.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

#include <QSet>

void zlNetScene::setCurrentStage(int i)
{
    for (int k = 0; k < stages.size(); ++k)
        stages.at(k)->current = k == i;
    currentStage = i;
    // The stage file says which stage is current.
    zlCurrentHost()->projectChanged();
    setCalculationNeeded(true);
}

zlStage* zlNetScene::addStage(const QString& name)
{
    auto* stage = new zlStage;
    stage->name = name;
    stages.append(stage);
    setCurrentStage(stages.size() - 1);
    for (int k = 0; k < project.partCount; ++k)
        stage->partIndices.append(k);
    return stage;
}

zlStage* zlNetScene::adoptStage(std::unique_ptr<zlStage> stage)
{
    zlStage* added = stage.release();
    stages.append(added);
    return added;
}

bool zlNetScene::deleteStage(int i)
{
    if (i < 0 || i >= stages.size())
        return false;
    delete stages.takeAt(i);
    setCurrentStage(stages.isEmpty() ? -1 : 0);
    relinkHolesAndFixtures();
    return true;
}

bool zlNetScene::copyStage(int i)
{
    if (i < 0 || i >= stages.size())
        return false;
    const zlStage* source = stages.at(i);
    auto* stage = new zlStage;
    // The copy is told from its source by its name: "<name> (copy)", else the next free number.
    QSet<QString> taken;
    for (const zlStage* st : qAsConst(stages))
        taken.insert(st->name);
    stage->name = source->name + QStringLiteral(" (copy)");
    for (int n = 2; taken.contains(stage->name); ++n)
        stage->name = source->name + QStringLiteral(" (copy %1)").arg(n);
    stage->current = false;
    // Every kind is copied, black-fix fasteners included.
    stage->copyTermsFrom(source->terms());
    stage->partIndices = source->partIndices;
    stage->setGravityFileName(source->gravityFileName());
    stage->gravity = source->gravity;
    stages.append(stage);
    zlCurrentHost()->projectChanged();
    return true;
}

bool zlNetScene::renameStage(int i, const QString& name)
{
    if (i < 0 || i >= stages.size())
        return false;
    if (stages.at(i)->name != name) {
        stages.at(i)->name = name;
        zlCurrentHost()->projectChanged();
    }
    return true;
}
