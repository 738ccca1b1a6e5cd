// Gaps at the stg master points from text files: one sample per line or group of lines, each
// put on the masters, interpolated onto the nets and written as a gap sample under "gaps_TEST".
#pragma once

#include <QString>

class zlFileTarget;
class zlNetScene;

// Loading modes of the stg data files.
enum zlStgDataMode {
    zlSTG_STANDARD = 0, // one line per sample, all masters of all sets
    zlSTG_AUTO_AB = 1,  // an A line and a B line: the A/B set
    zlSTG_AUTO_CD = 2,  // a C line and a D line: every other set
    zlSTG_AUTO_ABCD = 3,
    zlSTG_MIX_AB_CD = 4 // A/B lines in the file, C/D lines in a second file
};

// What becomes of an applied sample: the initial gaps of every contact pair interpolated from
// the masters, and the gap sample file of those initial gaps.
class zlStgSampleWriter
{
  public:
    virtual ~zlStgSampleWriter() = default;
    virtual void interpolateInitialGap(zlNetScene& scene) = 0;
    virtual void saveGapSample(zlNetScene& scene, const zlFileTarget& bin) = 0;
};

// One value of a data line; a value above 10 in magnitude asks whether it is meant.
bool parseStgGapValue(const QString& text, float& x);
