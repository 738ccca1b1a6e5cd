// The coarse finite-element model: exact and nearest location of points on its faces.
#include "fem/bdf_model.h"
#include "fem/cfem_model.h"
#include "fem/fem_element.h"
#include "foundation/outside_path.h"
#include "qt_print.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// The flat unit square G1 (1,0,0), G2 (1,1,0), G3 (0,1,0), G4 (0,0,0) with GRID ids 101..104,
// and the triangle G5 (0,0,5), G6 (4,0,5), G7 (0,4,5), ids 105..107, facing +z.
zlCfemModel squareAndTriangle()
{
    zlProjectionMesh mesh;
    for (const zlV3d& p : {zlV3d(1, 0, 0), zlV3d(1, 1, 0), zlV3d(0, 1, 0), zlV3d(0, 0, 0), zlV3d(0, 0, 5),
                           zlV3d(4, 0, 5), zlV3d(0, 4, 5)})
        mesh.addNode(p);
    zlFemElementQuad4 quad;
    quad.corners = {1, 2, 3, 4};
    mesh.addElement(quad);
    mesh.addElement(std::vector<int32_t>{5, 6, 7});
    mesh.setGridIds({101, 102, 103, 104, 105, 106, 107});
    zlCfemModel model;
    model.setMesh(mesh);
    return model;
}

struct Expected {
    std::vector<int> ids;
    std::vector<double> weights;
};

void expectWeights(const zlNodeWeights& r, const Expected& e, double tolerance, const char* what)
{
    ASSERT_EQ(r.nodeIds.size(), int(e.ids.size())) << what;
    ASSERT_EQ(r.weights.size(), int(e.ids.size())) << what;
    for (size_t k = 0; k < e.ids.size(); ++k) {
        EXPECT_EQ(r.nodeIds[int(k)], e.ids[k]) << what << " node " << k;
        EXPECT_NEAR(r.weights[int(k)], e.weights[k], tolerance) << what << " node " << k;
    }
}

} // namespace

TEST(CfemModel, ExactLocation)
{
    zlCfemModel model = squareAndTriangle();
    struct Case {
        const char* what;
        zlV3d p;
        Expected expected;
        double tolerance;
    };
    const Case cases[] = {
        {"on node G2", zlV3d(1, 1, 0), {{102}, {1.0}}, 0.0},
        {"middle of edge G1 G2", zlV3d(1, 0.5f, 0), {{101, 102}, {0.5, 0.5}}, 0.0},
        {"quarter of edge G1 G2 from G1", zlV3d(1, 0.25f, 0), {{101, 102}, {0.75, 0.25}}, 0.0},
        {"middle of the closing edge G4 G1", zlV3d(0.5f, 0, 0), {{104, 101}, {0.5, 0.5}}, 0.0},
        // Bilinear weights of u = 0.25 (G4 to G1) and v = 0.5 (G4 to G3), in the order G3 G4 G1 G2.
        {"inside the square",
         zlV3d(0.25f, 0.5f, 0),
         {{103, 104, 101, 102}, {0.375, 0.375, 0.125, 0.125}},
         2e-5},
        // Barycentric weights of (1, 1) in the triangle: 1 - 1/4 - 1/4, 1/4, 1/4.
        {"inside the triangle", zlV3d(1, 1, 5), {{105, 106, 107}, {0.5, 0.25, 0.25}}, 1e-6},
    };
    for (const Case& c : cases)
        expectWeights(model.projectPoint(c.p, 1e-5), c.expected, c.tolerance, c.what);

    EXPECT_TRUE(model.projectPoint(zlV3d(2, 2, 0), 1e-5).isEmpty());
    EXPECT_TRUE(model.projectPoint(zlV3d(1, 1, 7), 1e-5).isEmpty()); // above the triangle
    EXPECT_TRUE(model.locatedPositions.empty());
}

