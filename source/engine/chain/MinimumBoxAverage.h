#pragma once

#include <algorithm>
#include <vector>

namespace mz48
{

/** The gain of a lookahead limiter: the box average over `length` samples of the running
    minimum of the last length + 1 required gains. A required gain that comes in pulls the
    average down in a straight line and reaches it length - 1 samples later, where it stays for
    one sample more. Allocation-free once prepared. */
class MinimumBoxAverage
{
public:
    /** Rings for a box of length samples (at least 1), filled with unity. Allocates. */
    void prepare (int length);

    /** Unity everywhere. */
    void reset() noexcept;

    /** Takes in the newest required gain (<= 1) and returns the box average. */
    float push (float required) noexcept
    {
        const auto write = static_cast<size_t> (gainWrite);
        const float leaving = gains[write];
        gains[write] = required;
        gainWrite = gainWrite + 1 == boxLength + 1 ? 0 : gainWrite + 1;

        // The ring's minimum, kept as it moves: a full scan only when the minimum itself leaves.
        if (required <= minimum)
        {
            minimum = required;
        }
        else if (leaving == minimum)
        {
            minimum = 1.0f;
            for (const float g : gains)
                minimum = std::min (minimum, g);
        }

        const auto box = static_cast<size_t> (boxIndex);
        boxSum += static_cast<double> (minimum) - static_cast<double> (minima[box]);
        minima[box] = minimum;
        boxIndex = boxIndex + 1 == boxLength ? 0 : boxIndex + 1;

        // Re-sum exactly now and then so that the running sum cannot drift.
        if (++recount == 4096)
        {
            recount = 0;
            boxSum = 0.0;
            for (const float m : minima)
                boxSum += static_cast<double> (m);
        }

        return static_cast<float> (boxSum / boxLength);
    }

    int getLength() const noexcept { return boxLength; }
    double getSum() const noexcept { return boxSum; }
    /** The last length ring minima. */
    const std::vector<float>& getMinima() const noexcept { return minima; }

private:
    int boxLength = 1;
    std::vector<float> gains;  ///< required gains of the last boxLength + 1 samples
    int gainWrite = 0;         ///< position of the next required gain, 0..boxLength
    float minimum = 1.0f;      ///< minimum of gains
    std::vector<float> minima; ///< the last boxLength ring minima
    int boxIndex = 0;          ///< 0..boxLength - 1
    double boxSum = 1.0;       ///< running sum of minima
    int recount = 0;           ///< samples since boxSum was last summed exactly
};

} // namespace mz48
