// A scripted host whose Calculate computes the active net of its scene, as the window's action
// does.
#pragma once

#include "calc/calc_net_set.h"
#include "scene/net_scene.h"
#include "scripted_host.h"

struct zlComputingHost : zlScriptedHost {
    zlNetScene* scene = nullptr;
    bool calculate() override
    {
        ++calculateCalls;
        scene->netSet->computeActive();
        return true;
    }
};
