// Correlated random gaps of a structure of four parts named "skin", "splice", "bar" and
// "corners": one field over the skin's contact points and one over the splice's per sample.
#pragma once

#include <QString>

class zlNetScene;
struct zlGapGeneratorParams;

// The cloud folder name of the four-part generation.
QString zlFourPartCloudName(const zlGapGeneratorParams& params);

// Seeds the generator from the clock and draws params.numTests pairs of fields (f1 over the skin,
// f2 over the splice): skin-splice gets f2, splice-bar and splice-corners f1 - f2, and where
// there is no splice node skin-bar and skin-corners f1. With params.cloud the samples go to the
// cloud folder under "gaps_TEST" and the gaps are put back; else the one sample stays and
// Calculate runs. False when the scene has no complex node, not exactly four parts or one of the
// four names is missing.
bool zlGenerateFourPartGaps(zlNetScene& scene, const zlGapGeneratorParams& params);
