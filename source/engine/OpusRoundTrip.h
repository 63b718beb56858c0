#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <opus.h>
#include <speex/speex_resampler.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace mz48
{

/** Stereo Opus encode and decode at 48 kHz, 96 kbit/s, resampled from and to the host
    rate, returned in place with a fixed latency. Plain and owned by value: the
    after-streaming check holds one, the processor another for listening.

    The resamplers are libspeexdsp's, the ones opusenc and opusdec use: anti-aliased polyphase
    filters computed once in prepare(), one state per channel each way. */
class OpusRoundTrip
{
public:
    OpusRoundTrip();
    ~OpusRoundTrip();

    /** Builds the codec states and buffers for a host rate in Hz and the largest piece
        process() handles at once; true when both codec states exist. Starts clean. */
    bool prepare (double rate, int block);

    /** Replaces n samples in place by the round-tripped audio of getLatency() samples
        earlier. Leaves the audio untouched when unprepared or when prepare() failed. */
    void process (float* left, float* right, int n);

    /** Empties every buffer, restarts the ring and resets both codecs. */
    void reset();

    /** Frees the codec states and the buffers. */
    void release();

    /** Total delay of the round trip in host samples (codec lookahead and resamplers included). */
    int getLatency() const noexcept { return latency; }

    /** Opus frame length in 48 kHz samples (20 ms). */
    static constexpr int frameSize = 960;

    /** The codec's own rate in Hz. */
    static constexpr double codecRate = 48000.0;

private:
    struct FreeDeleter
    {
        void operator() (void* block) const noexcept { std::free (block); }
    };

    struct ResamplerDeleter
    {
        void operator() (SpeexResamplerState* state) const noexcept { speex_resampler_destroy (state); }
    };

    using Resampler = std::unique_ptr<SpeexResamplerState, ResamplerDeleter>;

    using Channels = std::array<std::vector<float>, 2>;

    void codeFrames();
    int codeOneFrame();
    void writeToRing (const float* left, const float* right, int count);
    void stageInput (const float* left, const float* right, int count);
    void readFromRing (float* left, float* right, int count);
    void sizeBuffers();
    void freeResamplers();
    bool prepareResamplers();
    void resampleFromCodec (const float* interleaved, int frames);
    int computeLatency (int lookahead);
    static void removeFront (Channels& buffers, int& count, int removed);

    std::unique_ptr<OpusEncoder, FreeDeleter> encoder;
    std::unique_ptr<OpusDecoder, FreeDeleter> decoder;
    double hostRate = 48000.0;
    double ratio = 1.0;
    bool resample = false;
    std::array<Resampler, 2> toCodec;
    std::array<Resampler, 2> fromCodec;
    Channels codecInput;
    Channels hostOutput;
    Channels ring;
    int codecInputCount = 0;
    /** Zeros the way back starts with after a reset: they make the whole delay a whole number
        of host samples (getLatency() is exact at 44.1 and 88.2 kHz too) without moving the
        encoder's frames against the audio. */
    int codecPadding = 0;
    int readPos = 0;
    int writePos = 0;
    int ringSize = 0;
    int ringOffset = 0;
    int latency = 0;
    int blockSize = 0;
    std::vector<float> encodeBuffer;
    std::vector<float> decodeBuffer;
    std::vector<unsigned char> packet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpusRoundTrip)
};

} // namespace mz48
