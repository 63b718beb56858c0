// Damaged blocks: non-finite values, fuzzed bytes and bytes after the document.

#include "StateBlockTestSupport.h"

#include <algorithm>
#include <cstring>

using namespace statetest;

// Loads damaged blocks and checks what the processor holds and plays afterwards. The first test
// replaces parameter values with non-finite text and compares the sound, sample by sample, with a
// processor that loaded nothing. The second damages a valid block in four ways and looks for
// non-finite values after each load. The last appends foreign bytes to a valid block and expects
// the same state, and the same bytes when saved again.
TEST_F (StateBlock, nonFiniteParameterValuesPlayAsTheDefaults)
{
    Processor reference;
    // The rate and block size must match those given to the loaded processor further down, or the
    // two outputs could not be compared sample by sample.
    reference.prepareToPlay (48000.0, 256);
    const auto expected = processSine (reference, 8);

    load (*processor, blockFromXml (R"(<MZ48><PARAM id="finish" value="nan"/><PARAM id="balance" value="nan"/>)"
                                    R"(<PARAM id="bounceFor" value="nan"/><PARAM id="bypass" value="nan"/>)"
                                    R"(<PARAM id="inTrim" value="inf"/><PARAM id="saturate" value="-nan"/></MZ48>)"));
    // The host sees the defaults too, and a later save writes them instead of "nan" again.
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (ranged->getParameterID().toStdString());
        EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue());
        // The raw value is in the parameter's own units, while getDefaultValue is normalised to
        // 0..1, so the default is converted before the comparison.
        EXPECT_EQ (processor->parameters.getRawParameterValue (ranged->getParameterID())->load(),
                   ranged->convertFrom0to1 (ranged->getDefaultValue()));
    }
    const auto saved = xmlOf (save (*processor));
    ASSERT_NE (saved, nullptr);
    // The search covers the whole text, names included, so an attribute or tag whose name contains
    // "nan" or "inf" would fail here as well.
    EXPECT_FALSE (saved->toString().containsIgnoreCase ("nan"));
    EXPECT_FALSE (saved->toString().containsIgnoreCase ("inf"));
    processor->prepareToPlay (48000.0, 256);
    const auto output = processSine (*processor, 8);

    ASSERT_EQ (output.size(), expected.size());
    float energy = 0.0f;
    for (size_t i = 0; i < output.size(); ++i)
    {
        ASSERT_EQ (output[i], expected[i]) << "sample " << i;
        energy += output[i] * output[i];
    }
    // Two silent outputs would also be equal. All zeros sum to 0, so this bound shows that the
    // comparison was made on real signal.
    EXPECT_GT (energy, 1.0f);
}

