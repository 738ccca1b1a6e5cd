// A generated example project opened into a scene for the computation driver tests; the
// scripted host names the project folder and the program log is written there.
#pragma once

#include "example_test_scene.h"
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

class zlDriverProject : public zlExampleTestScene
{
  public:
    ~zlDriverProject() { zlProgramLog().reset(); }

    // Writes the project and opens it; false (with why) when a step fails.
    bool open(const zlExampleOptions& o, QString* why = nullptr)
    {
        const int status = openExample(o, false);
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
};
