/*
 * Feeds engines with known band energies or generated signals and checks the tone analyser's
 * averages, bump search, level gate and smoothing, then which state resetMeasurements clears and
 * which it keeps. The analyser works in 400 ms blocks: each band gathers a block energy, an
 * accepted block is merged into the smoothed energies, and the tone figures come from those. The
 * signals therefore last a whole number of blocks, and EngineTestPeer gives access to the state
 * beneath the public getters.
 */
#include "engine/EngineFixture.h"
#include "support/EngineTestPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

using MeasurementsTest = enginetests::EngineFixture;
using enginetests::dB;
using enginetests::makeMeteringEngine;
using enginetests::run;
using enginetests::twoPi;

TEST_F (MeasurementsTest, analyseToneFromKnownBandLevels)
{
    auto engine = makeMeteringEngine();
    // Energies that give every enabled band a level of 0 dB after the +2 dB per octave tilt.
    const auto setLevels = [&engine] (const std::function<double (int)>& levelDb)
    {
        for (int i = 0; i < mz48::numToneBands; ++i)
        {
            // Taking the tilt off first lets the analyser's own tilt bring the band back to
            // levelDb. Band 20, at 3174.8 Hz, has a tilt of 3.33 dB, so a level of 6 dB needs an
            // energy of 10^0.267, about 1.85.
            const double tilt = 2.0 * std::log2 (engine->getToneAnalyser().getBand (i).centreHz / 1000.0);
            mz48::EngineTestPeer::setToneEnergy (*engine, i, std::pow (10.0, (levelDb (i) - tilt) / 10.0));
        }
        mz48::EngineTestPeer::analyseTone (*engine);
    };

    setLevels ([] (int) { return 0.0; });
    EXPECT_NEAR (engine->getToneAnalyser().getLowDb(), 0.0f, 1e-5f);
    EXPECT_NEAR (engine->getToneAnalyser().getLowMidDb(), 0.0f, 1e-5f);
    EXPECT_NEAR (engine->getToneAnalyser().getPresDb(), 0.0f, 1e-5f);
    EXPECT_NEAR (engine->getToneAnalyser().getAirDb(), 0.0f, 1e-5f);
    EXPECT_NEAR (engine->getToneAnalyser().getPeakDb(), 0.0f, 1e-5f);

    // Bands 1..7 are 39..157 Hz; band 20 is 3175 Hz, one of the four presence bands.
    setLevels ([] (int i) { return i >= 1 && i <= 7 ? 3.0 : (i == 20 ? 6.0 : 0.0); });
    EXPECT_NEAR (engine->getToneAnalyser().getLowDb(), 3.0f, 1e-5f);
    EXPECT_NEAR (engine->getToneAnalyser().getLowMidDb(), 0.0f, 1e-5f);
    // The average is taken over powers, not decibels: three bands at 1 and one at 3.98 give 6.98 /
    // 4 = 1.745, or 2.42 dB, where a plain mean of the levels would give 1.5.
    EXPECT_NEAR (engine->getToneAnalyser().getPresDb(), 10.0 * std::log10 ((3.0 + std::pow (10.0, 0.6)) / 4.0), 1e-5);
    EXPECT_NEAR (engine->getToneAnalyser().getPeakDb(), 6.0f, 1e-5f);
    EXPECT_NEAR (engine->getToneAnalyser().getPeakHz(), 3174.8f, 0.1f);

    // The band average itself: power mean, and 0 when no enabled band lies in the range.
    std::array<double, mz48::numToneBands> levels{};
    levels[15] = 10.0;
    EXPECT_NEAR (mz48::bandAverageDb (mz48::EngineTestPeer::toneBands (*engine), levels, 950.0, 1050.0), 10.0, 1e-9);
    // The range takes in seven third-octave bands, with those at 500 and 2000 Hz counted. One has
    // power 10 and six have power 1, so the mean is 16 / 7, about 3.59 dB.
    EXPECT_NEAR (mz48::bandAverageDb (mz48::EngineTestPeer::toneBands (*engine), levels, 500.0, 2000.0),
                 10.0 * std::log10 ((10.0 + 6.0) / 7.0), 1e-9);
    // An empty range must give exactly 0, not the result of dividing by a count of zero.
    EXPECT_EQ (mz48::bandAverageDb (mz48::EngineTestPeer::toneBands (*engine), levels, 30000.0, 40000.0), 0.0);
}

