#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <string>

namespace testsupport
{

/** What a trace wrote, kept outside its sink so that it outlives the trace. */
struct SinkRecord
{
    virtual ~SinkRecord() = default;

    std::string text()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return bytes.toString().toStdString();
    }

    std::mutex mutex;
    juce::MemoryOutputStream bytes;
    int flushes = 0;
};

/** An in-memory sink that a test can read while another thread writes. */
class RecordingSink : public juce::OutputStream
{
public:
    explicit RecordingSink (std::shared_ptr<SinkRecord> r) : record (std::move (r)) {}

    void flush() override
    {
        const std::lock_guard<std::mutex> guard (record->mutex);
        ++record->flushes;
    }

    bool setPosition (juce::int64) override { return false; }

    juce::int64 getPosition() override
    {
        const std::lock_guard<std::mutex> guard (record->mutex);
        return record->bytes.getPosition();
    }

    bool write (const void* data, size_t numBytes) override
    {
        const std::lock_guard<std::mutex> guard (record->mutex);
        return record->bytes.write (data, numBytes);
    }

private:
    std::shared_ptr<SinkRecord> record;
};

} // namespace testsupport
