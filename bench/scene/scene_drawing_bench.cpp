// The result displays on generated two-plate projects of n x n nodes a plate with a hole at every
// tenth node (2 x (100 x 100) nodes and 10^3 holes at the large size): node balls, hole balls,
// the result arrows in their indexed and literal hole look-ups (checked equal first), and whole
// frames of the view with the balls and the vectors on, the cells of the texture vertices in their
// indexed and literal forms (checked equal) and the texture refresh. Goal: every step linear in
// the size.
//
// Usage: bench_scene_drawing        (frames need a display: run under tools/with_display;
//                                    without one only the scene steps are timed)
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/net_quad.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "view3d/gl_geo.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <array>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

double seconds(const std::function<void()>& f, int repeats = 1)
{
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

bool sameArrows(const QVector<zlResultArrow>& a, const QVector<zlResultArrow>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].node != b[i].node || a[i].colour != b[i].colour || a[i].vector.x != b[i].vector.x ||
            a[i].vector.y != b[i].vector.y || a[i].vector.z != b[i].vector.z)
            return false;
    return true;
}

struct Row {
    std::string step;
    double time[2] = {0.0, 0.0};
    std::string note;
};

// Opens the project the way the open does, without the contact problems, in a shown view.
void timeSize(int n, int column, std::vector<Row>& rows, bool withFrames)
{
    QTemporaryDir dir;
    zlQuietHost host;
    host.folder = dir.path();
    zlSetHost(&host);
    zlExampleOptions options;
    options.gridSize = n;
    for (int k = 0; k < n * n; k += 10)
        options.holeNodes.push_back(k);
    zlWriteExampleProject(options, dir.path());
    const QString path = zlExampleProjectPath(options, dir.path());

    zlGlWidget view;
    auto scene = std::make_unique<zlNetScene>(&view);
    scene->projectOpening = true;
    scene->readProjectFile(path);
    scene->loadPartModels();
    scene->netSet = std::make_unique<zlCalcNetSet>(scene.get());
    auto net = std::make_unique<zlCalcNet>();
    net->scene = scene.get();
    net->index = 0;
    net->active = true;
    net->readStructureFile(scene->project.netStructureFiles.value(0), 1);
    net->readGapNetFile(scene->project.initialGapFiles.value(0), false);
    scene->netSet->baseNet = std::move(net);
    scene->checkMissingNodes();
    scene->sortComplexNodesByPart();
    for (int j = 0; j < scene->project.partCount; ++j)
        scene->netSet->baseNet->mapPartVertices(*scene->partModels[j], j);
    scene->netSet->resetOrder();
    scene->determineHoles();
    scene->orientHoles();
    scene->buildDefaultFastenerTable();
    scene->bindHolesToNets();
    scene->readFastHoleLinks(scene->project.fastenerHoleLinksFile);
    scene->addStage(QStringLiteral("Initial stage"));
    scene->readFixtures(scene->project.fixtureInstalledFile);
    scene->relinkHolesAndFixtures();
    scene->loadLibrary(path);
    scene->projectOpening = false;

    // Results to show: displacements and computed gaps that vary over the plates, hole shifts.
    for (int i = 0; i < scene->nodes.size(); ++i) {
        zlNetNode node = scene->node(i);
        node.displacement =
            zlV3d(std::sin(0.1f * float(i)), std::cos(0.07f * float(i)), 0.01f * float(i % 7));
        scene->setNode(i, node);
    }
    for (int c = 0; c < scene->complexNodes.size(); ++c)
        scene->complexNodes.update(c, [c](zlComplexNode& point) {
            for (zlComplexNodePair& p : point.pairs)
                p.computedGap = 0.01f * float(c % 50);
        });
    for (int h = 0; h < scene->holes.size(); ++h)
        scene->holes[h]->shift = zlV3d(0.01f * float(h % 13), 0.0f, 0.0f);
    scene->partItems[0].keys = {1};
    scene->partItems[1].keys = {0};
    scene->textureMode = zlTEXTURE_RAINBOW;
    scene->resultKind = 0;

    auto at = [&](const std::string& step) -> Row& {
        for (Row& r : rows)
            if (r.step == step)
                return r;
        rows.push_back(Row{step, {0.0, 0.0}, ""});
        return rows.back();
    };
    at("holes").time[column] = scene->holes.size();
    at("computation nodes").time[column] = scene->netSet->baseNet->computationNodeIndices(false).size();
    at("node balls (s)").time[column] = seconds([&] { scene->showNodeBalls(true); });
    at("node balls made").time[column] = scene->markers.size();
    float lo = 0.0f;
    float hi = 0.0f;
    at("hole balls (s)").time[column] = seconds([&] { scene->showHoleBalls(lo, hi, true); });
    at("hole balls made").time[column] = scene->markers.size();
    scene->showNodeBalls(true);

    scene->resultKind = 7;
    scene->holeColorMode = 0;
    QVector<zlResultArrow> indexed;
    QVector<zlResultArrow> literal;
    at("arrows, indexed holes (s)").time[column] =
        seconds([&] { indexed = scene->resultArrows(zlSEARCH_INDEXED); }, 10);
    at("arrows, literal hole scan (s)").time[column] =
        seconds([&] { literal = scene->resultArrows(zlSEARCH_LITERAL); }, 3);
    at("arrows").time[column] = indexed.size();
    if (!sameArrows(indexed, literal))
        at("arrows").note = "INDEXED AND LITERAL DIFFER";

    // The cell of every texture vertex of the lower plate in its quadrangle, as the texture
    // refresh and the hole gaps look it up after each computation: indexed and literal cells.
    {
        const zlGlGeo& model = *scene->partModels[0];
        std::vector<std::pair<zlV3d, const zlNetQuad*>> lookups;
        for (const zlV3d& d : model.secondaryVertices) {
            const zlV3d p(d.z, d.x, d.y);
            const zlNetQuad* quad = nullptr;
            if (scene->findQuadNearNode(0, {}, 0, p, &quad) >= 0)
                lookups.emplace_back(p, quad);
        }
        std::vector<std::array<int, 4>> cells[2];
        const zlSearchForm forms[2] = {zlSEARCH_INDEXED, zlSEARCH_LITERAL};
        const char* names[2] = {"cells of texture vertices, indexed (s)",
                                "cells of texture vertices, literal (s)"};
        for (int f = 0; f < 2; ++f)
            at(names[f]).time[column] = seconds([&] {
                cells[f].clear();
                for (const auto& l : lookups) {
                    std::array<int, 4> corners = {-1, -1, -1, -1};
                    zlV3d positions[4];
                    scene->findQuadCell(l.first, l.second, corners.data(), positions, forms[f]);
                    cells[f].push_back(corners);
                }
            });
        at("texture vertices looked up").time[column] = lookups.size();
        if (cells[0] != cells[1])
            at("texture vertices looked up").note = "INDEXED AND LITERAL DIFFER";
        at("part textures refresh (s)").time[column] = seconds([&] { scene->refreshPartTextures(); });
    }

    if (withFrames) {
        view.resize(800, 600);
        view.show();
        view.scene = scene.get();
        view.fitToScene();
        view.setCameraOrientation(0);
        view.rainbowBalls = 1;
        view.showVectors = 1;
        if (view.grabImage().isNull()) {
            at("frame, balls and vectors (s)").note = "no GL context";
        } else {
            at("frame, balls and vectors (s)").time[column] = seconds([&] { view.grabImage(); }, 3);
            // The scene's own work of a frame: everything but the GL calls.
            view.doneCurrent();
            at("draw without GL, balls and vectors (s)").time[column] = seconds([&] { scene->draw(); }, 3);
            view.rainbowBalls = 0;
            view.showVectors = 0;
            at("frame, parts, fasteners, holes (s)").time[column] = seconds([&] { view.grabImage(); }, 3);
        }
        view.scene = nullptr;
    }
    scene.reset();
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    const bool display = !qgetenv("DISPLAY").isEmpty();
    if (!display)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<Row> rows;
    const int sizes[2] = {50, 100};
    for (int s = 0; s < 2; ++s)
        timeSize(sizes[s], s, rows, display);
    std::printf("%-36s %14s %14s %8s\n", "step", "2x(50x50)", "2x(100x100)", "ratio");
    for (const Row& r : rows)
        std::printf("%-36s %14.5g %14.5g %8.2f %s\n", r.step.c_str(), r.time[0], r.time[1],
                    r.time[0] > 0 ? r.time[1] / r.time[0] : 0.0, r.note.c_str());
    return 0;
}