// A face rising over its flat neighbour from their shared edge holds the neighbour's centre
// within its box and over its inside, but not on it.
TEST(CfemModel, ExactLocationNeedsThePointOnTheFace)
{
    zlProjectionMesh mesh;
    for (const zlV3d& p :
         {zlV3d(0, 0, 0), zlV3d(0, 2, 0), zlV3d(2, 2, 1), zlV3d(2, 0, 1), zlV3d(2, 2, 0), zlV3d(2, 0, 0)})
        mesh.addNode(p);
    mesh.addElement(std::vector<int32_t>{1, 2, 3, 4}); // rising, listed first
    mesh.addElement(std::vector<int32_t>{1, 6, 5, 2}); // flat
    mesh.setGridIds({1, 2, 3, 4, 5, 6});
    zlCfemModel model;
    model.setMesh(mesh);
    expectWeights(model.projectPoint(zlV3d(1, 1, 0), 1e-5), {{5, 2, 1, 6}, {0.25, 0.25, 0.25, 0.25}}, 2e-5,
                  "centre of the flat face");
    expectWeights(model.projectPoint(zlV3d(1, 1, 0.5f), 1e-5), {{3, 4, 1, 2}, {0.25, 0.25, 0.25, 0.25}}, 2e-5,
                  "centre of the rising face");
}

TEST(CfemModel, GridIdsOutsideTheTable)
{
    zlProjectionMesh mesh;
    mesh.addNode(zlV3d(1, 2, 3));
    mesh.addNode(zlV3d(4, 5, 6));
    zlCfemModel model;
    model.setMesh(mesh);
    EXPECT_EQ(model.projectPoint(zlV3d(4, 5, 6), 1e-5).nodeIds, QVector<int>({-2})); // no table
    mesh.setGridIds({7});
    model.setMesh(mesh);
    EXPECT_EQ(model.projectPoint(zlV3d(1, 2, 3), 1e-5).nodeIds, QVector<int>({7}));
    EXPECT_EQ(model.projectPoint(zlV3d(4, 5, 6), 1e-5).nodeIds, QVector<int>({-1})); // beyond the table
}

TEST(CfemModel, NearestFace)
{
    zlCfemModel model = squareAndTriangle();
    // Two units in front of the triangle: its foot (1, 1, 5) with the triangle's weights.
    const zlNodeWeights front = model.projectPointNearest(zlV3d(1, 1, 7), 10.0);
    expectWeights(front, {{105, 106, 107}, {0.5, 0.25, 0.25}}, 1e-6, "front");
    ASSERT_EQ(model.locatedPositions.size(), 1u);
    EXPECT_EQ(model.locatedPositions[0], zlV3d(1, 1, 5));

    // Two units behind it the triangle does not count (and the point is not over the square).
    EXPECT_TRUE(model.projectPointNearest(zlV3d(3, 0.5f, 3), 10.0).isEmpty());
    // Above the square: its bilinear point below, weights in the order G1 G4 G3 G2.
    const zlNodeWeights above = model.projectPointNearest(zlV3d(0.25f, 0.5f, 1), 10.0);
    expectWeights(above, {{101, 104, 103, 102}, {0.125, 0.375, 0.375, 0.125}}, 2e-5, "above the square");
    ASSERT_EQ(model.locatedPositions.size(), 2u);
    EXPECT_NEAR(model.locatedPositions[1].x, 0.25f, 2e-5f);
    EXPECT_NEAR(model.locatedPositions[1].y, 0.5f, 2e-5f);
    EXPECT_EQ(model.locatedPositions[1].z, 0.0f);

    // Far beyond the tolerance along z the faces are no candidates, even over their inside.
    EXPECT_TRUE(model.projectPointNearest(zlV3d(1, 1, 50), 10.0).isEmpty());
    EXPECT_EQ(model.locatedPositions.size(), 2u);
}

