// The net scene: defaults of a new scene, its destruction and the calculation-needed flag.
#include "scene/net_scene.h"

#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "fem/cfem_model.h"
#include "foundation/host.h"
#include "foundation/project_folder.h"
#include "view3d/gl_shapes.h"

zlNetScene::zlNetScene(zlGlWidget* view)
    : zlGlScene(view), calculation(std::make_unique<zlCalculation>(this)),
      gapClassBounds(defaultGapClassBounds()), m_computeDriver(std::make_unique<zlComputeDriver>())
{
    zlCurrentHost()->setCalculateState(zlCALC_NEEDED);
}

// Exact steps would give 39 and 16 values before the final 2. The rounding of the running sum
// decides whether a loop takes one more step just below its limit, so computing the bounds by
// multiplication could change their number.
QVector<float> zlNetScene::defaultGapClassBounds()
{
    QVector<float> bounds;
    for (float v = 0.01f; v < 0.4f; v += 0.01f)
        bounds.append(v);
    for (float v = 0.4f; v < 2.0f; v += 0.1f)
        bounds.append(v);
    bounds.append(2.0f);
    return bounds;
}

zlComputeSeam& zlNetScene::computeSeam() const
{
    return *m_computeDriver;
}

// The driver keeps only the pointer, so the seam must outlive its use here or be taken out with
// null first.
void zlNetScene::setComputeSeam(zlComputeSeam* seam)
{
    m_computeDriver->model = seam;
}

zlNetScene::~zlNetScene()
{
    qDeleteAll(groups);
    groups.clear();
    nodes.clear();
    complexNodes.clear();
    cfemModel.reset();
    // Reset by hand so that the calculation, which was given this scene, ends while the net set,
    // the holes and the held folder still exist.
    calculation.reset();
    netSet.reset();
    qDeleteAll(holes);
    qDeleteAll(holesDeletedAtOpen);
    holes.clear();
    gridLines.clear();
    clearIndicatorLines();
    for (zlGlSphere* b : markerBalls)
        delete b;
    markerBalls.clear();
    // The folder goes last: the calculation above finished writing its caches through it.
    m_folderHeld.reset();
}

void zlNetScene::setCalculationNeeded(bool needed, bool showRed)
{
    calculationNeeded = needed;
    // showRed wins over needed: the host can be told of a running calculation while the flag is
    // already false.
    zlCurrentHost()->setCalculateState(showRed ? zlCALC_RUNNING : needed ? zlCALC_NEEDED : zlCALC_CURRENT);
}
