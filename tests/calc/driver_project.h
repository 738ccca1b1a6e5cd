// A generated example project made into a scene for the computation driver tests: the project
// file, nets and gaps, the primal problems with their matrices and constraints, the dual and
// relative problems, one stage with the installed fasteners; the scripted host names the
// project folder and the program log is written there.
#pragma once

#include "scripted_host.h"
#include "test_files.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "calc/term_text_records.h"
#include "examples/example_project.h"
#include "foundation/log.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

class zlDriverProject
{
  public:
    zlDriverProject() { host.folder = dir.path(); }
    ~zlDriverProject() { zlProgramLog().reset(); }

    // Writes the project and builds its scene (without the dual and relative problems unless
    // derived is set); false (with why) when a step fails.
    bool open(const zlExampleOptions& options, QString* why = nullptr, bool derived = true)
    {
        auto fail = [&](const QString& text) {
            if (why)
                *why = text;
            return false;
        };
        zlProgramLog().startFile(dir.path());
        if (!zlWriteExampleProject(options, dir.path()))
            return fail("generator");
        scene = std::make_unique<zlNetScene>();
        if (scene->readProjectFile(zlExampleProjectPath(options, dir.path())) != 0)
            return fail("project file");
        const zlProjectDescription& d = scene->project;
        const int netCount = d.netCount;
        scene->netSet = std::make_unique<zlCalcNetSet>(scene.get());
        for (int i = 0; i < netCount; ++i) {
            auto* net = new zlCalcNet;
            net->scene = scene.get();
            net->index = i;
            net->active = i == 0;
            if (i == 0)
                scene->netSet->baseNet.reset(net);
            else
                scene->netSet->appendNet(net);
            if (net->readStructureFile(d.netStructureFiles.value(i), netCount) != 0)
                return fail("structure file");
            if (i > 0)
                net->copyComplexNodes();
            if (net->readGapNetFile(d.initialGapFiles.value(i), false) != 0)
                return fail("gap file");
        }
        scene->netSet->resetOrder();

        zlCalculation& c = *scene->calculation;
        const bool with3D = !d.rigidityMatrix3DFiles.isEmpty();
        const int per1D = d.rigidityMatrixFiles.size() / netCount;
        const int per3D = d.rigidityMatrix3DFiles.size() / netCount;
        for (int i = 0; i < netCount; ++i) {
            c.createProblem(i, false);
            if (c.loadRigidityMatrices(i, i * per1D, (i + 1) * per1D, d.rigidityMatrixFiles) != 0)
                return fail("rigidity");
            if (with3D) {
                c.createProblem(i, true);
                if (c.loadRigidityMatrices(i, i * per3D, (i + 1) * per3D, d.rigidityMatrix3DFiles) != 0)
                    return fail("3D rigidity");
            }
            c.buildConstraints(i);
            if (with3D)
                c.buildTangentialConstraints(i);
            for (bool is3D : {false, true}) {
                if (!derived || (is3D && !with3D))
                    continue;
                zlQuadraticProblem* primal = c.findProblem(i, 0, is3D, 0);
                auto dual = primal->makeDual(c.loadFlexibilityMatrices(i, i * per1D, d.netFlexFiles, is3D));
                dual->netIndex = i;
                dual->is3D = is3D;
                auto rel = primal->makeRelative(*dual);
                rel->netIndex = i;
                rel->is3D = is3D;
                c.problems.push_back(std::move(dual));
                c.problems.push_back(std::move(rel));
            }
        }

        zlStage* stage = scene->addStage("Initial stage");
        const QByteArray fixtures = zlReadFileBytes(d.fixtureInstalledFile);
        const char* position = fixtures.constData();
        const char* end = position + fixtures.size();
        while (position < end && *position != '\n')
            ++position;
        while (position < end && (*position == '\n' || *position == '\r'))
            ++position;
        while (position < end && zlReadTermTypeCode(position) == zlTermFastener) {
            auto* term = new zlFastenerTerm;
            const char* next = position;
            if (!term->readText(position, &next) || next <= position) {
                delete term;
                return fail("fixtures");
            }
            stage->addTerm(term);
            position = next;
        }
        scene->calculationNeeded = true;
        return true;
    }

    // The relative problems' matrices, built as the settings page builds them when the relative
    // form is chosen.
    bool buildRelative(int net, bool is3D)
    {
        zlCalculation& c = *scene->calculation;
        zlQuadraticProblem* primal = c.findProblem(net, 0, is3D, 0);
        zlQuadraticProblem* dual = c.findProblem(net, 1, is3D, 0);
        zlQuadraticProblem* rel = c.findProblem(net, 0, is3D, 1);
        return primal && dual && rel && primal->createRelativeRigidity(*rel, *dual);
    }

    zlQuadraticProblem* problem(int net, int dual, bool is3D, int relative) const
    {
        return scene->calculation->findProblem(net, dual, is3D, relative);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString log() const { return QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName())); }

    QTemporaryDir dir;
    zlScriptedHost host;
    std::unique_ptr<zlNetScene> scene;
};
