// The steps of a project build that place nets, gaps and holes, each in its indexed form and
// in the literal scan it must agree with, at project sizes:
//  - a 50k-node structure file read twice (the second net sharing the nodes), then its 50k-row
//    gap file;
//  - the vertex map of a part with 100k vertices over 10k quadrangles;
//  - binding 2k holes on 100k nodes;
//  - the nearest-candidate queries of the hole binding against nanoflann on the same points.
// Before the first timing of each step, its two forms are checked to give the same result.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/node_search_tree.h"
#include "net_text_builder.h"
#include "scene/net_scene.h"
#include "view3d/gl_geo.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

// The benchmarks time file reading, vertex mapping, hole binding and nearest-node queries on
// generated cases. Each case is a function-local static, built at its first use and then shared,
// and the query case takes its points from the hole case. Benchmarks of two forms first run a
// check that compares the results and ends the program on a difference. Steps that leave results
// in a shared case have them cleared with the clock stopped, while the gap file gets a new scene
// each time. All cases draw from the one random sequence below, so their data depend on the order
// in which they are first built.
unsigned g_state = 20261213;
// A linear congruential generator: the unsigned product wraps modulo 2^32, and bits 16 to 30 give
// 0 to 32 767, so the result lies in [0, 1] with both ends possible. The fixed seed repeats the
// sequence in every run.
float uniform()
{
    g_state = g_state * 214013u + 2531011u;
    return float((g_state >> 16) & 0x7fff) / 32767.0f;
}

// Also called when a file cannot be written or read, so the text after the prefix may name a
// failed step rather than a difference. It ends the whole program, not just the current benchmark.
void fail(const char* what)
{
    std::fprintf(stderr, "forms disagree: %s\n", what);
    std::exit(1);
}

struct Files {
    // The directory and its files are removed when this object is destroyed. As files() keeps it
    // in a static, the paths stay valid until the program ends.
    QTemporaryDir dir;
    QString structure;
    QString gaps;
    int nodeCount = 0;
    int gapRows = 0;

    Files()
    {
        // Five parts of 100 x 100 nodes (quadrangles of 3 x 3 cells), chained in sub-area 0;
        // the last part also paired with the first in sub-area 1.
        QVector<zlTestNetNode> nodes;
        QVector<zlTestNetQuad> quads;
        // 33 quadrangles of 3 cells make 99 cells and so 100 nodes along each side: 10 000 per
        // part and 50 000 in all.
        for (int p = 0; p < 5; ++p)
            zlMakePlate(p, 0, 33, 33, 3, 1.0f, zlV3d(0, 0, 0.2f * p), 1, 10000 * p + 1, 7 + p, nodes, quads);
        nodeCount = nodes.size();
        const int perPart = nodeCount / 5;
        QVector<zlTestGapBlock> blocks;
        for (int p = 0; p < 4; ++p)
            blocks.append({0, p, p + 1, {}});
        blocks.append({1, 4, 0, {}});
        // Five blocks of 10 000 rows give the 50 000 rows. The ids are those of the first part's
        // nodes, and each row writes the same id for both sides; the block says which two parts
        // are meant.
        for (zlTestGapBlock& b : blocks)
            for (int k = 0; k < perPart; ++k) {
                const int id = nodes[k].id;
                // Braces evaluate their elements from left to right, so the three random numbers
                // always fall to the same fields.
                b.rows.append({id, id, k % 2 == 0, 0.01f * uniform(), 0.01f * uniform(), 0.5f * uniform()});
                ++gapRows;
            }
        structure = dir.filePath("net.txt");
        gaps = dir.filePath("gaps.txt");
        // Both files are closed and flushed by their destructors at the end of the constructor,
        // before a reader can get the paths.
        QFile s(structure), g(gaps);
        if (!s.open(QIODevice::WriteOnly) || !g.open(QIODevice::WriteOnly))
            fail("cannot write the files");
        s.write(zlStructureText(nodes, quads));
        g.write(zlGapNetText(blocks));
    }
};

Files& files()
{
    static Files f;
    return f;
}

