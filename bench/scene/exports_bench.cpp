// The contact-constraint deck, the contact node list, the net export and the contact force cards
// on generated two-plate projects of n x n nodes per plate with every pair closed, in their
// indexed and literal forms. Each form's output is compared with the other's before any timing.
// The force cards go onto an exchange mesh whose nodes are those of plate 0, so that every net
// node carrying a force lies on a grid point.
//
// Usage: bench_exports
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "examples/example_project.h"
#include "fem/cfem_model.h"
#include "fem/projection_mesh.h"
#include "foundation/host.h"
#include "quiet_host.h"
#include "scene/net_scene.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{

// Wall time of a single call, with no repetition or averaging.
double seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// In each array element 0 is the time of the indexed form and element 1 that of the literal one,
// the same numbers that are cast to zlSearchForm.
struct Times {
    double deck[2];
    double list[2];
    double net[2];
    double forces[2];
    bool same;
};

// Builds one project of n x n nodes per plate, times both forms of the four exports on the same
// scene, and sets same from their outputs. The project file has to be read before the net, because
// the names of the structure and gap files come from it.
Times timeExports(int n)
{
    QTemporaryDir dir;
    zlQuietHost host;
    host.folder = dir.path();
    zlSetHost(&host);
    zlExampleOptions options;
    options.gridSize = n;
    zlWriteExampleProject(options, dir.path());
    const QString path = zlExampleProjectPath(options, dir.path());

    // The nets and gaps as the open builds them, without the problems.
    zlNetScene scene;
    scene.projectOpening = true;
    scene.readProjectFile(path);
    scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
    auto net = std::make_unique<zlCalcNet>();
    net->scene = &scene;
    net->index = 0;
    net->active = true;
    net->readStructureFile(scene.project.netStructureFiles.value(0), 1);
    net->readGapNetFile(scene.project.initialGapFiles.value(0), false);
    scene.netSet->baseNet = std::move(net);
    scene.sortComplexNodesByPart();
    // No solve runs here, so the computed gaps are set to zero by hand to close the pairs.
    for (int c = 0; c < scene.complexNodes.size(); ++c)
        scene.complexNodes.update(c, [](zlComplexNode& point) {
            for (zlComplexNodePair& p : point.pairs)
                p.computedGap = 0.0f;
        });

    Times t{};
    QByteArray deck[2];
    for (int form = 0; form < 2; ++form) {
        // A new buffer for each form, so that the second deck does not follow on from the first.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        t.deck[form] = seconds([&] { scene.writeContactBdf(buffer, zlSearchForm(form)); });
        deck[form] = buffer.data();
    }
    const QString list[2] = {dir.filePath("i.txt"), dir.filePath("l.txt")};
    for (int form = 0; form < 2; ++form)
        t.list[form] =
            seconds([&] { scene.exportContact(zlChosenOnCommandLine(list[form]), zlSearchForm(form)); });
    const QString nets[2] = {dir.filePath("i.net"), dir.filePath("l.net")};
    for (int form = 0; form < 2; ++form)
        t.net[form] =
            seconds([&] { scene.exportNet(zlChosenOnCommandLine(nets[form]), zlSearchForm(form)); });

    zlProjectionMesh mesh;
    std::vector<int32_t> gridIds;
    for (int s : scene.netSet->baseNet->computationNodeIndices(false)) {
        const zlNetNode& n = scene.node(s);
        // The force goes to the nodes of both plates, ahead of the part test that lets only those
        // of plate 0 into the mesh.
        scene.nodes.update(s, [](zlNetNode& v) { v.reactionForce = zlV3d(0, 0, 1.5f); });
        if (n.partIndex == 0) {
            mesh.addNode(n.position);
            // The size before the append plus one gives ids 1, 2, 3 and so on, in the order in
            // which the nodes enter the mesh.
            gridIds.push_back(int32_t(gridIds.size()) + 1);
        }
    }
    mesh.setGridIds(gridIds);
    scene.cfemModel = std::make_unique<zlCfemModel>();
    scene.cfemModel->setMesh(mesh);
    QByteArray cards[2];
    for (int form = 0; form < 2; ++form)
        t.forces[form] = seconds([&] { cards[form] = scene.exportContactForces(zlSearchForm(form)); });

    // Equality alone would also hold for two empty results, so the cards must number one per node
    // of both plates (5000 at n = 50) and the deck must exceed 1000 bytes. The net export is
    // compared through its per-plate files.
    t.same = cards[0] == cards[1] && cards[0].count("FORCE*") == 2 * n * n && deck[0] == deck[1] &&
             deck[0].size() > 1000 && readAll(list[0]) == readAll(list[1]) &&
             readAll(dir.filePath("i_Plate0.net")) == readAll(dir.filePath("l_Plate0.net")) &&
             readAll(dir.filePath("i_Plate1.net")) == readAll(dir.filePath("l_Plate1.net"));
    // The host is a local object, so it is unset before it goes out of scope.
    zlSetHost(nullptr);
    return t;
}

} // namespace

// Both sizes must pass the comparison before the table is printed; the first difference ends the
// run with exit code 1.
int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Doubling n gives four times the nodes, so a linear form should take about 4 times as long
    // and a quadratic scan about 16 times. The column titles below spell out these sizes and must
    // change with them.
    const int sizes[2] = {50, 100};
    Times t[2];
    for (int s = 0; s < 2; ++s) {
        t[s] = timeExports(sizes[s]);
        if (!t[s].same) {
            std::printf("indexed and literal outputs differ at n = %d\n", sizes[s]);
            return 1;
        }
    }
    std::printf("%-22s %14s %14s %14s %14s\n", "export (s)", "idx 2x50^2", "scan 2x50^2", "idx 2x100^2",
                "scan 2x100^2");
    // The member pointer selects one export's array, so (t[1].*field)[0] is its indexed time at n
    // = 100.
    auto row = [&](const char* name, double(Times::*field)[2]) {
        std::printf("%-22s %14.4f %14.4f %14.4f %14.4f\n", name, (t[0].*field)[0], (t[0].*field)[1],
                    (t[1].*field)[0], (t[1].*field)[1]);
    };
    row("contact deck", &Times::deck);
    row("contact node list", &Times::list);
    row("net export", &Times::net);
    row("contact force cards", &Times::forces);
    return 0;
}
