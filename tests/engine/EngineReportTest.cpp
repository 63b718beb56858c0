// The engine's figures handed over as one bounce report, each from the part that measures it.

#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace
{
/** Half a second of silence, then a loud mix: a kick every 0.4 s, noise, a lopsided low end and
    a chord, a 3.4 kHz whistle from 1.5 s, so that every meter and the harsh counter have something. */
void fillMix (std::vector<float>& left, std::vector<float>& right, double rate)
{
    std::mt19937 generator (11);
    std::normal_distribution<float> noise (0.0f, 0.02f);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        if (t < 0.5)
            continue;
        const double beat = std::fmod (t, 0.4);
        const auto kick =
            static_cast<float> (0.8 * std::exp (-beat * 20.0) * std::sin (6.283185307179586 * 55.0 * beat));
        const auto whistle = t > 1.5 ? static_cast<float> (0.5 * std::sin (6.283185307179586 * 3400.0 * t)) : 0.0f;
        const auto side = static_cast<float> (0.2 * std::sin (6.283185307179586 * 40.0 * t));
        const auto chord = static_cast<float> (
            0.2 * (std::sin (6.283185307179586 * 500.0 * t) + std::sin (6.283185307179586 * 1000.0 * t)));
        // Faded in, so that the DE-HARSH baselines start from the bed, not from a kick.
        const auto fade = static_cast<float> (std::min (1.0, (t - 0.5) / 0.1));
        left[i] = fade * (kick + chord + noise (generator) + whistle + side);
        right[i] = fade * (kick + chord + noise (generator) + whistle - side);
    }
}

using EngineReport = enginetests::EngineFixture;
} // namespace

TEST_F (EngineReport, handsOverEveryFigureOfItsPartsWithTheStreamedOnesAtTheirResetValues)
{
    constexpr double rate = 44100.0;
    const auto made = enginetests::makeEngine (rate, 10.0f);
    auto& engine = *made;

    std::vector<float> left (static_cast<size_t> (3.3 * rate)), right (left.size());
    fillMix (left, right, rate);
    for (size_t offset = 0; offset < left.size(); offset += 512)
    {
        const int n = static_cast<int> (std::min<size_t> (512, left.size() - offset));
        engine.process (left.data() + offset, right.data() + offset, n);
        engine.measureTruePeak (left.data() + offset, right.data() + offset, n);
    }

    const auto report = engine.getReport();
    const auto& loudness = engine.getLoudness();
    const auto& tone = engine.getToneAnalyser();
    EXPECT_EQ (report.seconds, static_cast<float> (engine.getSeconds()));
    EXPECT_EQ (report.heardSeconds, static_cast<float> (engine.getHeardSeconds()));
    EXPECT_EQ (report.truePeakDb, engine.getTruePeakDb());
    EXPECT_EQ (report.lowCorrelation, engine.getLowEndMeter().getCorrelation());
    EXPECT_EQ (report.lowSideDb, engine.getLowEndMeter().getSideDb());
    EXPECT_EQ (report.harshPerMinute, engine.getDeHarsh().harshPerMinuteOver (engine.getHeardSeconds()));
    EXPECT_EQ (report.harshHz, engine.getDeHarsh().harshestBandHz());
    EXPECT_EQ (report.plrDb, loudness.getPlrDb());
    EXPECT_EQ (report.inputPeakDb, loudness.getInputPeakDb());
    EXPECT_EQ (report.guardMaxDb, engine.getGuard().getMaxReductionDb());
    EXPECT_EQ (report.toneSeconds, static_cast<float> (tone.getToneSeconds()));
    EXPECT_EQ (report.toneLowDb, tone.getLowDb());
    EXPECT_EQ (report.toneLowMidDb, tone.getLowMidDb());
    EXPECT_EQ (report.tonePresDb, tone.getPresDb());
    EXPECT_EQ (report.toneAirDb, tone.getAirDb());
    EXPECT_EQ (report.tonePeakDb, tone.getPeakDb());
    EXPECT_EQ (report.tonePeakHz, tone.getPeakHz());
    EXPECT_EQ (report.streamedPeakDb, -120.0f);
    EXPECT_EQ (report.streamedSeconds, 0.0f);
    EXPECT_EQ (report.time, 0);

    // Every figure is its own, so one taken from the wrong part would show above.
    const std::set<float> figures{report.seconds,      report.heardSeconds,   report.truePeakDb,  report.lowCorrelation,
                                  report.lowSideDb,    report.harshPerMinute, report.harshHz,     report.plrDb,
                                  report.inputPeakDb,  report.guardMaxDb,     report.toneSeconds, report.toneLowDb,
                                  report.toneLowMidDb, report.tonePresDb,     report.toneAirDb,   report.tonePeakDb,
                                  report.tonePeakHz};
    EXPECT_EQ (figures.size(), 17u);
}

TEST_F (EngineReport, theHeardSecondsAreThoseTheLearnerHearsTheMixIn)
{
    // A 1 kHz tone just above and just below the learner's signal gate, after a second of a
    // louder one; the gate itself is the learner's own and pinned there.
    for (const double rate : {44100.0, 192000.0})
        for (const float amplitude : {0.0016f, 0.0008f}) // about -56 and -62 LUFS
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, amplitude " + juce::String (amplitude));
            auto engine = enginetests::makeLearningEngine (rate, enginetests::meteringCall);
            const auto tone = [rate] (float a, int i)
            { return a * static_cast<float> (std::sin (6.283185307179586 * 1000.0 * i / rate)); };
            enginetests::run (*engine, 1.0, [&] (int i, float& l, float& r) { l = r = tone (0.1f, i); });
            engine->resetMeasurements();

            std::vector<float> left (enginetests::meteringCall), right (enginetests::meteringCall);
            double heard = 0.0;
            for (int call = 0, i = 0; call < static_cast<int> (5.0 * rate) / enginetests::meteringCall; ++call)
            {
                for (size_t k = 0; k < left.size(); ++k, ++i)
                    left[k] = right[k] = tone (amplitude, i);
                engine->process (left.data(), right.data(), enginetests::meteringCall);
                if (engine->getLearner().hearsSignal())
                    heard += enginetests::meteringCall / rate;
            }
            EXPECT_NEAR (engine->getHeardSeconds(), heard, 1e-9);
            EXPECT_EQ (engine->getLearner().hearsSignal(), amplitude > 0.001f);
            EXPECT_GT (heard, 1.5) << "heard at least while the louder tone is in the last 3 s";
        }
}
