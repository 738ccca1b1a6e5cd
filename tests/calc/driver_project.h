// A generated example project opened into a scene for the computation driver tests; the
// scripted host names the project folder and the program log is written there.
#pragma once

#include "scripted_host.h"
#include "test_files.h"
#include "test_scene.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "examples/example_project.h"
#include "foundation/log.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

#include <QTemporaryDir>

#include <memory>

class zlDriverProject
{
  public:
    zlDriverProject()
    {
        host.folder = dir.path();
        host.temp = dir.path();
    }
    ~zlDriverProject() { zlProgramLog().reset(); }

    // Writes the project and opens it; false (with why) when a step fails.
    bool open(const zlExampleOptions& options, QString* why = nullptr)
    {
        zlProgramLog().startFile(dir.path());
        scene = std::make_unique<zlNetScene>();
        const int status = zlOpenTestExample(*scene, options, dir.path(), false);
        if (status != 0 && why)
            *why = status == zlTEST_EXAMPLE_NOT_WRITTEN ? QString("generator")
                                                        : QString("openProject %1").arg(status);
        return status == 0;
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
