#pragma once

namespace mz48
{

/** Stereo Opus encode and decode at 48 kHz, resampled from and to the host rate,
    with a fixed latency. */
class OpusRoundTrip
{
public:
    OpusRoundTrip();
    ~OpusRoundTrip();

    /** Builds the codec states and buffers; true when both codec states exist. */
    bool prepare (double hostRate, int blockSize);

    /** Replaces n samples in place by the round-tripped audio of latency samples earlier. */
    void process (float* left, float* right, int n);

    /** Empties every buffer and restarts the codecs. */
    void reset();

    /** Frees the codec states and the buffers. */
    void release();

    /** Samples from input to round-tripped output. */
    int latency = 0;

    OpusRoundTrip (const OpusRoundTrip&) = delete;
    OpusRoundTrip& operator= (const OpusRoundTrip&) = delete;
};

} // namespace mz48
