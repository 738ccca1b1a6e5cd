// The set of calculation nets of a scene: the base net (index 0), the further nets (index
// k + 1 at position k), the order in which the further nets are considered and two counters
// of the computation driver.
#pragma once

#include "calc/calc_net.h"

#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

class zlNetScene;

class zlCalcNetSet
{
  public:
    explicit zlCalcNetSet(zlNetScene* owner = nullptr) : scene(owner) {}
    ~zlCalcNetSet();
    zlCalcNetSet(const zlCalcNetSet&) = delete;
    zlCalcNetSet& operator=(const zlCalcNetSet&) = delete;

    // The first further net in order whose active flag is set, else the base net.
    zlCalcNet* activeNet() const;
    // Appends a further net; the set owns it.
    void appendNet(zlCalcNet* net);
    // The same for a net handed over by its owner.
    void adoptNet(std::unique_ptr<zlCalcNet> net) { nets.push_back(std::move(net)); }
    // Sets the order to 0 .. number of further nets - 1.
    void resetOrder();
    // The further net at position i of the order; null when i or its entry is out of range.
    zlCalcNet* netInOrder(int i) const;

    // --- The computation driver (calc/computation_driver.cpp) ---
    // Computes one net from the fixtures of the current stage and the initial gaps with the
    // scene's problem form and method, and stores the results in the scene. True when it
    // computed, or when nothing needed computing; false when the net has no usable problem or
    // the solve failed (a "Warning" box then names the reason).
    bool computeNet(zlCalcNet* net);
    // One run: the base net and the nets that take part, each solved through the scene's compute
    // seam, each net's gap file into the project's "calc_gap" folder as "calc<run>_net<index>.dat",
    // the monitor values of the active net; the calculation-needed flag is cleared when every net
    // computed. False when a net failed or the output folder cannot be had (a log line then).
    bool computeAndSave();
    // The active net only (through the compute seam), without files; the flag is cleared (the
    // button keeping the computing look) when it computed and stays set when it failed.
    void computeActive();

    std::unique_ptr<zlCalcNet> baseNet;
    std::vector<std::unique_ptr<zlCalcNet>> nets;
    QVector<int32_t> order;
    zlNetScene* scene = nullptr;
    int32_t monitorNet = 0;
    int32_t runCounter = 0;
    // Whether the user was told that the project's folder was moved or replaced since the open
    // (once: every computation after it writes where the first did).
    bool movedFolderTold = false;
    // Whether the log said that the gap files are not written into a folder the user may only read
    // (once: every computation after it finds the same).
    bool readOnlyTold = false;
};