TEST(CfemModel, EqualDistancesKeepTheEarlierFace)
{
    zlProjectionMesh mesh;
    for (float z : {0.0f, 2.0f})
        for (const zlV3d& p : {zlV3d(1, 0, z), zlV3d(1, 1, z), zlV3d(0, 1, z), zlV3d(0, 0, z)})
            mesh.addNode(p);
    mesh.addElement(std::vector<int32_t>{5, 6, 7, 8});
    mesh.addElement(std::vector<int32_t>{1, 2, 3, 4});
    mesh.setGridIds({1, 2, 3, 4, 5, 6, 7, 8});
    zlCfemModel model;
    model.setMesh(mesh);
    const zlNodeWeights r = model.projectPointNearest(zlV3d(0.5f, 0.5f, 1), 10.0);
    expectWeights(r, {{5, 8, 7, 6}, {0.25, 0.25, 0.25, 0.25}}, 2e-5, "between two faces");
    ASSERT_EQ(model.locatedPositions.size(), 1u);
    EXPECT_NEAR(model.locatedPositions[0].z, 2.0f, 1e-6f);
}

TEST(CfemModel, ProjectAllAndTheProjectionsFile)
{
    zlCfemModel model = squareAndTriangle();
    // A1 on a node; B2 behind the triangle and beside the square; C3 far above both; D4 in front
    // of the triangle; E5 on an edge of the square.
    model.inputPoints = {zlV3d(1, 1, 0), zlV3d(3, 0.5f, 3), zlV3d(1, 1, 50), zlV3d(1, 1, 7),
                         zlV3d(0.5f, 0, 0)};
    for (const char* name : {"A1", "B2", "C3", "D4", "E5"})
        model.addPointName(name);
    EXPECT_EQ(model.projectAll(), 1);

    ASSERT_EQ(model.results.size(), model.locatedPositions.size());
    std::vector<int> owners;
    for (const zlNodeWeights& r : model.results)
        owners.push_back(r.owner);
    EXPECT_EQ(owners, std::vector<int>({0, 3, 4}));
    EXPECT_EQ(model.locatedPositions[0], zlV3d(1, 1, 0)); // an exact hit keeps the input point
    EXPECT_EQ(model.locatedPositions[1], zlV3d(1, 1, 5)); // the foot on the triangle
    EXPECT_EQ(model.locatedPositions[2], zlV3d(0.5f, 0, 0));

    QTemporaryDir dir;
    const QString fileName = QDir(dir.path()).filePath("projections.dat");
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    model.writeProjectedPoints(file);
    file.close();
    EXPECT_EQ(zlReadFileBytes(fileName), QByteArray("A1 1.000 1.000 0.000\r\nD4 1.000 1.000 5.000\r\n"
                                                    "E5 0.500 0.000 0.000\r\n"));

    // Nothing at all is written without results.
    zlCfemModel empty;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    empty.writeProjectedPoints(file);
    file.close();
    EXPECT_TRUE(zlReadFileBytes(fileName).isEmpty());
}

TEST(CfemModel, MeshWithoutElementsLocatesNodesOnly)
{
    zlProjectionMesh mesh;
    mesh.addNode(zlV3d(2, 0, 0));
    mesh.addNode(zlV3d(0, 2, 0));
    mesh.setGridIds({10, 20});
    zlCfemModel model;
    model.setMesh(mesh);
    model.inputPoints = {zlV3d(0, 2, 0), zlV3d(1, 1, 0), zlV3d(2, 0, 0)};
    EXPECT_EQ(model.projectAll(), 1);
    ASSERT_EQ(model.results.size(), 2u);
    EXPECT_EQ(model.results[0].nodeIds, QVector<int>({20}));
    EXPECT_EQ(model.results[1].nodeIds, QVector<int>({10}));
    EXPECT_EQ(model.results[1].owner, 2);
}

