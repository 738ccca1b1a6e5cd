// Removal of a part's rigid motion on the tiny 3D example: holes at the nodes (10, 10),
// (20, 10) and (10, 20) of plate 0, displacements set by hand as a known shift and rotation.
#include "driver_project.h"

#include "calc/fixture_terms.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace
{

struct RigidMotion : ::testing::Test {
    void SetUp() override
    {
        zlExampleOptions o;
        o.gridSize = 2;
        o.tiny = true;
        o.threeD = true;
        o.holeNodes = {0, 1, 2};
        QString why;
        ASSERT_TRUE(p.open(o, &why)) << why.toStdString();
        ASSERT_EQ(scene().holes.size(), 3);
        scene().holes[0]->name = "H07";
        scene().holes[1]->name = "H08";
        scene().holes[2]->name = "H123";
        auto record = std::make_unique<zlButtstrapRecord>();
        record->partName = scene().partName(0);
        calc().buttstrapRecords.push_back(std::move(record));
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(p.dir.path());
        // Plate 0's hole nodes, by position.
        for (int i : scene().netSet->baseNet->nodeIndicesOfPart(0, false)) {
            const zlNetNode& n = scene().node(i);
            ASSERT_TRUE(n.is3D);
            if (n.position.x < 15 && n.position.y < 15)
                centre = i;
            else if (n.position.y < 15)
                east = i;
            else if (n.position.x < 15)
                north = i;
            else
                corner = i;
        }
        ASSERT_GE(centre, 0);
        ASSERT_GE(east, 0);
        ASSERT_GE(north, 0);
        ASSERT_GE(corner, 0);
    }
    void TearDown() override { QDir::setCurrent(oldCurrent); }

    zlNetScene& scene() { return *p.scene; }
    zlCalculation& calc() { return *p.scene->calculation; }
    void setDisplacement(int i, const zlV3d& d)
    {
        zlNetNode n = scene().node(i);
        n.displacement = d;
        scene().setNode(i, n);
    }
    void expectDisplacement(int i, const zlV3d& d, float tolerance = 1e-6f)
    {
        const zlV3d u = scene().node(i).displacement;
        EXPECT_NEAR(u.x, d.x, tolerance) << i;
        EXPECT_NEAR(u.y, d.y, tolerance) << i;
        EXPECT_NEAR(u.z, d.z, tolerance) << i;
    }
    QStringList lines(const QString& name) const
    {
        QFile f(QDir(p.dir.path()).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList l = QString::fromLatin1(f.readAll()).split("\r\n");
        l.removeLast(); // after the last line end
        return l;
    }
    // A rotation by 0.01 about z through the centre node: (0, 0.1, 0) at east, (-0.1, 0, 0) at north.
    void rotationAboutCentre(const zlV3d& shift = zlV3d())
    {
        setDisplacement(centre, shift);
        setDisplacement(east, zlV3d(0, 0.1f, 0) + shift);
        setDisplacement(north, zlV3d(-0.1f, 0, 0) + shift);
        setDisplacement(corner, zlV3d(5, 5, 5));
    }

    zlDriverProject p;
    QString oldCurrent;
    int centre = -1, east = -1, north = -1, corner = -1;
};

TEST(HoleNumber, FromTheEndOfTheName)
{
    const std::vector<std::pair<QString, int>> cases = {{"H07", 7}, {"H123", 23}, {"H5", 5},    {"5", 5},
                                                        {"", 0},    {"H7a", 0},   {"NONAME", 0}};
    for (const auto& c : cases) {
        zlHoleTerm h;
        h.name = c.first;
        EXPECT_EQ(h.numberFromName(), c.second) << c.first.toStdString();
    }
}

TEST_F(RigidMotion, CentreHoleRotationIsRemovedAndBothFilesAppend)
{
    calc().autoRotationCentre = false;
    calc().removeRotation = true;
    calc().buttstrapRecords[0]->centreHole = 7; // "H07", the node at (10, 10)
    rotationAboutCentre();
    const QVector<zlV3d> c = calc().applyRigidMotion(0, 0);
    ASSERT_EQ(c.size(), 1);
    EXPECT_NEAR(c[0].x, -0.1f / 3, 1e-7f);
    EXPECT_NEAR(c[0].y, 0.1f / 3, 1e-7f);
    EXPECT_EQ(lines("finRotAxis.txt"), QStringList{"0  0  0.01"});
    // One line per node other than the centre.
    ASSERT_EQ(lines("rotAxis.txt").size(), 2);
    EXPECT_EQ(lines("rotAxis.txt")[0], "0  0  0.01");
    for (int i : {centre, east, north})
        expectDisplacement(i, zlV3d());
    expectDisplacement(corner, zlV3d(5, 5, 5), 0); // not a hole node
    // The removed motion w = ω × r + C pushes back through K = 100 I on its in-plane part.
    const auto expectForce = [this](int i, const zlV3d& f) {
        const zlV3d r = scene().node(i).reactionForce;
        EXPECT_NEAR(r.x, f.x, 1e-4f) << i;
        EXPECT_NEAR(r.y, f.y, 1e-4f) << i;
        EXPECT_NEAR(r.z, f.z, 1e-4f) << i;
    };
    expectForce(centre, c[0] * 100);
    expectForce(east, (zlV3d(0, 0.1f, 0) + c[0]) * 100);
    expectForce(north, (zlV3d(-0.1f, 0, 0) + c[0]) * 100);
    expectForce(corner, zlV3d());

    // Applying again appends to both files.
    rotationAboutCentre();
    calc().applyRigidMotion(0, 0);
    EXPECT_EQ(lines("finRotAxis.txt"), (QStringList{"0  0  0.01", "0  0  0.01"}));
    EXPECT_EQ(lines("rotAxis.txt").size(), 4);
}

TEST_F(RigidMotion, ShiftAndZOnly)
{
    // Every hole node moved by the same d: C = d, the shift removal zeroes them, no rotation.
    calc().autoRotationCentre = false;
    calc().removeShift = true;
    calc().removeRotation = true;
    calc().buttstrapRecords[0]->centreHole = 7;
    const zlV3d d(0.25f, -0.5f, 0.125f);
    for (int i : {centre, east, north})
        setDisplacement(i, d);
    const QVector<zlV3d> c = calc().applyRigidMotion(0, 0);
    EXPECT_EQ(c[0], d);
    for (int i : {centre, east, north})
        expectDisplacement(i, zlV3d(), 0);
    EXPECT_EQ(lines("finRotAxis.txt"), QStringList{"0  0  0"});

    // Only z: a tilt about x at east ((0, 0, 0.1) at r = (10, 0, 0) gives (0, -0.01, 0)) is
    // listed per node but left out of the mean.
    calc().removeShift = false;
    setDisplacement(centre, zlV3d());
    setDisplacement(east, zlV3d(0, 0.1f, 0.1f));
    setDisplacement(north, zlV3d(-0.1f, 0, 0));
    calc().removeRotationZ = true;
    calc().applyRigidMotion(0, 0);
    EXPECT_EQ(lines("rotAxis.txt")[2], "0  -0.01  0.01");
    EXPECT_EQ(lines("finRotAxis.txt")[1], "0  0  0.01");
    expectDisplacement(east, zlV3d(0, 0, 0.1f));
    expectDisplacement(north, zlV3d());
}

TEST_F(RigidMotion, AutomaticCentre)
{
    // Rotation 0.01 about z through (15, 5): the lines perpendicular to the tangential
    // displacements of the nodes meet there.
    calc().removeRotation = true;
    const zlV3d omega(0, 0, 0.01f);
    for (int i : {centre, east, north}) {
        const zlV3d r = scene().node(i).position - zlV3d(15, 5, 0);
        setDisplacement(i, omega.cross(r));
    }
    calc().applyRigidMotion(0, 0);
    ASSERT_EQ(lines("finRotAxis.txt").size(), 1);
    EXPECT_EQ(lines("rotAxis.txt").size(), 3); // no centre node
    for (int i : {centre, east, north})
        expectDisplacement(i, zlV3d(), 1e-6f);
}

TEST_F(RigidMotion, WithoutAUsableCentreThePartStaysUnchanged)
{
    calc().removeRotation = true;
    // Automatic rule: the still centre node has a zero y component.
    rotationAboutCentre();
    calc().applyRigidMotion(0, 0);
    calc().removeShift = true;
    // Only the centre hole selected: the other holes belong to plate 0 no more.
    calc().autoRotationCentre = false;
    calc().buttstrapRecords[0]->centreHole = 7;
    for (int h : {1, 2})
        scene().holes[h]->partIndices = {1};
    calc().applyRigidMotion(0, 0);
    // No selected node: no hole of the part.
    scene().holes[0]->partIndices = {1};
    calc().applyRigidMotion(0, 0);
    expectDisplacement(centre, zlV3d(), 0);
    expectDisplacement(east, zlV3d(0, 0.1f, 0), 0);
    expectDisplacement(north, zlV3d(-0.1f, 0, 0), 0);
    EXPECT_TRUE(lines("rotAxis.txt").isEmpty());
    EXPECT_TRUE(lines("finRotAxis.txt").isEmpty());
}

TEST_F(RigidMotion, RestorePutsBackTheStoredValuesAsFarAsTheyReach)
{
    rotationAboutCentre();
    // The values as a 3D computation leaves them, in the net's node order.
    zlButtstrapRecord& record = *calc().buttstrapRecords[0];
    for (int i : scene().netSet->baseNet->computationNodeIndices(false))
        if (scene().node(i).partIndex == 0) {
            record.displacements.append(scene().node(i).displacement);
            record.forces.append(scene().node(i).reactionForce);
        }
    ASSERT_EQ(record.displacements.size(), 4);
    calc().removeRotation = true;
    calc().autoRotationCentre = false;
    calc().buttstrapRecords[0]->centreHole = 7;
    calc().applyRigidMotion(0, 0);
    expectDisplacement(east, zlV3d());
    calc().restoreRigidMotion(0, 0);
    expectDisplacement(east, zlV3d(0, 0.1f, 0), 0);
    expectDisplacement(north, zlV3d(-0.1f, 0, 0), 0);

    // Stored vectors shorter than the node list: the nodes past their end keep their values.
    calc().buttstrapRecords[0]->displacements.clear();
    calc().buttstrapRecords[0]->forces.clear();
    setDisplacement(east, zlV3d(1, 2, 3));
    calc().restoreRigidMotion(0, 0);
    expectDisplacement(east, zlV3d(1, 2, 3), 0);
}

} // namespace

namespace
{

// Four holes on plate 0: the 3D relative problem then has 4 contact and 8 tangential rows, as
// many as plate 0 has unknowns, so only the part's own unknowns, not a size, name its block.
// The forces are the product of that block (100 I and one coupling entry) with the removed motion.
TEST(RigidMotionForces, PartBlockTimesTheRemovedMotion)
{
    zlExampleOptions o;
    o.gridSize = 2;
    o.tiny = true;
    o.threeD = true;
    o.holeNodes = {0, 1, 2, 3};
    zlDriverProject p;
    QString why;
    ASSERT_TRUE(p.open(o, &why)) << why.toStdString();
    zlNetScene& scene = *p.scene;
    zlCalculation& calc = *scene.calculation;
    ASSERT_TRUE(p.buildRelative(0, true));
    const zlQuadraticProblem* relative = p.problem(0, 0, true, 1);
    ASSERT_TRUE(relative);
    ASSERT_EQ(relative->cnum, 12);
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(p.dir.path());
    scene.holes[0]->name = "H07";
    auto record = std::make_unique<zlButtstrapRecord>();
    record->partName = scene.partName(0);
    record->centreHole = 7;
    calc.buttstrapRecords.push_back(std::move(record));
    calc.autoRotationCentre = false;

    const QVector<int> entries = scene.netSet->baseNet->nodeIndicesOfPart(0, true);
    ASSERT_EQ(entries.size(), 12);
    const QVector<int> nodes = scene.netSet->baseNet->nodeIndicesOfPart(0, false);
    ASSERT_EQ(nodes.size(), 4);
    const zlV3d moves[4] = {zlV3d(0, 0, 0), zlV3d(0, 0.1f, 0), zlV3d(-0.1f, 0, 0), zlV3d(0.2f, 0.2f, 0)};
    for (int k = 0; k < 4; ++k) {
        zlNetNode n = scene.node(nodes[k]);
        n.displacement = moves[k];
        n.reactionForce = zlV3d();
        scene.setNode(nodes[k], n);
    }
    // Plate 0's block: 100 I, and the normal entry of the first node coupled to the tangent
    // entry of the second.
    zlQuadraticProblem& primal = *p.problem(0, 0, true, 0);
    const int a0 = entries.indexOf(nodes[0]);
    const int a1 = entries.indexOf(nodes[1]);
    primal.blocks[0]->at(a0, a1 + 1) = 7.0;

    const QVector<zlV3d> c = calc.applyRigidMotion(0, 0);
    QDir::setCurrent(oldCurrent);
    ASSERT_EQ(c.size(), 1);
    const zlV3d C = c[0];
    EXPECT_NEAR(C.x, 0.025f, 1e-7f);
    EXPECT_NEAR(C.y, 0.075f, 1e-7f);
    for (int k = 0; k < 4; ++k) {
        const zlNetNode& n = scene.node(nodes[k]);
        const zlV3d b = n.normal.cross(n.tangent);
        // 100 I on the tangential part of w = C; the normal entry of g is 0.
        zlV3d expected = n.tangent * (100 * n.tangent.dot(C)) + b * (100 * b.dot(C));
        if (k == 0)
            expected += n.normal * (7 * scene.node(nodes[1]).tangent.dot(C));
        EXPECT_NEAR(n.reactionForce.x, expected.x, 1e-4f) << k;
        EXPECT_NEAR(n.reactionForce.y, expected.y, 1e-4f) << k;
        EXPECT_NEAR(n.reactionForce.z, expected.z, 1e-4f) << k;
    }
}

} // namespace
