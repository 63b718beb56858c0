#include "engine/OpusRoundTrip.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mz48
{

namespace
{
constexpr int channels = 2;
constexpr int maxPacketBytes = 4000;
constexpr opus_int32 bitrate = 96000;
constexpr int complexity = 5;

/** The way in is libopusenc's resampler, quality 5 and its delay skipped, so that the encoder
    codes the samples opusenc would give it. The way back is opusdec's a step lower: quality 4
    reads the tools' streamed peak within 0.01 dB for a fifth less work. Our libspeexdsp keeps its
    whole filter table, so a fractional ratio such as 44.1 to 48 kHz costs one product per tap,
    not the four of an interpolated table. */
constexpr int toCodecQuality = 5;
constexpr int fromCodecQuality = 4;

/** Padding longer than one decoded frame is given up (and the latency rounded): only rates
    whose period against 48 kHz is that long need it. */
constexpr int maxPadding = OpusRoundTrip::frameSize;

/** The rate the resamplers are designed for, Hz. With the whole filter table speex keeps one
    filter phase per step of the rate's period against 48 kHz: at most 640 at the rates hosts
    offer, but 48000 at an odd rate such as 60001 Hz (tens of MB, and most of a second to compute
    each state). Such a rate is taken as the nearest multiple of 25 Hz, at most 1920 phases: a
    pitch change of at most 12.5 Hz in the rate, which no peak measurement sees, and both ways
    use the same rate, so the round trip still gives back exactly as many samples as it takes. */
int resamplerRateFor (double rate) noexcept
{
    constexpr int codec = 48000, largestPeriod = 1920, step = 25;
    const int host = std::max (1, juce::roundToInt (rate));
    if (codec / std::gcd (codec, host) <= largestPeriod)
        return host;
    return std::max (step, step * juce::roundToInt (rate / step));
}

size_t toSize (int count) noexcept
{
    return static_cast<size_t> (count);
}

int ceilToInt (double value) noexcept
{
    return static_cast<int> (std::ceil (value));
}
} // namespace

OpusRoundTrip::OpusRoundTrip() = default;

OpusRoundTrip::~OpusRoundTrip()
{
    release();
}

bool OpusRoundTrip::prepare (double rate, int block)
{
    encoder.reset();
    decoder.reset();

    // A rate of 0 would make every size below meaningless; such a trip stays unprepared.
    if (!(rate > 0.0))
        return false;

    hostRate = rate;
    ratio = rate / codecRate;
    resample = std::abs (ratio - 1.0) > 1e-9;
    blockSize = std::max (64, block);

    encoder.reset (static_cast<OpusEncoder*> (std::malloc (toSize (opus_encoder_get_size (channels)))));
    if (encoder == nullptr || opus_encoder_init (encoder.get(), static_cast<opus_int32> (codecRate), channels,
                                                 OPUS_APPLICATION_AUDIO) != OPUS_OK)
    {
        encoder.reset();
        return false;
    }

    decoder.reset (static_cast<OpusDecoder*> (std::malloc (toSize (opus_decoder_get_size (channels)))));
    if (decoder == nullptr ||
        opus_decoder_init (decoder.get(), static_cast<opus_int32> (codecRate), channels) != OPUS_OK)
    {
        decoder.reset();
        encoder.reset();
        return false;
    }

    opus_encoder_ctl (encoder.get(), OPUS_SET_BITRATE (bitrate));
    opus_encoder_ctl (encoder.get(), OPUS_SET_VBR (1));
    opus_encoder_ctl (encoder.get(), OPUS_SET_COMPLEXITY (complexity));
    opus_encoder_ctl (encoder.get(), OPUS_SET_SIGNAL (OPUS_SIGNAL_MUSIC));

    if (!prepareResamplers())
    {
        decoder.reset();
        encoder.reset();
        return false;
    }

    sizeBuffers();
    ringOffset = ceilToInt (976.0 * ratio) + 32;

    opus_int32 lookahead = 0;
    opus_encoder_ctl (encoder.get(), OPUS_GET_LOOKAHEAD (&lookahead));
    latency = computeLatency (static_cast<int> (lookahead)) + ringOffset;

    reset();
    return true;
}

void OpusRoundTrip::freeResamplers()
{
    for (auto* resamplers : {&toCodec, &fromCodec})
        for (auto& resampler : *resamplers)
            resampler.reset();
}

bool OpusRoundTrip::prepareResamplers()
{
    freeResamplers();

    if (!resample)
        return true;

    // One state per channel: speex_resampler_reset_mem clears only the first channel's
    // history of a state shared by several.
    const auto host = static_cast<spx_uint32_t> (resamplerRateFor (hostRate));
    const auto codec = static_cast<spx_uint32_t> (codecRate);
    for (size_t c = 0; c < channels; ++c)
    {
        int toError = RESAMPLER_ERR_SUCCESS, fromError = RESAMPLER_ERR_SUCCESS;
        toCodec[c].reset (speex_resampler_init (1, host, codec, toCodecQuality, &toError));
        fromCodec[c].reset (speex_resampler_init (1, codec, host, fromCodecQuality, &fromError));
        if (toCodec[c] == nullptr || fromCodec[c] == nullptr || toError != RESAMPLER_ERR_SUCCESS ||
            fromError != RESAMPLER_ERR_SUCCESS)
            return false;

        // The decoder's frames are interleaved: the way back reads every second sample of them.
        speex_resampler_set_input_stride (fromCodec[c].get(), channels);
    }
    return true;
}

int OpusRoundTrip::computeLatency (int lookahead)
{
    codecPadding = 0;
    if (!resample)
        return lookahead;

    // The way in skips its filter's delay, as opusenc's does, so that the encoder's frames fall
    // where opusenc's fall; its output then comes half its filter late, which the way back's
    // padding makes up. The way back delays by half its filter, in codec samples; a delay at
    // the codec rate is a whole number of host samples when it is a multiple of the period.
    const int host = resamplerRateFor (hostRate);
    const double tripRatio = host / codecRate;
    const int lag = ceilToInt (speex_resampler_get_input_latency (toCodec[0].get()) / tripRatio);
    const int codecDelay = lookahead + speex_resampler_get_input_latency (fromCodec[0].get());
    const int period = static_cast<int> (codecRate) / std::gcd (static_cast<int> (codecRate), host);
    const int padding = lag + (period - (codecDelay + lag) % period) % period;
    codecPadding = padding <= maxPadding ? padding : lag;

    return static_cast<int> (std::round (static_cast<double> (codecDelay + codecPadding) * tripRatio));
}

void OpusRoundTrip::sizeBuffers()
{
    const double B = static_cast<double> (blockSize);
    const int codecPerBlock = ceilToInt (B / std::min (ratio, 1.0)) + 64;
    ringSize = ceilToInt (976.0 * ratio) + ceilToInt (3840.0 * ratio) + 2 * blockSize + 288;

    const auto size = [] (Channels& buffers, int count)
    {
        for (auto& buffer : buffers)
            buffer.assign (toSize (count), 0.0f);
    };

    size (codecInput, 2 * codecPerBlock + 2 * frameSize);
    size (hostOutput, std::max (codecPerBlock, ceilToInt (3840.0 * ratio)) + 64);
    size (ring, ringSize);

    encodeBuffer.assign (toSize (channels * frameSize), 0.0f);
    decodeBuffer.assign (toSize (channels * frameSize), 0.0f);
    packet.assign (toSize (maxPacketBytes), 0);
}

void OpusRoundTrip::process (float* left, float* right, int n)
{
    if (encoder == nullptr)
        return;

    for (int offset = 0; offset < n; offset += blockSize)
    {
        const int count = std::min (blockSize, n - offset);
        stageInput (left + offset, right + offset, count);
        codeFrames();
        readFromRing (left + offset, right + offset, count);
    }
}

void OpusRoundTrip::stageInput (const float* left, const float* right, int count)
{
    const float* const input[] = {left, right};

    if (!resample)
    {
        for (size_t c = 0; c < channels; ++c)
            std::copy (input[c], input[c] + count, codecInput[c].begin() + codecInputCount);
        codecInputCount += count;
        return;
    }

    // The resampler keeps its own history, so it takes the whole piece and gives what it can.
    spx_uint32_t produced = 0;
    for (size_t c = 0; c < channels; ++c)
    {
        auto consumed = static_cast<spx_uint32_t> (count);
        produced = static_cast<spx_uint32_t> (codecInput[c].size()) - static_cast<spx_uint32_t> (codecInputCount);
        speex_resampler_process_float (toCodec[c].get(), 0, input[c], &consumed, codecInput[c].data() + codecInputCount,
                                       &produced);
    }
    codecInputCount += static_cast<int> (produced);
}

void OpusRoundTrip::codeFrames()
{
    while (codecInputCount >= frameSize)
    {
        const int decoded = codeOneFrame();
        removeFront (codecInput, codecInputCount, frameSize);

        if (!resample)
        {
            for (int i = 0; i < decoded; ++i)
            {
                hostOutput[0][toSize (i)] = decodeBuffer[toSize (2 * i)];
                hostOutput[1][toSize (i)] = decodeBuffer[toSize (2 * i + 1)];
            }
            writeToRing (hostOutput[0].data(), hostOutput[1].data(), decoded);
            continue;
        }

        resampleFromCodec (decodeBuffer.data(), decoded);
    }
}

void OpusRoundTrip::resampleFromCodec (const float* interleaved, int frames)
{
    spx_uint32_t produced = 0;
    for (size_t c = 0; c < channels; ++c)
    {
        auto consumed = static_cast<spx_uint32_t> (frames);
        produced = static_cast<spx_uint32_t> (hostOutput[c].size());
        speex_resampler_process_float (fromCodec[c].get(), 0, interleaved + c, &consumed, hostOutput[c].data(),
                                       &produced);
    }
    writeToRing (hostOutput[0].data(), hostOutput[1].data(), static_cast<int> (produced));
}

int OpusRoundTrip::codeOneFrame()
{
    for (int i = 0; i < frameSize; ++i)
    {
        encodeBuffer[toSize (2 * i)] = codecInput[0][toSize (i)];
        encodeBuffer[toSize (2 * i + 1)] = codecInput[1][toSize (i)];
    }

    const opus_int32 bytes =
        opus_encode_float (encoder.get(), encodeBuffer.data(), frameSize, packet.data(), maxPacketBytes);
    if (bytes >= 1)
    {
        const int decoded = opus_decode_float (decoder.get(), packet.data(), bytes, decodeBuffer.data(), frameSize, 0);
        if (decoded >= 1)
            return decoded;
    }

    // A frame the codec refuses is heard as silence; the stream carries on with the next one.
    std::fill (decodeBuffer.begin(), decodeBuffer.end(), 0.0f);
    return frameSize;
}

void OpusRoundTrip::writeToRing (const float* left, const float* right, int count)
{
    for (int i = 0; i < count; ++i)
    {
        ring[0][toSize (writePos)] = left[i];
        ring[1][toSize (writePos)] = right[i];
        writePos = (writePos + 1) % ringSize;
    }
}

void OpusRoundTrip::readFromRing (float* left, float* right, int count)
{
    for (int i = 0; i < count; ++i)
    {
        left[i] = ring[0][toSize (readPos)];
        right[i] = ring[1][toSize (readPos)];
        if (++readPos == ringSize)
            readPos = 0;
    }
}

void OpusRoundTrip::removeFront (Channels& buffers, int& count, int removed)
{
    removed = std::clamp (removed, 0, count);
    for (auto& buffer : buffers)
        std::copy (buffer.begin() + removed, buffer.begin() + count, buffer.begin());
    count -= removed;
}

void OpusRoundTrip::reset()
{
    for (auto* resamplers : {&toCodec, &fromCodec})
        for (auto& resampler : *resamplers)
            if (resampler != nullptr)
                speex_resampler_reset_mem (resampler.get());

    for (auto& resampler : toCodec)
        if (resampler != nullptr)
            speex_resampler_skip_zeros (resampler.get());

    codecInputCount = 0;

    for (auto& channel : ring)
        std::fill (channel.begin(), channel.end(), 0.0f);
    readPos = 0;
    writePos = ringOffset;

    if (encoder != nullptr)
        opus_encoder_ctl (encoder.get(), OPUS_RESET_STATE);
    if (decoder != nullptr)
        opus_decoder_ctl (decoder.get(), OPUS_RESET_STATE);

    if (resample && codecPadding > 0 && fromCodec[0] != nullptr)
    {
        std::fill (decodeBuffer.begin(), decodeBuffer.end(), 0.0f);
        resampleFromCodec (decodeBuffer.data(), codecPadding);
    }
}

void OpusRoundTrip::release()
{
    encoder.reset();
    decoder.reset();
    freeResamplers();

    for (auto* buffers : {&codecInput, &hostOutput, &ring})
        for (auto& buffer : *buffers)
            std::vector<float>().swap (buffer);

    std::vector<float>().swap (encodeBuffer);
    std::vector<float>().swap (decodeBuffer);
    std::vector<unsigned char>().swap (packet);
    ringSize = 0;
}

} // namespace mz48