struct Scene {
    zlNetScene scene;
    Scene(int parts)
    {
        scene.project.partCount = parts;
        for (int p = 0; p < parts; ++p) {
            auto* g = new zlPartGroup(QStringLiteral("p%1").arg(p));
            g->kind = zlGROUP_PART;
            g->index = p;
            scene.groups.append(g);
        }
        auto* sub = new zlPartGroup(QStringLiteral("s0"));
        sub->kind = zlGROUP_SUBAREA;
        sub->index = 0;
        sub->members = {0, 1, 2, 3, 4};
        scene.groups.append(sub);
        scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
    }
    // The first net becomes the active base net; later ones go to nets and are numbered from 1,
    // the size being read before the append. checkFiles() relies on this numbering when it asks
    // for nets 0 and 1.
    zlCalcNet* addNet()
    {
        auto* net = new zlCalcNet;
        // The net keeps the address of the scene inside this object, so a Scene must stay where it
        // was built; it is therefore handed around by unique_ptr.
        net->scene = &scene;
        if (!scene.netSet->baseNet) {
            net->active = true;
            scene.netSet->baseNet.reset(net);
        } else {
            net->index = static_cast<int>(scene.netSet->nets.size()) + 1;
            scene.netSet->appendNet(net);
        }
        return net;
    }
};

// Reads the structure file into two nets, the second sharing every node with the first.
std::unique_ptr<Scene> readStructures(zlSearchForm form)
{
    auto s = std::make_unique<Scene>(5);
    // The || guarantees the order: the second net is read only after the first has succeeded, when
    // the nodes it is to share are there.
    if (s->addNet()->readStructureFile(files().structure, 2, form) != 0 ||
        s->addNet()->readStructureFile(files().structure, 2, form) != 0)
        fail("structure file");
    return s;
}

// Builds the same two nets in both forms and compares them before and after the gap file. Sizes
// are compared before elements, so the loops index both sides within range.
void checkFiles()
{
    auto a = readStructures(zlSEARCH_INDEXED);
    auto b = readStructures(zlSEARCH_LITERAL);
    // After two reads the scene must still hold 50 000 nodes, not 100 000; this shows that the
    // second net shared them.
    if (a->scene.nodes.size() != files().nodeCount || b->scene.nodes.size() != files().nodeCount)
        fail("node count");
    for (int j = 0; j < 2; ++j) {
        const zlCalcNet* x = a->scene.netByIndex(j);
        const zlCalcNet* y = b->scene.netByIndex(j);
        if (x->nodeIndices() != y->nodeIndices() || x->quads.size() != y->quads.size())
            fail("nets");
        for (size_t k = 0; k < x->quads.size(); ++k)
            if (x->quads[k]->nodes != y->quads[k]->nodes)
                fail("quadrangles");
    }
    // The gap file goes to net 0 alone, in the form under test, on top of structures read in that
    // same form.
    if (a->scene.netByIndex(0)->readGapNetFile(files().gaps, false, zlSEARCH_INDEXED) != 0 ||
        b->scene.netByIndex(0)->readGapNetFile(files().gaps, false, zlSEARCH_LITERAL) != 0)
        fail("gap file");
    if (a->scene.complexNodes.size() != b->scene.complexNodes.size())
        fail("contact point count");
    for (int k = 0; k < a->scene.complexNodes.size(); ++k)
        if (a->scene.complexNodes.at(k).nodeIndices != b->scene.complexNodes.at(k).nodeIndices)
            fail("contact points");
    std::printf("structure file: %d nodes, %zu quadrangles; gap file: %d rows, %d contact points\n",
                files().nodeCount, a->scene.netByIndex(0)->quads.size(), files().gapRows,
                a->scene.complexNodes.size());
}

// The check runs before the first benchmark that needs it, outside the timing.
void checkFilesOnce()
{
    // The check is the initialiser of a static, so it runs once even if the library calls the
    // benchmark function several times. The comma turns the void call into a value.
    static const bool done = (checkFiles(), true);
    (void)done;
}

void BM_StructureFileTwice(benchmark::State& state)
{
    // The check also writes the input files at their first use, so that work stays outside the
    // timing too.
    checkFilesOnce();
    const zlSearchForm form = static_cast<zlSearchForm>(state.range(0));
    // The returned scene is a temporary destroyed in this same statement, so its destruction is
    // part of the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(readStructures(form));
}
// One iteration per form, so that the literal scan is not repeated to fill a minimum time.
BENCHMARK(BM_StructureFileTwice)
    ->Arg(zlSEARCH_INDEXED)
    ->Arg(zlSEARCH_LITERAL)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_GapFile(benchmark::State& state)
{
    checkFilesOnce();
    const zlSearchForm form = static_cast<zlSearchForm>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Reading gaps adds contact points, so each iteration needs a fresh scene. It is always
        // read in the indexed form, whichever form is timed, and is destroyed at the end of the
        // body with the clock running.
        auto s = readStructures(zlSEARCH_INDEXED);
        state.ResumeTiming();
        if (s->scene.netByIndex(0)->readGapNetFile(files().gaps, false, form) != 0)
            fail("gap file");
    }
}
BENCHMARK(BM_GapFile)
    ->Arg(zlSEARCH_INDEXED)
    ->Arg(zlSEARCH_LITERAL)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A part of 10k single-cell quadrangles (101 x 101 nodes, slightly curved) and a drawable of
