#pragma once

#include "engine/Biquad.h"
#include "engine/LearnState.h"
#include "engine/meters/KWeighting.h"

#include <array>
#include <vector>

namespace mz48
{

/** The level learner: it listens to the raw input in 100 ms K-weighted blocks, learns the
    loudness the mix arrives at (the 0.9 quantile of 60 s of music, clicks and quiet passages
    left out) and ramps the chain's learned gain over 2 s to bring it to -18 LUFS; once locked
    it only notes when the mix has grown much louder. Audio-thread state; the fields are the
    values the processor publishes and the tests read. */
class LevelLearner
{
public:
    /** Blocks in the short-term ring: 30 x 100 ms = 3 s. */
    static constexpr int ringLength = 30;

    /** Places reserved in history and scratch; listening stops at 600 values. */
    static constexpr int historyCapacity = 664;

    /** Designs the K-weighting and reserves the history for the rate; a ramp under way ends at
        once, as it was timed for the old rate. Allocates. */
    void prepare (double rate);

    /** Feeds n samples of the raw input (before the input gain). */
    void measureLearnInput (const float* left, const float* right, int n) noexcept;

    /** One 100 ms block: its K-weighted mean square of both channels, and whether it carries a
        click (or the ring-out of one), which is no music to learn from. */
    void addLearnBlock (float meanSquare, bool click = false) noexcept;

    /** The short-term loudness above which the mix counts as heard: for the seconds the checks
        have heard, the WEIGHT and SHINE activity and the editor's signal. */
    static constexpr float signalGateLufs = -60.0f;

    /** The loudness the learned gain brings a song to, and what a learner that learned nothing
        holds as the song's. */
    static constexpr float targetLufs = -18.0f;
    /** The learned trim stays within these, dB. */
    static constexpr float lowestTrimDb = -24.0f;
    static constexpr float highestTrimDb = 12.0f;

    /** Whether the last 3 s were louder than signalGateLufs. */
    bool hearsSignal() const noexcept { return shortTermLufs > signalGateLufs; }

    /** The short-term loudness (LUFS) of the blocks without a click; shortTermLufs itself when
        there is none, -120 when there is nothing else. */
    float songLoudnessOfRing() const noexcept;

    /** Starts a 2 s ramp of the learned gain towards the gain that brings a song at this
        loudness (LUFS) to -18 LUFS. */
    void setLearnedLevel (float songLufs) noexcept;

    /** The learned gain for this sample, one ramp step on. */
    float nextLearnedGain() noexcept
    {
        if (gainStepsLeft <= 0)
            return learnedGain;

        learnedGain += gainStep;
        if (--gainStepsLeft == 0)
            learnedGain = gainTarget;
        return learnedGain;
    }

    /** Locks at once, without a ramp, on a level restored from a saved state (trim in dB, song
        loudness in LUFS). */
    void lockLearnedLevel (float trimDb, float songLufs) noexcept;

    /** Locks on the 0.9 quantile of what has been heard, with the 2 s ramp; only while
        listening with something heard. */
    void lockLearningNow() noexcept;

    /** Listens again from the start; the gain stays until listening sets a new one. */
    void restartLearning() noexcept;

    double sampleRate = 48000.0; ///< the learner's own copy of the rate
    KWeighting kWeighting;
    double blockSum = 0.0;                    ///< sum of the squared K-weighted samples of both channels in the block
    int blockCount = 0;                       ///< samples in the current block
    int blockLength = 4800;                   ///< samples per 100 ms block
    double blockPeak = 0.0;                   ///< the block's largest squared K-weighted sample pair
    bool afterClick = false;                  ///< the previous block carried a click
    std::array<float, ringLength> ring{};     ///< the last 30 block mean squares
    std::array<bool, ringLength> ringClick{}; ///< which of them carried a click
    int ringIndex = 0;                        ///< next slot to write, 0..29
    int ringFill = 0;                         ///< slots written so far, at most 30
    std::vector<float> history;               ///< LUFS of every block counted while listening
    std::vector<float> scratch;               ///< copy of history for the quantile
    LearnState learnState = learnWaiting;
    int listenCount = 0;            ///< blocks counted while listening
    int louderCount = 0;            ///< consecutive listening blocks above learnedLufs + 1.5 after the first 100
    int relearnCount = 0;           ///< consecutive locked blocks above learnedLufs + 4, at most 100000
    float learnedLufs = targetLufs; ///< LUFS the gain was learned from
    float shortTermLufs = floorDb;  ///< LUFS of the last 3 s
    float louderSum = 0.0f;         ///< sum of the short-term LUFS of the current louder run
    float learnedTrimDb = 0.0f;     ///< dB, -24..+12
    float learnedGain = 1.0f;       ///< linear, read by the chain
    float gainStep = 0.0f;          ///< per-sample increment of the ramp
    float gainTarget = 1.0f;        ///< linear gain the ramp ends on
    int gainStepsLeft = 0;          ///< samples left in the ramp

private:
    void listen (float songLufs) noexcept;
};

/** The value at `fraction` (0..1) of the ascending order of `values`, by selection in
    `scratch` (which must have room for all of them to keep the audio thread from
    allocating); -120 for no values. */
float percentileOf (const std::vector<float>& values, std::vector<float>& scratch, float fraction);

} // namespace mz48