TEST_F (StateBlock, boundedFuzzLeavesEverythingFinite)
{
    processor->prepareToPlay (48000.0, 256);
    lockLearner (*processor, -2.0f, -14.0f);
    fillReport (*processor);
    const auto valid = save (*processor);
    // The text lies between the 8 header bytes (magic and text length) and the closing zero byte,
    // hence 8 + 1 = 9 bytes less than the block. A block of 500 bytes gives 491 characters.
    const std::string validText (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);
    // 1e39 fits a double but not a float, 1e-320 is too small for a float, and 99999999999 is
    // beyond 32 bits.
    const char* const numbers[] = {"nan", "-nan", "inf", "-inf", "1e39", "-1e300", "1e-320", "", "x", "99999999999"};

    // A few thousand cases in CI; NOLQ_STATE_FUZZ_CASES and NOLQ_STATE_FUZZ_SEED run more by hand.
    const auto environment = [] (const char* name, const char* fallback)
    { return juce::SystemStats::getEnvironmentVariable (name, fallback).getLargeIntValue(); };
    const int cases = static_cast<int> (std::max<juce::int64> (1, environment ("NOLQ_STATE_FUZZ_CASES", "3000")));
    // All cases draw from this one generator and load into the same processor, so a failing
    // iteration is reproduced by running from the start with the same seed, not on its own.
    juce::Random random (environment ("NOLQ_STATE_FUZZ_SEED", "20261221"));
    for (int iteration = 0; iteration < cases; ++iteration)
    {
        juce::MemoryBlock block;
        switch (iteration % 4)
        {
        case 0: // random bytes, sometimes behind a valid magic
        {
            // Sizes run from 0 to 299, so the empty block is among the cases.
            block.setSize (static_cast<size_t> (random.nextInt (300)));
            random.fillBitsRandomly (block.getData(), block.getSize());
            if (block.getSize() >= 8 && random.nextBool())
                std::memcpy (block.getData(), valid.getData(), 8);
            break;
        }
        case 1: // a few bytes of a valid block changed
        {
            block = valid;
            auto* bytes = static_cast<char*> (block.getData());
            for (int k = 1 + random.nextInt (8); k > 0; --k)
                bytes[random.nextInt (static_cast<int> (block.getSize()))] = static_cast<char> (random.nextInt (256));
            break;
        }
        case 2: // a valid block cut short
            block = truncated (valid, static_cast<size_t> (random.nextInt (static_cast<int> (valid.getSize()))));
            break;
        default: // every quoted value of a valid document replaced by a strange number
        {
            std::string text = validText;
            // After a replacement the search goes on from the start of the new value. None of the
            // replacements contains an equals sign and a quote, so none is taken for another
            // attribute.
            for (size_t at = text.find ("=\""); at != std::string::npos; at = text.find ("=\"", at + 2))
            {
                const auto close = text.find ('"', at + 2);
                if (close == std::string::npos || random.nextInt (3) != 0)
                    continue;
                const std::string number = numbers[random.nextInt (static_cast<int> (std::size (numbers)))];
                // The three characters before the equals sign tell an id from other attributes.
                // Ids stay intact so that the strange numbers still reach known parameters.
                if (text.compare (at - 3, 3, " id") == 0)
                    continue;
                // For value="5.0" with the equals sign at 5 and the closing quote at 10, this
                // replaces 10 - 5 - 2 = 3 characters from position 7.
                text.replace (at + 2, close - at - 2, number);
            }
            block = envelope (text);
            break;
        }
        }

        load (*processor, block);
        const auto output = processSine (*processor, 1);
        for (const float x : output)
            ASSERT_TRUE (std::isfinite (x)) << "iteration " << iteration;
        ASSERT_TRUE (std::isfinite (processor->learnedTrimDb.load())) << "iteration " << iteration;
        ASSERT_TRUE (std::isfinite (processor->learnedSongLufs.load())) << "iteration " << iteration;
        ASSERT_TRUE (std::isfinite (processor->getStateBlock().getRestoredCalibration().trimDb))
            << "iteration " << iteration;
        ASSERT_TRUE (std::isfinite (processor->getStateBlock().getRestoredCalibration().songLufs))
            << "iteration " << iteration;
        for (const auto& field : reportMembers)
            ASSERT_TRUE (std::isfinite ((processor->report.*field.member).load())) << field.name << " at " << iteration;
        ASSERT_GE (processor->getCurrentProgram(), 0);
        ASSERT_LE (processor->getCurrentProgram(), 7);
    }
}

TEST_F (StateBlock, bytesAfterTheDocumentAreIgnored)
{
    // Wrappers keep private data behind the block; should any of it reach the load, the
    // text length stops the parser before it.
    processor->uiWidth = 1024;
    // Had the load been refused or had it read the trailer, whose uiWidth is 1, these values would
    // not come back.
    processor->currentProgram = 6;
    setPlain (*processor, "balance", 4.5f);
    const auto block = save (*processor);

    auto padded = block;
    const char trailer[] = "JUCEPrivateData\x01\x02\x03<MZ48 uiWidth=\"1\"/>";
    padded.append (trailer, sizeof (trailer));

    Processor fresh;
    load (fresh, padded);
    EXPECT_EQ (fresh.uiWidth.load(), 1024);
    EXPECT_EQ (fresh.getCurrentProgram(), 6);
    EXPECT_NEAR (plain (fresh, "balance"), 4.5f, 1.0e-4f);
    EXPECT_EQ (save (fresh), block);
}