// 100k vertices over it and around it.
struct VertexCase {
    std::unique_ptr<Scene> s;
    zlGlGeo geo{0};
    VertexCase()
    {
        s = std::make_unique<Scene>(1);
        s->scene.quadTolerance[0] = s->scene.quadTolerance[1] = 0.3f;
        s->scene.quadTolerance[2] = 0.1f;
        QVector<zlTestNetNode> nodes;
        QVector<zlTestNetQuad> quads;
        zlMakePlate(0, 0, 100, 100, 1, 1.0f, zlV3d(0, 0, 0), 1, 1, 3, nodes, quads);
        QTemporaryDir dir;
        QFile f(dir.filePath("q.txt"));
        if (!f.open(QIODevice::WriteOnly))
            fail("cannot write");
        f.write(zlStructureText(nodes, quads));
        // Closing flushes the buffered text; without it the reader below could find an incomplete
        // file.
        f.close();
        if (s->addNet()->readStructureFile(dir.filePath("q.txt"), 1) != 0)
            fail("vertex net");
        // 33 334 triangles, hence 100 002 vertices: the first multiple of 3 above 100 000.
        const int triangles = 100000 / 3 + 1;
        geo.allocateSecondary(3 * triangles, triangles);
        // x and y run from -2 to 102 over a plate of 100 x 100, so some 7 percent of the vertices
        // lie beyond its edges and the maps are also tested where no quadrangle is below. z stays
        // within 0.025 of zero.
        for (zlV3d& v : geo.secondaryVertices)
            v = zlV3d(-2.0f + 104.0f * uniform(), -2.0f + 104.0f * uniform(), 0.05f * (uniform() - 0.5f));
    }
};

VertexCase& vertexCase()
{
    static VertexCase c;
    return c;
}

void checkVertexMaps()
{
    zlCalcNet* net = vertexCase().s->scene.netByIndex(0);
    // Each mapping call adds one map to this list, so it must be empty first for the indexed
    // result to be entry 0 and the literal one entry 1.
    net->partVertexQuads.clear();
    net->mapPartVertices(vertexCase().geo, 0, zlSEARCH_INDEXED);
    net->mapPartVertices(vertexCase().geo, 0, zlSEARCH_LITERAL);
    if (net->partVertexQuads[0] != net->partVertexQuads[1])
        fail("vertex maps");
    std::printf("vertex map: %zu vertices over %zu quadrangles\n", net->partVertexQuads[0].size(),
                net->quads.size());
    // Leaves the shared net without maps for the first timed call.
    net->partVertexQuads.clear();
}

// The check runs before the first benchmark that needs it, outside the timing.
void checkVertexMapsOnce()
{
    static const bool done = (checkVertexMaps(), true);
    (void)done;
}