// A closed rectangular tube of quadrangles, skins flat and spars upright, with corner orders
// that make some faces point outward and some inward. Centroids moved off their face along the
// face normal (to either side) are located on their own face, by its four nodes.
TEST(CfemModel, OffsetCentroidsComeBackToTheirFaces)
{
    const int along = 6, around = 4;
    const float length = 3.0f, width = 1.0f, height = 0.5f;
    // Ring corners of a cross-section, counter-clockwise in y-z.
    const zlV3d ring[around] = {zlV3d(0, 0, 0), zlV3d(0, width, 0), zlV3d(0, width, height),
                                zlV3d(0, 0, height)};
    zlProjectionMesh mesh;
    std::vector<int32_t> gridIds;
    for (int i = 0; i <= along; ++i)
        for (int j = 0; j < around; ++j) {
            mesh.addNode(ring[j] + zlV3d(length * i / along, 0, 0));
            gridIds.push_back(1000 + 3 * int(gridIds.size()));
        }
    mesh.setGridIds(gridIds);
    std::vector<std::vector<int32_t>> faces;
    for (int i = 0; i < along; ++i)
        for (int j = 0; j < around; ++j) {
            const int32_t a = i * around + j + 1, b = i * around + (j + 1) % around + 1;
            const int32_t c = b + around, d = a + around;
            faces.push_back((i + j) % 2 ? std::vector<int32_t>{a, b, c, d}
                                        : std::vector<int32_t>{d, c, b, a});
        }
    zlCfemModel model;
    for (const std::vector<int32_t>& f : faces)
        mesh.addElement(f);
    model.setMesh(mesh);

    for (size_t e = 0; e < faces.size(); ++e) {
        const std::vector<int32_t>& f = faces[e];
        zlV3d centroid;
        for (int32_t id : f)
            centroid += mesh.position(id) * 0.25f;
        const zlV3d normal = (mesh.position(f[1]) - mesh.position(f[0]))
                                 .cross(mesh.position(f[3]) - mesh.position(f[0]))
                                 .unit();
        model.inputPoints.push_back(centroid + normal * (e % 3 ? 0.01f : -0.01f));
    }
    EXPECT_EQ(model.projectAll(), -1);
    ASSERT_EQ(model.results.size(), faces.size());
    for (size_t e = 0; e < faces.size(); ++e) {
        const zlNodeWeights& r = model.results[e];
        QVector<int> expected;
        for (int32_t id : faces[e])
            expected << mesh.gridId(id);
        QVector<int> got = r.nodeIds;
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "face " << e;
        double sum = 0.0;
        for (double w : r.weights) {
            EXPECT_NEAR(w, 0.25, 1e-4) << "face " << e;
            sum += w;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
}

// Points just off the faces of a real deck, near the centres of its quadrangles, are located on
// their own quadrangles.
TEST(CfemModel, WingboxFacePointsComeBackToTheirElements)
{
    auto loaded = std::make_unique<zlBdfModel>();
    ASSERT_TRUE(
        loaded->load(zlOutsidePath(QStringLiteral(ZELT_FEM_TEST_DATA "/wingbox_stitched_together-000.bdf"))));
    zlCfemModel model;
    model.setModel(std::move(loaded));
    const zlBdfModel& deck = *model.model();
    const zlProjectionMesh& mesh = model.mesh();
    ASSERT_EQ(mesh.nodeCount(), 2675);

    std::vector<QVector<int>> expected;
    for (size_t e = 0; e < deck.elements.size(); e += 7) {
        const zlFemElement& element = *deck.elements[e];
        if (element.cornerCount() != 4)
            continue;
        zlV3d g[4];
        QVector<int> grids;
        for (int k = 0; k < 4; ++k) {
            g[k] = mesh.position(element.corners[k]);
            grids << mesh.gridId(element.corners[k]);
        }
        // Near the centre, off the face by a hundredth of the shorter diagonal, on either side.
        const zlV3d centre = (g[0] + g[1] + g[2] + g[3]) * 0.25f;
        const zlV3d d1 = g[2] - g[0], d2 = g[3] - g[1];
        const zlV3d normal = d1.cross(d2).unit();
        const float offset = 0.01f * std::min(d1.length(), d2.length());
        model.inputPoints.push_back(centre + normal * (expected.size() % 2 ? offset : -offset));
        std::sort(grids.begin(), grids.end());
        expected.push_back(grids);
    }
    ASSERT_GT(expected.size(), 300u);
    EXPECT_EQ(model.projectAll(), -1);
    ASSERT_EQ(model.results.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QVector<int> got = model.results[i].nodeIds;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected[i]) << "point " << i;
        double sum = 0.0;
        for (double w : model.results[i].weights)
            sum += w;
        EXPECT_NEAR(sum, 1.0, 1e-5) << "point " << i;
    }
}
