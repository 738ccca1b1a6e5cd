// The generated example project opened as a scene: each plate's junction mesh takes the result
// texture against the other plate, corner by corner, for several grid sizes and spacings.
#include "examples/example_project.h"
#include "foundation/complex_node.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

struct OpenedExample {
    QTemporaryDir dir;
    zlScriptedHost host;
    zlGlWidget view;
    std::unique_ptr<zlNetScene> scene;

    explicit OpenedExample(const zlExampleOptions& options)
    {
        host.folder = dir.path();
        EXPECT_TRUE(zlWriteExampleProject(options, dir.path()));
        scene = std::make_unique<zlNetScene>(&view);
        EXPECT_EQ(scene->openProject(zlExampleProjectPath(options, dir.path())), 0);
    }
};

// The initial gap of net 0 at the model point (x, y), from the generator's stated field.
double exampleGap(const zlExampleOptions& o, double x, double y)
{
    if (o.tiny)
        return o.tinyGap;
    const double pi = 3.14159265358979323846;
    const double w = (o.gridSize + 1) * o.spacing;
    return 0.1 + 0.4 * std::sin(pi * x / w) * std::sin(pi * y / w);
}

} // namespace

TEST(ExampleTextures, EveryJunctionCornerHasTheGapAgainstTheOtherPlate)
{
    const struct Case {
        int n;
        double h;
        bool tiny;
    } cases[] = {
        {5, 10.0, false}, {5, 10.0, true},  {3, 1.0 / 3.0, false},
        {7, 0.3, false},  {2, 33.3, false}, {11, 33.3, false},
    };
    for (const Case& c : cases) {
        zlExampleOptions o;
        o.gridSize = c.n;
        o.spacing = c.h;
        o.tiny = c.tiny;
        OpenedExample t(o);
        for (int part = 0; part < 2; ++part) {
            const zlGlStl* model = t.scene->partModels[part];
            ASSERT_NE(model, nullptr);
            // The junction mesh is the net's (n − 1)² cells, two triangles each.
            ASSERT_EQ(model->secondaryTriangleCount, 2 * (c.n - 1) * (c.n - 1)) << c.n << " " << c.h;
            int failed = 0;
            for (int v = 0; v < 3 * model->secondaryTriangleCount; ++v) {
                const zlV3d d = model->secondaryVertices[model->secondaryTriangles[v]];
                const zlV3d p(d.z, d.x, d.y);
                float value = 0.0f;
                if (!t.scene->gapAtPoint(part, {1 - part}, p, zlComplexNode::kindInitialGap, value, v)) {
                    ++failed;
                    continue;
                }
                // Every corner is a net node, where the gap file's value (6 digits) holds.
                EXPECT_NEAR(value, exampleGap(o, p.x, p.y), 2e-6)
                    << "n " << c.n << " h " << c.h << " part " << part << " at " << p.x << " " << p.y;
            }
            EXPECT_EQ(failed, 0) << "n " << c.n << " h " << c.h << " part " << part;
        }
    }
}

TEST(ExampleTextures, BothPlatesColouredInBinaryMode)
{
    // Default example: gaps from 0.1 to 0.5 (at most 0.1 + 0.4 sin²(π/2) at the centre node).
    // With the bound 1 every corner is below it: magenta on both plates, shown against each other.
    zlExampleOptions o;
    OpenedExample t(o);
    zlNetScene& s = *t.scene;
    s.textureMode = zlTEXTURE_BINARY;
    s.rangeMode = zlRANGE_USER;
    s.resultKind = zlComplexNode::kindInitialGap;
    s.userRangeMin[1] = 0.0f;
    s.userRangeMax[1] = 1.0f;
    s.userRangeBound[1] = 1.0f;
    s.partItems[0].keys = {1};
    s.partItems[1].keys = {0};
    s.refreshPartTextures();
    for (int part = 0; part < 2; ++part) {
        const zlGlStl* model = s.partModels[part];
        ASSERT_GT(model->secondaryTriangleCount, 0);
        for (int v = 0; v < 3 * model->secondaryTriangleCount; ++v) {
            const zlV3d c = model->secondaryColors[model->secondaryTriangles[v]];
            EXPECT_EQ(c.x, 1.0f) << part << " " << v;
            EXPECT_EQ(c.y, 0.0f) << part << " " << v;
            EXPECT_EQ(c.z, 1.0f) << part << " " << v;
        }
    }
}
