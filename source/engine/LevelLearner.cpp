/*
 * Turns raw samples into a learned loudness and a gain ramp. measureLearnInput gathers samples
 * into blocks, addLearnBlock puts each block in a ring and gates it, and listen turns the blocks
 * that pass into a level, from which setLearnedLevel aims a ramp that nextLearnedGain walks sample
 * by sample. prepare must come first: it sets the block length and ramp timing and reserves the
 * vectors that listening fills. Locking stops the updates until restartLearning.
 */
#include "engine/LevelLearner.h"

#include "engine/Decibels.h"
#include "engine/meters/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

// Truncates the position to an index, without interpolating: 100 values at 0.9 give 99 x 0.9 =
// 89.1, so index 89. The selection reorders only the copy, so values keeps its time order.
float percentileOf (const std::vector<float>& values, std::vector<float>& scratch, float fraction)
{
    if (values.empty())
        return floorDb;

    scratch.assign (values.begin(), values.end());
    const auto last = static_cast<float> (values.size() - 1);
    const int k = std::max (0, static_cast<int> (std::min (last * fraction, last)));
    const auto nth = scratch.begin() + k;
    std::nth_element (scratch.begin(), nth, scratch.end());
    return *nth;
}

void LevelLearner::prepare (double rate)
{
    sampleRate = rate;
    kWeighting.prepare (rate);
    blockLength = std::max (1, static_cast<int> (std::round (0.1 * rate)));
    history.reserve (historyCapacity);
    scratch.reserve (historyCapacity);
    // Only the unfinished block is dropped; the ring, the history and the learn state carry over a
    // new prepare.
    blockSum = 0.0;
    blockPeak = 0.0;
    afterClick = false;
    blockCount = 0;

    // A new rate must not leave the chain halfway through a ramp timed for the old one.
    if (gainStepsLeft >= 1)
    {
        learnedGain = gainTarget;
        gainStepsLeft = 0;
    }
}

void LevelLearner::measureLearnInput (const float* left, const float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float yLeft, yRight;
        kWeighting.process (left[i], right[i], yLeft, yRight);
        const double frame = static_cast<double> (yLeft) * yLeft + static_cast<double> (yRight) * yRight;
        blockSum += frame;
        blockPeak = std::max (blockPeak, frame);
        // The block fields persist between calls, so block borders do not depend on n.
        if (++blockCount >= blockLength)
        {
            // One sample that holds most of a 100 ms block is a click, not music (music spreads
            // its energy over many); so is what the K-weighting rings out of it into the next.
            const bool click = blockPeak > 0.5 * blockSum;
            // A block that overflowed is no music to learn from; it goes, and with it any
            // non-finite state of the K-weighting.
            const auto meanSquare = static_cast<float> (blockSum / blockCount);
            if (std::isfinite (meanSquare))
                addLearnBlock (meanSquare, click || afterClick);
            else
                kWeighting.clearStates();
            // Stores this block's own verdict, not the combined one, so a click marks just one
            // block after it.
            afterClick = click;
            blockSum = 0.0;
            blockPeak = 0.0;
            blockCount = 0;
        }
    }
}

void LevelLearner::addLearnBlock (float meanSquare, bool click) noexcept
{
    ring[static_cast<size_t> (ringIndex)] = meanSquare;
    ringClick[static_cast<size_t> (ringIndex)] = click;
    ringIndex = (ringIndex + 1) % ringLength;
    ringFill = std::min (ringFill + 1, ringLength);

    // Until the ring is full, the written slots are 0 to ringFill - 1. Summing afresh each time
    // keeps rounding errors from building up.
    double sum = 0.0;
    for (int i = 0; i < ringFill; ++i)
        sum += ring[static_cast<size_t> (i)];
    shortTermLufs = static_cast<float> (loudnessOf (sum / ringFill));

    // Quiet passages and the first 0.9 s are not music to learn from.
    if (ringFill < 10 || !(shortTermLufs > -40.0f))
        return;

    if (learnState == learnLocked)
    {
        // Quiet blocks returned above, so they neither extend nor break the run; a block that
        // passes the gate without being 4 dB louder resets it.
        relearnCount = shortTermLufs > learnedLufs + 4.0f ? std::min (relearnCount + 1, 100000) : 0;
        return;
    }

    // Nor is a click: what is learned is the loudness of the window without it.
    const float songLufs = songLoudnessOfRing();
    if (songLufs > -40.0f)
        listen (songLufs);
}

