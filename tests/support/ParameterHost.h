/*
 * Gives tests a processor that makes no sound and keeps no state but owns a real parameter tree,
 * and that listens to itself. An edit to a parameter changes the tree's value and comes back
 * through the private listener callbacks, which only add to the public counters. A test reads
 * those counters to tell a plain value change from one wrapped in a gesture.
 */
#pragma once

#include "core/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{

/** A bare processor with the product's parameter tree that counts change gestures. */
class ParameterHost : public juce::AudioProcessor, private juce::AudioProcessorListener
{
public:
    // The tree registers its parameters with this processor as it is built. Listening starts in
    // the body, when the counters already hold zero.
    ParameterHost() : tree (*this, nullptr, "MZ48", createParameterLayout()) { addListener (this); }
    ~ParameterHost() override { removeListener (this); }

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // The id must be one from the layout: the tree returns null for an unknown id, and the result
    // is dereferenced unchecked.
    juce::RangedAudioParameter& parameter (const char* id) { return *tree.getParameter (id); }
    float plainValue (const char* id) { return tree.getRawParameterValue (id)->load(); }

    /** Sets a plain value without a gesture, as a host or a program change would. */
    void setPlain (const char* id, float value)
    {
        // The host call takes a normalised value, so the plain one is converted through the
        // parameter's own range first. This raises valueChanges but neither gesture counter.
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    juce::AudioProcessorValueTreeState tree;
    int gesturesBegun = 0;
    int gesturesEnded = 0;
    int valueChanges = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valueChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gesturesBegun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gesturesEnded; }
};

} // namespace testsupport
