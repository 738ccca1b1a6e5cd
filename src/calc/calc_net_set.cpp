// The set of calculation nets: the active net and the order of the further nets.
#include "calc/calc_net_set.h"

zlCalcNetSet::~zlCalcNetSet()
{
    baseNet.reset();
    nets.clear();
    order.clear();
}

zlCalcNet* zlCalcNetSet::activeNet() const
{
    // The further nets are asked in the set order, so the first one flagged wins when several are
    // active. The base net is the fallback whatever its own flag says.
    for (int i = 0; i < order.size(); ++i) {
        zlCalcNet* net = netInOrder(i);
        if (net && net->active)
            return net;
    }
    return baseNet.get();
}

void zlCalcNetSet::appendNet(zlCalcNet* net)
{
    // The order list is not extended here, so activeNet cannot find the new net until resetOrder
    // has run.
    nets.emplace_back(net);
}

void zlCalcNetSet::resetOrder()
{
    order.clear();
    for (int k = 0; k < static_cast<int>(nets.size()); ++k)
        order.append(k);
}

zlCalcNet* zlCalcNetSet::netInOrder(int i) const
{
    if (i < 0 || i >= order.size())
        return nullptr;
    const int k = order.at(i);
    if (k < 0 || k >= static_cast<int>(nets.size()))
        return nullptr;
    return nets[static_cast<size_t>(k)].get();
}