void BM_VertexMap(benchmark::State& state)
{
    checkVertexMapsOnce();
    const zlSearchForm form = static_cast<zlSearchForm>(state.range(0));
    zlCalcNet* net = vertexCase().s->scene.netByIndex(0);
    for (auto _ : state) {
        net->mapPartVertices(vertexCase().geo, 0, form);
        state.PauseTiming();
        // Removed untimed, so that maps do not pile up over the iterations.
        net->partVertexQuads.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VertexMap)
    ->Arg(zlSEARCH_INDEXED)
    ->Arg(zlSEARCH_LITERAL)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 100k nodes of two parts (50k each, paired), 2k holes at random points of the plates.
struct HoleCase {
    std::unique_ptr<Scene> s;
    HoleCase()
    {
        s = std::make_unique<Scene>(2);
        s->scene.project.absoluteDisplacements = true;
        QVector<zlTestNetNode> nodes;
        QVector<zlTestNetQuad> quads;
        zlMakePlate(0, 0, 250, 200, 1, 1.0f, zlV3d(0, 0, 0), 1, 1, 5, nodes, quads);
        // Taken before the second plate is added: 251 * 201 = 50 451 nodes, which is also the
        // offset from a node to its partner in the other part.
        const int perPart = nodes.size();
        zlMakePlate(1, 0, 250, 200, 1, 1.0f, zlV3d(0, 0, 0.3f), 1, 100000, 6, nodes, quads);
        // Sub-areas change in runs of a thousand ids: 1 to 999 get 0, 1000 to 1999 get 1, and id
        // 4000 starts again at 0.
        for (zlTestNetNode& n : nodes)
            n.subArea = (n.id / 1000) % 4;
        QTemporaryDir dir;
        QFile f(dir.filePath("h.txt"));
        if (!f.open(QIODevice::WriteOnly))
            fail("cannot write");
        f.write(zlStructureText(nodes, {}));
        f.close();
        zlCalcNet* net = s->addNet();
        if (net->readStructureFile(dir.filePath("h.txt"), 1) != 0)
            fail("hole net");
        zlNetScene& scene = s->scene;
        for (int k = 0; k < perPart; ++k) {
            zlComplexNode c;
            // The size before the append is the position the contact point is about to take.
            c.ownIndex = scene.complexNodes.size();
            c.subAreaId = scene.node(k).subAreaId;
            // Relies on the scene holding the nodes in file order from index 0, which needs this
            // net to be the first one read into an empty scene.
            c.nodeIndices = {k, perPart + k};
            c.partIds = {0, 1};
            c.net = net;
            const int i = scene.complexNodes.append(c);
            net->complexNodeIndices().append(i);
            scene.addComplexNodeToNode(k, i);
            scene.addComplexNodeToNode(perPart + k, i);
        }
        for (int h = 0; h < 2000; ++h) {
            auto* hole = new zlHoleTerm;
            // The range exceeds the plate by 1 in x and y, so a few holes can fall just outside
            // it.
            const zlV3d p(251.0f * uniform(), 201.0f * uniform(), 0.0f);
            hole->startPositions = {p};
            hole->pivotPosition = p;
            hole->partIndices = {0, 1};
            // Every third hole, 667 of them, gets -1; the others take sub-areas 0 to 3 in pairs: h
            // = 1 and 2 get 0, h = 4 and 5 get 1.
            hole->subAreaIndex = h % 3 == 0 ? -1 : (h / 3) % 4;
            scene.holes.append(hole);
        }
    }
    void clearBindings()
    {
        for (zlHoleTerm* h : s->scene.holes)
            h->netComplexNodes.clear();
    }
    // Returns copies, so the indexed result outlives the clearing that comes before the literal
    // pass.
    QVector<QVector<int>> bindings() const
    {
        QVector<QVector<int>> b;
        for (const zlHoleTerm* h : s->scene.holes)
            b.append(h->netComplexNodes);
        return b;
    }
};

HoleCase& holeCase()
{
    static HoleCase c;
    return c;
}

void checkHoles()
{
    HoleCase& c = holeCase();
    c.s->scene.bindHolesToNets(zlSEARCH_INDEXED);
    const QVector<QVector<int>> indexed = c.bindings();
    // The literal form must start from unbound holes, or the comparison could see what the indexed
    // form left.
    c.clearBindings();
    c.s->scene.bindHolesToNets(zlSEARCH_LITERAL);
    if (indexed != c.bindings())
        fail("hole binding");
    c.clearBindings();
    std::printf("hole binding: %d holes on %d nodes\n", c.s->scene.holes.size(), c.s->scene.nodes.size());
}

// The check runs before the first benchmark that needs it, outside the timing.
void checkHolesOnce()
{
    static const bool done = (checkHoles(), true);
    (void)done;
}

void BM_BindHoles(benchmark::State& state)
{
    checkHolesOnce();
    const zlSearchForm form = static_cast<zlSearchForm>(state.range(0));
    for (auto _ : state) {
        holeCase().s->scene.bindHolesToNets(form);
        state.PauseTiming();
        // Unbinds the holes untimed, so that every iteration does the full binding.
        holeCase().clearBindings();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BindHoles)
    ->Arg(zlSEARCH_INDEXED)
    ->Arg(zlSEARCH_LITERAL)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Nearest queries alone: the hole search tree and nanoflann over the nodes of part 0, at the
// holes' points.
struct PartCloud {
    // The three kdtree_ members below are the interface nanoflann requires of a point set; it
    // reads the points through them and makes no copy, so the cloud must outlive the tree.
    std::vector<zlV3d> points;
    size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(size_t i, size_t dim) const
    {
        return dim == 0 ? points[i].x : (dim == 1 ? points[i].y : points[i].z);
    }
    // False tells nanoflann to compute the bounding box itself from the points.
    template <class Box> bool kdtree_get_bbox(Box&) const { return false; }
};
using NanoTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, PartCloud>,
                                                     PartCloud, 3, unsigned>;

struct QueryCase {
    PartCloud cloud;
    std::vector<zlNodeSearchTree::Item> items;
    std::vector<zlV3d> queries;
    QueryCase()
    {
        // Builds the hole case if nothing has used it yet.
        const zlNetScene& scene = holeCase().s->scene;
        for (int i = 0; i < scene.nodes.size(); ++i) {
            const zlNetNode& n = scene.node(i);
            if (n.partIndex != 0)
                continue;
            cloud.points.push_back(n.position);
            zlNodeSearchTree::Item item;
            item.position = n.position;
            item.part = 0;
            item.subArea = 0; // one group: the same search nanoflann makes
            item.order = i;
            // The position in the cloud, not the scene's index, so that a result of either tree
            // can index cloud.points; order keeps the scene's index.
            item.node = static_cast<int>(cloud.points.size()) - 1;
            items.push_back(item);
        }
        for (const zlHoleTerm* h : scene.holes)
            queries.push_back(h->startPositions.first());
    }
};

QueryCase& queryCase()
{
    static QueryCase c;
    return c;
}

// Asks for one neighbour. The result set writes through the two addresses given to init(), and the
// distance it finds is squared, which does not matter here as only the index is returned.
unsigned nanoNearest(const NanoTree& tree, const zlV3d& p)
{
    unsigned index = 0;
    float squared = 0;
    nanoflann::KNNResultSet<float, unsigned> result(1);
    result.init(&index, &squared);
    const float q[3] = {p.x, p.y, p.z};
    tree.findNeighbors(result, q, nanoflann::SearchParams());
    return index;
}

void checkQueries()
{
    QueryCase& c = queryCase();
    zlNodeSearchTree tree;
    tree.build(c.items);
    NanoTree nano(3, c.cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    nano.buildIndex();
    for (const zlV3d& q : c.queries) {
        // Distances are compared, not indices, because two nodes equally far from a hole are both
        // right answers. One function computes both distances, so exact equality can be asked for.
        const float a = zlNodeSearchTree::distance(q, c.cloud.points[tree.nearest(q, 0, 0)]);
        const float b = zlNodeSearchTree::distance(q, c.cloud.points[nanoNearest(nano, q)]);
        if (a != b)
            fail("nearest distances");
    }
}

// The check runs before the first benchmark that needs it, outside the timing.
void checkQueriesOnce()
{
    static const bool done = (checkQueries(), true);
    (void)done;
}

void BM_NearestQueries_SearchTree(benchmark::State& state)
{
    checkQueriesOnce();
    QueryCase& c = queryCase();
    zlNodeSearchTree tree;
    // The tree is built once before the loop, leaving only the queries in the time.
    tree.build(c.items);
    for (auto _ : state)
        for (const zlV3d& q : c.queries)
            benchmark::DoNotOptimize(tree.nearest(q, 0, 0));
    // One iteration answers all 2000 queries, so this makes the reported rate one per query.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.queries.size()));
}
BENCHMARK(BM_NearestQueries_SearchTree)->Unit(benchmark::kMicrosecond);

void BM_NearestQueries_Nanoflann(benchmark::State& state)
{
    checkQueriesOnce();
    QueryCase& c = queryCase();
    NanoTree nano(3, c.cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    nano.buildIndex();
    for (auto _ : state)
        for (const zlV3d& q : c.queries)
            benchmark::DoNotOptimize(nanoNearest(nano, q));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.queries.size()));
}
BENCHMARK(BM_NearestQueries_Nanoflann)->Unit(benchmark::kMicrosecond);

void BM_Build_SearchTree(benchmark::State& state)
{
    for (auto _ : state) {
        // A new tree in each iteration; its destruction is timed along with the build.
        zlNodeSearchTree tree;
        tree.build(queryCase().items);
        benchmark::DoNotOptimize(&tree);
    }
}
BENCHMARK(BM_Build_SearchTree)->Unit(benchmark::kMillisecond);

void BM_Build_Nanoflann(benchmark::State& state)
{
    for (auto _ : state) {
        // The same leaf size of 10 as in the query benchmark, so the two timings describe the same
        // tree.
        NanoTree nano(3, queryCase().cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        nano.buildIndex();
        benchmark::DoNotOptimize(&nano);
    }
}
BENCHMARK(BM_Build_Nanoflann)->Unit(benchmark::kMillisecond);

} // namespace