void LevelLearner::listen (float songLufs) noexcept
{
    if (learnState == learnWaiting)
        learnState = learnListening;

    ++listenCount;
    history.push_back (songLufs);

    if (listenCount < 100)
    {
        // Each early block restarts the ramp on a provisional level; learnedLufs stays as it was
        // until block 100 fixes the reference.
        setLearnedLevel (percentileOf (history, scratch, 0.9f));
    }
    else if (listenCount == 100)
    {
        learnedLufs = percentileOf (history, scratch, 0.9f);
        setLearnedLevel (learnedLufs);
    }
    else if (songLufs > learnedLufs + 1.5f)
    {
        // From here the level can only rise: with learnedLufs at -20, thirty blocks in a row at
        // -17 move it to -17 and the trim from +2 to -1 dB.
        ++louderCount;
        louderSum += songLufs;
        if (louderCount == 30)
        {
            learnedLufs = louderSum / static_cast<float> (louderCount);
            setLearnedLevel (learnedLufs);
            louderSum = 0.0f;
            louderCount = 0;
        }
    }
    else
    {
        louderSum = 0.0f;
        louderCount = 0;
    }

    // Ending at 600 also keeps history within its reserved capacity, so push_back does not
    // allocate.
    if (listenCount >= 600)
        learnState = learnLocked;
}

float LevelLearner::songLoudnessOfRing() const noexcept
{
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < ringFill; ++i)
    {
        const auto slot = static_cast<size_t> (i);
        if (!ringClick[slot])
        {
            sum += ring[slot];
            ++count;
        }
    }
    // Relies on addLearnBlock having just refreshed shortTermLufs from the same slots.
    if (count == ringFill)
        return shortTermLufs;
    return count > 0 ? static_cast<float> (loudnessOf (sum / count)) : floorDb;
}

void LevelLearner::setLearnedLevel (float songLufs) noexcept
{
    // A song at -10 LUFS gets -8 dB, a gain of about 0.4; one at -40 would need +22 and is held at
    // +12.
    learnedTrimDb = std::clamp (targetLufs - songLufs, lowestTrimDb, highestTrimDb);
    gainTarget = std::pow (10.0f, learnedTrimDb * 0.05f);
    gainStepsLeft = std::max (1, static_cast<int> (2.0 * sampleRate));
    // Starts from the current gain, so a new target in mid-ramp causes no jump.
    gainStep = (gainTarget - learnedGain) / static_cast<float> (gainStepsLeft);
}

void LevelLearner::lockLearnedLevel (float trimDb, float songLufs) noexcept
{
    learnedLufs = songLufs;
    learnState = learnLocked;
    learnedTrimDb = std::clamp (trimDb, lowestTrimDb, highestTrimDb);
    gainTarget = std::pow (10.0f, learnedTrimDb * 0.05f);
    learnedGain = gainTarget;
    gainStepsLeft = 0;
    gainStep = 0.0f;
    history.clear();
    relearnCount = 0;
    listenCount = 600;
}

void LevelLearner::lockLearningNow() noexcept
{
    // An empty history would yield floorDb and push the trim to its +12 dB limit.
    if (learnState != learnListening || history.empty())
        return;

    learnedLufs = percentileOf (history, scratch, 0.9f);
    setLearnedLevel (learnedLufs);
    learnState = learnLocked;
}

void LevelLearner::restartLearning() noexcept
{
    // The ring is kept, so once it holds ten blocks the next loud enough one counts without a new
    // wait.
    learnState = learnWaiting;
    history.clear();
    louderCount = 0;
    relearnCount = 0;
    listenCount = 0;
    louderSum = 0.0f;
}

} // namespace mz48
