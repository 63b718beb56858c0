#pragma once

#include "engine/Engine.h"

namespace mz48
{

/** Where a test must plant state inside the engine or run one of its parts directly; every
    other read goes through the engine's const views. */
struct EngineTestPeer
{
    static LevelLearner& learner (Engine& e) { return e.learner; }
    static float& inGain (Engine& e) { return e.inGain; }
    static double& heardSeconds (Engine& e) { return e.heardSeconds; }
    static double& harshEvents (Engine& e, int band) { return e.deHarsh.harshEvents[band]; }
    static ToneAnalyser& toneAnalyser (Engine& e) { return e.toneAnalyser; }
    static ToneBand& toneBand (Engine& e, int i) { return e.toneAnalyser.toneBands[i]; }
    static const ToneBand (&toneBands (const Engine& e))[numToneBands] { return e.toneAnalyser.toneBands; }
    static double toneDecay (const Engine& e) { return e.toneAnalyser.toneDecay; }
    static TruePeakMeter (&truePeakMeters (Engine& e))[2] { return e.truePeakMeters; }
    static const Biquad (&loudnessWeighting (const Engine& e))[4] { return e.loudness.kWeighting; }
};

} // namespace mz48
