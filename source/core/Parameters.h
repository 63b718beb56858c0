#pragma once

#include "core/ParameterDefinition.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The six parameters in host order, for the processor's parameter tree. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
