#include "core/MZ48AudioProcessor.h"
#include "support/TestSignals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The true peak the product reports for its own output against libebur128's BS.1770-4 meter,
// run over the same samples. Both oversample; they differ in their interpolating filters, and
// the product's soft clips put much of their shaping close to the Nyquist frequency, where the
// filters differ most: as measured, product minus reference is -0.13 dB (hot, held at the
// -1 dBTP ceiling) and +0.08 dB (moderate) at 44.1 kHz, -0.16 and -0.11 dB at 48 kHz, -0.10
// and +0.03 dB at 96 kHz, -0.07 dB (hot) at 88.2 kHz. At 192 kHz libebur128 no longer
// oversamples and reads the sample peak, so it is no reference there. The Catmull-Rom points the product used before
// read the hot mix 0.38, 0.64 and 0.91 dB low.
namespace
{
constexpr int block = 512;

juce::AudioBuffer<float> mix (double rate, double seconds, double peakDb)
{
    const auto audio = testsignals::beatMix (rate, seconds, peakDb);
    juce::AudioBuffer<float> buffer (2, audio.size());
    buffer.copyFrom (0, 0, audio.left.data(), audio.size());
    buffer.copyFrom (1, 0, audio.right.data(), audio.size());
    return buffer;
}

/** Plays the audio through a fresh processor at the rate, in real time; returns the output and
    the published true peak. */
juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, double rate, float& truePeakDb)
{
    MZ48AudioProcessor processor;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int offset = 0; offset + block <= output.getNumSamples(); offset += block)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, output, c, offset, block);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, offset, buffer, c, 0, block);
    }
    output.setSize (2, output.getNumSamples() / block * block, true);
    truePeakDb = processor.report.truePeakDb.load();
    return output;
}

double referenceTruePeakDb (const juce::AudioBuffer<float>& audio, double rate)
{
    ebur128_state* state = ebur128_init (2, static_cast<unsigned long> (rate), EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved (2 * static_cast<size_t> (audio.getNumSamples()));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[2 * static_cast<size_t> (i) + static_cast<size_t> (c)] = audio.getSample (c, i);
    ebur128_add_frames_float (state, interleaved.data(), static_cast<size_t> (audio.getNumSamples()));
    double peak = 0.0;
    for (unsigned c = 0; c < 2; ++c)
    {
        double channelPeak = 0.0;
        ebur128_true_peak (state, c, &channelPeak);
        peak = std::max (peak, channelPeak);
    }
    ebur128_destroy (&state);
    return 20.0 * std::log10 (peak);
}

double samplePeakDb (const juce::AudioBuffer<float>& audio)
{
    return 20.0 * std::log10 (std::max (audio.getMagnitude (0, 0, audio.getNumSamples()),
                                        audio.getMagnitude (1, 0, audio.getNumSamples())));
}

struct Case
{
    const char* name;
    double rate;
    double peakDb; ///< raw level of the mix
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name << " at " << c.rate << " Hz";
}

class TruePeakAgainstEbur128 : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (TruePeakAgainstEbur128, theProductsOwnOutputReadsWithinTwoTenthsOfADecibel)
{
    const auto& c = GetParam();
    const juce::ScopedNoDenormals noDenormals;
    float measuredDb = 0.0f;
    const auto output = process (mix (c.rate, 6.0, c.peakDb), c.rate, measuredDb);
    const double referenceDb = referenceTruePeakDb (output, c.rate);
    std::printf ("[ %s at %.0f Hz ] sample peak %+.3f dBFS, libebur128 %+.3f dBTP, product %+.3f dBTP, "
                 "difference %+.3f dB\n",
                 c.name, c.rate, samplePeakDb (output), referenceDb, static_cast<double> (measuredDb),
                 measuredDb - referenceDb);
    EXPECT_NEAR (measuredDb, referenceDb, 0.2);
    // The output's true peak sits at the ceiling; its samples, shaped by the soft clips, below it.
    if (c.peakDb > 0.0)
    {
        EXPECT_GT (referenceDb - samplePeakDb (output), 0.15) << "the hot mix peaks between its samples";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, TruePeakAgainstEbur128,
                          testing::Values (Case{"hot mix", 44100.0, 6.0}, Case{"hot mix", 48000.0, 6.0},
                                           Case{"hot mix", 96000.0, 6.0}, Case{"hot mix", 88200.0, 6.0},
                                           Case{"moderate mix", 44100.0, -12.0}, Case{"moderate mix", 48000.0, -12.0},
                                           Case{"moderate mix", 96000.0, -12.0}),
                          [] (const testing::TestParamInfo<Case>& info)
                          {
                              return std::string (info.param.peakDb > 0.0 ? "hot" : "moderate") + "_" +
                                     std::to_string (static_cast<int> (info.param.rate));
                          });
