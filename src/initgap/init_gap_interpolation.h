// The initial gaps of the contact pairs interpolated from the stg point sets, and the lookup of
// a pair by its net, sub-area and node ids that the copies of the net gap files use.
#pragma once

#include "initgap/stg_data_file.h"

#include <cstdint>
#include <unordered_map>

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

// What every sample of an stg data file becomes in a project: the initial gaps interpolated
// onto the nets and the gap sample file of those initial gaps.
class zlSceneStgSampleWriter : public zlStgSampleWriter
{
  public:
    void interpolateInitialGap(zlNetScene& scene) override;
    void saveGapSample(zlNetScene& scene, const QString& binPath) override;
};
