#pragma once

#include "ImportModel.h"

#include "samplebin/BinLoop.h"

#include <optional>

#include <string>
#include <vector>

namespace zp
{

/** Turns the import model into our instrument: the configuration text (patches, sounds, the
    generated editor layout) and the list of container samples, with a report of everything that
    does not map exactly.

    The mapping, per preset (one patch each):
    - zones with the same key range, pan and sound set become one sound; their velocity ranges
      become its velocity layers (no cross-fade), round-robin sequences one layer with the
      samples in sequence order (CYCLE);
    - the sound plays at the first zone's root key and tuning; a zone tuned otherwise (another
      root key, correction or fine tune) keeps its exact pitch through the sample rate stored for
      its copy of the sample (the engine plays a sample at its stored rate);
    - zones whose pitch does not follow the keyboard in semitones (scale tuning, key tracking)
      become one sound per key;
    - pan follows the reference player's constant-power law with the centre at full level: a
      sound's pan and gain are set so both channels match that law exactly;
    - halves of a stereo file become two sounds sent hard left and hard right;
    - sounds that overlap on the keyboard take different layer numbers (0 to 3), since a new
      note stops earlier notes of its key on the same layer;
    - exclusive classes (SFZ group/off_by) whose keys form one range become mono key groups;
    - start and end offsets become trimmed copies of the sample;
    - a zone's loop (continuous, or sustain for one that loops until the release) is stored with
      its copy of the sample, so zones that loop one sample differently get copies of their own;
    - the most common envelope of the preset becomes the patch envelope (others are reported);
      the velocity curve of the source becomes the patch's velocity sensitivity. */
class InstrumentMapper
{
public:
    /** One container sample: a stretch of a model sample stored at a (possibly retuned) rate. */
    struct OutputSample
    {
        std::string name;
        int source = -1;               ///< index into the model's samples
        juce::int64 start = 0, end = 0;
        int sampleRate = 44100;
        int bitsPerSample = 16;
        std::optional<zp::BinLoop> loop;   ///< frames relative to `start`
    };

    struct Result
    {
        std::string setupXml;
        std::vector<OutputSample> samples;
        juce::StringArray report;      ///< what does not map, per patch ("patch \"X\": ...")
        juce::StringArray summary;     ///< one line per patch: zones, sounds, key groups
        int numPatches = 0;
        bool hasKeyswitches = false;   ///< a patch selects sound sets with keys
    };

    /** Maps the presets at the given indexes of `instrument.presets`, in that order. */
    static Result map (const import::Instrument& instrument, const std::vector<int>& presets);

    /** The frames of an output sample. */
    static std::vector<float> framesOf (const import::Instrument& instrument, const OutputSample& sample);
};

} // namespace zp