TEST_F (MeasurementsTest, toneBumpAndAirFollowTheRate)
{
    const struct
    {
        double rate;
        double sineHz;
        float peakHz;
        bool airMeasured;
    } cases[]{
        {48000.0, 3175.0, 3174.8f, true},
        {48000.0, 6350.0, 6349.6f, true},
        {22050.0, 3175.0, 3174.8f, false},
        {22050.0, 6350.0, 0.0f, false}, // the 6350 Hz candidate needs the disabled 10079 Hz band
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, sine at " << c.sineHz);
        auto e = makeMeteringEngine (c.rate);
        std::mt19937 generator (9);
        std::uniform_real_distribution<float> noise (-0.17f, 0.17f);
        run (*e, 1.2,
             [&] (int i, float& l, float& r)
             { l = r = noise (generator) + static_cast<float> (0.1 * std::sin (twoPi * c.sineHz * i / c.rate)); });

        EXPECT_NEAR (e->getToneAnalyser().getToneSeconds(), 1.2, 1e-9) << "three accepted 400 ms blocks";
        // A peakHz of 0 in the table marks a case with no exact expectation: the noise decides
        // which lower band wins, so only an upper limit of 5040 Hz is checked.
        if (c.peakHz > 0.0f)
        {
            EXPECT_NEAR (e->getToneAnalyser().getPeakHz(), c.peakHz, 0.1f);
            EXPECT_GT (e->getToneAnalyser().getPeakDb(), 6.0f);
        }
        else
        {
            EXPECT_NE (e->getToneAnalyser().getPeakHz(), 6349.6f);
            EXPECT_LE (e->getToneAnalyser().getPeakHz(), 5040.0f);
        }
        // Noise practically never averages to exactly 0 dB, so a nonzero figure shows that air was
        // measured, while exactly 0 is its resting value.
        if (c.airMeasured)
            EXPECT_NE (e->getToneAnalyser().getAirDb(), 0.0f);
        else
            EXPECT_EQ (e->getToneAnalyser().getAirDb(), 0.0f);
    }
}

TEST_F (MeasurementsTest, quietToneBlocksAreDropped)
{
    auto engine = makeMeteringEngine();
    // A mid signal of mean square 9e-6 is under the 1e-5 floor.
    run (*engine, 1.2, [] (int i, float& l, float& r) { l = r = i % 2 == 0 ? 0.003f : -0.003f; });
    EXPECT_EQ (engine->getToneAnalyser().getToneSeconds(), 0.0);
    EXPECT_EQ (engine->getToneAnalyser().getPeakDb(), 0.0f);
    for (const auto& band : mz48::EngineTestPeer::toneBands (*engine))
        EXPECT_EQ (band.smoothedEnergy, 0.0);

    // The quiet 1.2 s ended on a block boundary, so these 19200 samples fill one block of their
    // own. Its mean square of 0.045 is far above the floor.
    run (*engine, 0.4,
         [] (int i, float& l, float& r)
         { l = r = static_cast<float> (0.3 * std::sin (twoPi * 1000.0 * i / 48000.0)); });
    EXPECT_NEAR (engine->getToneAnalyser().getToneSeconds(), 0.4, 1e-9);
    const double energy = engine->getToneAnalyser().getBand (15).smoothedEnergy;
    EXPECT_GT (energy, 0.0);

    // A quiet block in between leaves the smoothed energies as they were, without decay.
    run (*engine, 0.4, [] (int, float& l, float& r) { l = r = 0.0f; });
    // The comparison is exact on purpose, since even one decay step of about 0.987 would change
    // the value.
    EXPECT_EQ (engine->getToneAnalyser().getBand (15).smoothedEnergy, energy);
    // A rejected block must still clear its own sum, or its energy would leak into the next block.
    EXPECT_EQ (engine->getToneAnalyser().getBand (15).blockEnergy, 0.0);
}

TEST_F (MeasurementsTest, toneSmoothingDecaysInRealTimeAndSumsOffline)
{
    auto live = makeMeteringEngine();
    auto offline = makeMeteringEngine();
    offline->realtime = false;

    // One call per analyser block means that each pass of the loop updates the smoothed energies
    // exactly once.
    const int block = live->getToneAnalyser().getBlockLength();
    std::mt19937 generator (5);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    std::vector<float> left (static_cast<size_t> (block)), right (static_cast<size_t> (block));
    double previousLive = 0.0, previousOffline = 0.0;
    for (int b = 0; b < 4; ++b)
    {
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = noise (generator) * static_cast<float> (b + 1);
        // The copies must be taken before the live engine runs, because process gets writable
        // pointers and the offline engine needs the same input.
        auto l2 = left, r2 = right;
        live->process (left.data(), right.data(), block);
        offline->process (l2.data(), r2.data(), block);

        const double liveEnergy = live->getToneAnalyser().getBand (15).smoothedEnergy;
        const double offlineEnergy = offline->getToneAnalyser().getBand (15).smoothedEnergy;
        // Offline energies are a plain running sum, so the difference between passes is this
        // block's energy. With block energies of 1, 4, 9 and 16, offline would reach 30 and live
        // about 29.74.
        const double blockEnergy = offlineEnergy - previousOffline;
        EXPECT_NEAR (liveEnergy, mz48::EngineTestPeer::toneDecay (*live) * previousLive + blockEnergy,
                     1e-9 * liveEnergy);
        previousLive = liveEnergy;
        previousOffline = offlineEnergy;
    }
    EXPECT_NEAR (mz48::EngineTestPeer::toneDecay (*live), std::exp (-0.4 / 30.0), 1e-15);
    EXPECT_LT (previousLive, previousOffline);
}

