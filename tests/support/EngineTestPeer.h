#pragma once

#include "engine/Engine.h"

namespace mz48
{

/** What a test plants inside the engine where no signal gets it there in reasonable time, and
    the few parts the engine does not show; every other read goes through the engine's const
    views. */
struct EngineTestPeer
{
    // The learner, fed directly: raw input without the chain, or block loudness without audio.
    static void measureLearnInput (Engine& e, const float* left, const float* right, int n)
    {
        e.learner.measureLearnInput (left, right, n);
    }
    static void addLearnBlock (Engine& e, float meanSquare) { e.learner.addLearnBlock (meanSquare); }
    static void setLearnedLevel (Engine& e, float songLufs) { e.learner.setLearnedLevel (songLufs); }
    static float nextLearnedGain (Engine& e) { return e.learner.nextLearnedGain(); }
    static void setRelearnCount (Engine& e, int count) { e.learner.relearnCount = count; }

    static void setInGain (Engine& e, float gain) { e.inGain = gain; }
    static void setHeardSeconds (Engine& e, double seconds) { e.heardSeconds = seconds; }
    static void setHarshEvents (Engine& e, int band, double events) { e.deHarsh.harshEvents[band] = events; }

    /** Plants a tone band's smoothed energy; analyseTone() then turns the bands into figures. */
    static void setToneEnergy (Engine& e, int band, double energy)
    {
        e.toneAnalyser.toneBands[band].smoothedEnergy = energy;
    }
    static void analyseTone (Engine& e) { e.toneAnalyser.analyseTone(); }

    static const ToneBand (&toneBands (const Engine& e))[numToneBands] { return e.toneAnalyser.toneBands; }
    static double toneDecay (const Engine& e) { return e.toneAnalyser.toneDecay; }
    static const TruePeakMeter (&truePeakMeters (const Engine& e))[2] { return e.truePeakMeters; }
    static const Biquad (&loudnessWeighting (const Engine& e))[4] { return e.loudness.kWeighting.getSections(); }
};

} // namespace mz48
