// Surface distances on a calculation net: the quadrangles of one part as the vertices of a
// weighted graph, joined where the net leaves it in pieces, and shortest paths from a start.
#pragma once

#include "foundation/v3d.h"

#include <QPair>
#include <QVector>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class zlCalcNet;
class zlNetScene;

// An undirected weighted graph; each vertex keeps its edges in the order they were added.
class zlNetGraph
{
  public:
    struct Edge {
        int neighbour;
        double weight;
    };

    explicit zlNetGraph(int n);

    int vertexCount() const { return m_vertexCount; }
    const std::vector<Edge>& edges(int v) const { return m_adjacency[v]; }

    // Nothing when u or v is outside the graph, u == v or the edge exists already.
    void addEdge(int u, int v, double weight);

    // Makes the graph connected from start (the joining edges stay in it), then the Dijkstra
    // distances from start; empty when start is outside the graph or centres do not fit.
    std::vector<double> shortestDistances(int start, const std::vector<zlV3d>& centres, double joinFactor);

    // The joining step alone: while some vertex is not reached from start, joins every reached
    // vertex u (in reached order) to every unreached vertex v (ascending) whose centre distance is
    // below joinFactor times the smallest such distance. The indexed form finds the same edges,
    // in the same order, through a grid; literal compares every pair.
    void joinComponents(int start, const std::vector<zlV3d>& centres, double joinFactor, bool indexed = true);

    // Dijkstra from start over the edges as they are.
    std::vector<double> dijkstra(int start) const;

    // Centre distance as the joining and the graph building measure it (float32).
    static float centreDistance(const zlV3d& a, const zlV3d& b);

  private:
    void joinLiteral(const std::vector<int>& reached, const std::vector<char>& isReached,
                     const std::vector<zlV3d>& centres, double joinFactor);
    void joinIndexed(const std::vector<int>& reached, const std::vector<char>& isReached,
                     const std::vector<zlV3d>& centres, double joinFactor);

    int m_vertexCount = 0;
    std::vector<std::vector<Edge>> m_adjacency;
    std::unordered_set<uint64_t> m_edgeKeys; // (smaller, larger) vertex of every edge
};

// One quadrangle of a distance result: its centre, its distance from the start and, for
// distancesFrom, the mean value of its corner nodes.
struct zlNetDistanceRecord {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float distance = 0.0f;
    float value = 0.0f;
};

struct zlNetDistanceFieldRecord {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float distance = 0.0f;
};

// Distances over the quadrangles of one part of the scene's active net (taken at construction).
class zlNetDistance
{
  public:
    explicit zlNetDistance(zlNetScene* scene);
    ~zlNetDistance();
    zlNetDistance(const zlNetDistance&) = delete;
    zlNetDistance& operator=(const zlNetDistance&) = delete;

    // Mode 1 builds the graph of the part (falling back to part 1 when the part has no
    // quadrangles) and computes, mode 0 computes on the graph of an earlier call, mode 2
    // releases the graph. values: the nodal forces in computation-node order (second member).
    // Empty (none) for mode 2, a part without quadrangles (with the warning "Error"), a start
    // outside the part, or mode 0 without a graph for the part.
    std::vector<zlNetDistanceRecord> distancesFrom(int start, const QVector<QPair<float, float>>& values,
                                                   int part, int mode);
    // The distance field of the part from start, on a graph of its own; empty when the part
    // has no quadrangles or start is outside it.
    std::vector<zlNetDistanceFieldRecord> distanceField(int start, int part);

    // Vertex i: the quadrangle at position list[i] of the net; its centre and graph.
    std::vector<zlV3d> quadCentres(const QVector<int>& list) const;
    // The graph of the quadrangles, with the second-ring rule of distancesFrom (smallestRule)
    // or of distanceField.
    std::unique_ptr<zlNetGraph> buildGraph(const QVector<int>& list, const std::vector<zlV3d>& centres,
                                           bool smallestRule) const;

    zlNetScene* scene = nullptr;
    zlCalcNet* net = nullptr;
    std::unique_ptr<zlNetGraph> graph;
    int count = 0;
};
