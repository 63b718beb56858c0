#include "engine/OpusRoundTrip.h"

#include <algorithm>
#include <cmath>

namespace mz48
{

namespace
{
constexpr int channels = 2;
constexpr int maxPacketBytes = 4000;
constexpr opus_int32 bitrate = 96000;
constexpr int complexity = 5;

/** Samples each interpolator keeps in hand so that it never reads past the staged input. */
constexpr int heldBack = 8;

/** The windowed-sinc interpolator's own delay, in samples of its input. */
constexpr double sincDelay = 100.0;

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

    sizeBuffers();
    ringOffset = ceilToInt (976.0 * ratio) + 32;

    opus_int32 lookahead = 0;
    opus_encoder_ctl (encoder.get(), OPUS_GET_LOOKAHEAD (&lookahead));
    const double resamplersDelay = resample ? sincDelay * ratio + sincDelay : 0.0;
    latency = static_cast<int> (std::round (static_cast<double> (lookahead) * ratio + resamplersDelay)) + ringOffset;

    reset();
    return true;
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

    size (hostInput, 2 * ceilToInt (std::max (ratio, 1.0) * B) + 128);
    size (codecInput, 2 * codecPerBlock + 2 * frameSize);
    size (codecOutput, 3904);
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

    for (size_t c = 0; c < channels; ++c)
        std::copy (input[c], input[c] + count, hostInput[c].begin() + hostInputCount);
    hostInputCount += count;

    const int produced = static_cast<int> (std::floor (static_cast<double> (hostInputCount - heldBack) / ratio));
    if (produced <= 0)
        return;

    int consumed = 0;
    for (size_t c = 0; c < channels; ++c)
        consumed = toCodec[c].process (ratio, hostInput[c].data(), codecInput[c].data() + codecInputCount, produced);

    codecInputCount += produced;
    removeFront (hostInput, hostInputCount, consumed);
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

        for (int i = 0; i < decoded; ++i)
        {
            codecOutput[0][toSize (codecOutputCount + i)] = decodeBuffer[toSize (2 * i)];
            codecOutput[1][toSize (codecOutputCount + i)] = decodeBuffer[toSize (2 * i + 1)];
        }
        codecOutputCount += decoded;

        const int produced = static_cast<int> (std::floor (static_cast<double> (codecOutputCount - heldBack) * ratio));
        if (produced < 1)
            continue;

        int consumed = 0;
        for (size_t c = 0; c < channels; ++c)
            consumed = fromCodec[c].process (1.0 / ratio, codecOutput[c].data(), hostOutput[c].data(), produced);

        removeFront (codecOutput, codecOutputCount, consumed);
        writeToRing (hostOutput[0].data(), hostOutput[1].data(), produced);
    }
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
    for (auto& interpolator : toCodec)
        interpolator.reset();
    for (auto& interpolator : fromCodec)
        interpolator.reset();

    hostInputCount = 0;
    codecInputCount = 0;
    codecOutputCount = 0;

    for (auto& channel : ring)
        std::fill (channel.begin(), channel.end(), 0.0f);
    readPos = 0;
    writePos = ringOffset;

    if (encoder != nullptr)
        opus_encoder_ctl (encoder.get(), OPUS_RESET_STATE);
    if (decoder != nullptr)
        opus_decoder_ctl (decoder.get(), OPUS_RESET_STATE);
}

void OpusRoundTrip::release()
{
    encoder.reset();
    decoder.reset();

    for (auto* buffers : {&hostInput, &codecInput, &codecOutput, &hostOutput, &ring})
        for (auto& buffer : *buffers)
            std::vector<float>().swap (buffer);

    std::vector<float>().swap (encodeBuffer);
    std::vector<float>().swap (decodeBuffer);
    std::vector<unsigned char>().swap (packet);
    ringSize = 0;
}

} // namespace mz48