//==============================================================================
TEST_F (MeasurementsTest, resetRestartsEveryFigureAndMeterButNotTheChainOrTheLearner)
{
    auto e = makeMeteringEngine (48000.0, 10.0f);
    e->restartLearning();
    std::mt19937 generator (4);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> left (48000), right (48000);
    for (int pass = 0; pass < 2; ++pass)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            // The 50 Hz tone has opposite signs left and right, which pulls the low-end
            // correlation away from 1. Together with full-scale noise it reaches peaks near 1.5,
            // enough to make the guard reduce.
            left[i] = noise (generator) + 0.5f * static_cast<float> (std::sin (twoPi * 50.0 * i / 48000.0));
            right[i] = noise (generator) - 0.5f * static_cast<float> (std::sin (twoPi * 50.0 * i / 48000.0));
        }
        e->process (left.data(), right.data(), 48000);
        // This comes after process and reads the same arrays, so the true peak is that of the
        // chain's output.
        e->measureTruePeak (left.data(), right.data(), 48000);
    }
    // Each of these figures must have left its resting value first, otherwise the checks after the
    // reset would pass without proving anything.
    ASSERT_GT (e->getGuard().getMaxReductionDb(), 0.0f);
    ASSERT_NE (e->getLowEndMeter().getCorrelation(), 1.0f);
    ASSERT_GT (e->getToneAnalyser().getToneSeconds(), 0.0);
    ASSERT_GT (e->getLoudness().getIntegratedLufs(), -70.0f);

    // This is a copy, since auto drops a reference; a reference would compare the learner with
    // itself further down.
    const auto learner = e->getLearner();
    const float guardGain = e->getGuard().getGain();
    const float glue = e->getGlue().getSlowDb();
    e->resetMeasurements();

    EXPECT_EQ (e->getSeconds(), 0.0);
    EXPECT_EQ (e->getTruePeakDb(), -120.0f);
    EXPECT_EQ (e->getLowEndMeter().getCorrelation(), 1.0f);
    EXPECT_EQ (e->getLowEndMeter().getSideDb(), -120.0f);
    EXPECT_EQ (e->getReport().harshPerMinute, 0.0f);
    EXPECT_EQ (e->getReport().harshHz, 0.0f);
    EXPECT_EQ (e->getLoudness().getPlrDb(), 0.0f);
    EXPECT_EQ (e->getLoudness().getInputPeakDb(), -120.0f);
    EXPECT_EQ (e->getLoudness().getIntegratedLufs(), -120.0f);
    EXPECT_EQ (e->getGuard().getMaxReductionDb(), 0.0f);
    EXPECT_EQ (e->getToneAnalyser().getToneSeconds(), 0.0);
    for (const float figure :
         {e->getToneAnalyser().getLowDb(), e->getToneAnalyser().getLowMidDb(), e->getToneAnalyser().getPresDb(),
          e->getToneAnalyser().getAirDb(), e->getToneAnalyser().getPeakDb(), e->getToneAnalyser().getPeakHz()})
        EXPECT_EQ (figure, 0.0f);

    // The sums beneath the figures must go too, or the next block would bring the old material
    // back into a figure that looked cleared.
    EXPECT_EQ (e->getLoudness().getBlockSum(), 0.0);
    EXPECT_EQ (e->getLoudness().getBlockCount(), 0);
    EXPECT_EQ (e->getLoudness().getGatedCount(), 0);
    for (int bin = 0; bin < mz48::LoudnessMeter::histogramBins; ++bin)
        ASSERT_EQ (e->getLoudness().getHistogramCount (bin), 0);
    EXPECT_EQ (e->getLowEndMeter().getLL() + e->getLowEndMeter().getRR() + e->getLowEndMeter().getLR(), 0.0);
    EXPECT_EQ (e->getHeardSeconds(), 0.0);
    EXPECT_EQ (e->getToneAnalyser().getCount(), 0);
    for (const auto& band : mz48::EngineTestPeer::toneBands (*e))
        EXPECT_EQ (band.smoothedEnergy + band.blockEnergy + band.state[0][0] + band.state[1][1], 0.0);
    // Zeros for one full filter length push any leftover sample past the taps, where it would show
    // as a peak above 0. The loop works on copies of the meters, so the engine's own are not
    // touched.
    const std::vector<float> zeros (mz48::TruePeakMeter::tapsPerPhase);
    for (auto meter : mz48::EngineTestPeer::truePeakMeters (*e))
        EXPECT_EQ (meter.process (zeros.data(), mz48::TruePeakMeter::tapsPerPhase), 0.0f) << "history cleared";
    for (const auto& section : mz48::EngineTestPeer::loudnessWeighting (*e))
        EXPECT_EQ (section.z1 + section.z2, 0.0f);

    // No audio has run since the snapshots, so the learner and the chain's gains must match them
    // exactly. A reset that touched them would make the sound jump or learning start over.
    EXPECT_EQ (e->getLearner().learnState, learner.learnState);
    EXPECT_EQ (e->getLearner().listenCount, learner.listenCount);
    EXPECT_EQ (e->getLearner().shortTermLufs, learner.shortTermLufs);
    EXPECT_EQ (e->getGuard().getGain(), guardGain);
    EXPECT_EQ (e->getGlue().getSlowDb(), glue);
}
