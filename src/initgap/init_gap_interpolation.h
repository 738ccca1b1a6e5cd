// The initial gaps of the contact pairs interpolated from the stg point sets, and the lookup of
// a pair by its net, sub-area and node ids that the copies of the net gap files use.
#pragma once

#include "calc/search_form.h"
#include "foundation/v3d.h"
#include "initgap/stg_data_file.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <unordered_map>
#include <vector>

class zlCalcNet;
class zlNetScene;

// The first pair of a net with given sub-area and node ids, as the scan over the net's
// complex nodes finds it; built once per net instead of scanning the net per row.
class zlPairGapIndex
{
  public:
    zlPairGapIndex(const zlNetScene& scene, int netIndex);
    // The complex node and pair position; false when the net has no such pair.
    bool find(int subAreaId, int idA, int idB, int& complexNode, int& pair) const;

  private:
    struct Key {
        int32_t subArea;
        int32_t a;
        int32_t b;
        bool operator==(const Key& o) const { return subArea == o.subArea && a == o.a && b == o.b; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            uint64_t h = static_cast<uint32_t>(k.subArea);
            h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.a);
            h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.b);
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    std::unordered_map<Key, std::pair<int, int>, KeyHash> m_first;
};

// The nodes of one part among a net's computation nodes, in cells of a uniform grid: the k
// nearest to a point, nearest first and equally near ones in the net's node order, as k
// repeated scans of the net for the nearest remaining node give them.
class zlNodeRingSearch
{
  public:
    zlNodeRingSearch(const zlNetScene& scene, const zlCalcNet& net, int part);
    QVector<int> nearest(const zlV3d& p, int k) const;

  private:
    struct Item {
        zlV3d position;
        int order; // position in the net's node list
        int node;  // scene index
    };
    int64_t cellKey(int ix, int iy, int iz) const;
    int cellIndex(float v, int axis) const;

    std::vector<Item> m_items;
    std::unordered_map<int64_t, std::vector<int>> m_cells; // items per cell
    float m_min[3] = {0, 0, 0};
    float m_cell = 1.0f;
    int m_count[3] = {1, 1, 1};
};

// Copies the nets' initial-gap files, with the current initial gaps, into the "BestFit" folder of
// the project, written through the project's folder: something at that name that is no real
// folder (a link put there by a colleague or shipped in a received project) is moved aside, said
// in a warning box titled title, and a real folder made in its place; a folder that is not there
// is not made, and the copies are then not written.
void zlWriteBestFitCopies(zlNetScene& scene, const QString& title);

// What every sample of an stg data file becomes in a project: the initial gaps interpolated
// onto the nets and the gap sample file of those initial gaps.
class zlSceneStgSampleWriter : public zlStgSampleWriter
{
  public:
    void interpolateInitialGap(zlNetScene& scene) override;
    void saveGapSample(zlNetScene& scene, const zlFileTarget& bin) override;
};
