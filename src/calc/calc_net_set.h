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
    // Sets the order to 0 .. number of further nets - 1.
    void resetOrder();
    // The further net at position i of the order; null when i or its entry is out of range.
    zlCalcNet* netInOrder(int i) const;

    std::unique_ptr<zlCalcNet> baseNet;
    std::vector<std::unique_ptr<zlCalcNet>> nets;
    QVector<int32_t> order;
    zlNetScene* scene = nullptr;
    int32_t monitorNet = 0;
    int32_t runCounter = 0;
};
