// The cell grid of mesh nodes against the scan of the exact location's node rule: seeded meshes
// with repeated positions, points on, near and just outside the reach, the origin, and cells far
// smaller or larger than the reach.
#include "fem/cfem_model.h"
#include "fem/mesh_node_index.h"
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

float uniform(float lo, float hi)
{
    return lo + (hi - lo) * float(zlRandom()) / float(zlRANDOM_MAX);
}

// The rule as the exact location applies it: the first node in id order.
int32_t scanned(const zlProjectionMesh& mesh, const zlV3d& p, double tolerance)
{
    const float reach = p.length();
    if (!(reach > 0.0f))
        return 0;
    for (int32_t id = 1; id <= mesh.nodeCount(); ++id)
        if (tolerance > (mesh.position(id) - p).length() / reach)
            return id;
    return 0;
}

TEST(MeshNodeIndex, SameNodesAsTheScan)
{
    zlSetRandomState(4711);
    zlProjectionMesh mesh;
    std::vector<zlV3d> nodes;
    for (int k = 0; k < 400; ++k) {
        // Every fifth node repeats an earlier position: the smaller id must win.
        const zlV3d q = k % 5 == 4 ? nodes[std::size_t(zlRandom()) % nodes.size()]
                                   : zlV3d(uniform(-500, 500), uniform(-500, 500), uniform(-50, 50));
        nodes.push_back(q);
        mesh.addNode(q);
    }
    mesh.addNode(zlV3d(1e30f, 0, 0)); // no cell number: tested on every query
    std::vector<zlV3d> queries = {zlV3d(), zlV3d(1e30f, 0, 0), zlV3d(1e30f, 1e25f, 0)};
    for (const zlV3d& q : nodes) {
        const float reach = q.length();
        const float d = float(1e-5) * reach;
        queries.push_back(q);
        queries.push_back(q + zlV3d(d * 0.999f, 0, 0));
        queries.push_back(q + zlV3d(0, d * 1.0001f, 0));
        queries.push_back(q + zlV3d(0, 0, -d));
        queries.push_back(q + zlV3d(d * 0.6f, d * 0.6f, d * 0.5f));
        queries.push_back(zlV3d(uniform(-500, 500), uniform(-500, 500), uniform(-50, 50)));
    }
    const zlCfemModel model = [&] {
        zlCfemModel m;
        m.setMesh(mesh);
        return m;
    }();
    int found = 0;
    for (double cell : {1e-6, 0.02, 5.0, 1e4}) {
        SCOPED_TRACE(cell);
        const zlMeshNodeIndex index(mesh, cell);
        for (const zlV3d& p : queries) {
            const int32_t id = index.nodeAt(p, 1e-5);
            ASSERT_EQ(id, scanned(mesh, p, 1e-5)) << p.x << " " << p.y << " " << p.z;
            found += id > 0;
            // The exact location gives the node alone exactly then.
            const zlNodeWeights w = model.projectPoint(p, 1e-5);
            if (id > 0) {
                ASSERT_EQ(w.nodeIds.size(), 1);
                EXPECT_EQ(w.nodeIds.first(), mesh.gridId(id));
            }
        }
    }
    EXPECT_GT(found, 4 * 1000);
}

} // namespace
