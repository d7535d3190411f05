#pragma once

#include "AudioFileImporter.h"

#include <optional>
#include <string>
#include <vector>

namespace zp
{

/** What goes into a container, in container order: the configuration, the background, further
    pictures, then the samples. Made from a folder or from a manifest; the packer only executes it.

    A folder holds "setup.xml", optionally "background.png", further pictures (*.png, named after
    the file) and audio files (WAV, AIFF, FLAC, Ogg; in subfolders too), each sample named after
    its file without the extension. A folder that holds "pack.xml" is packed by that manifest.

    A manifest is an XML document:
    @code
    <Pack>
      <Setup file="setup.xml"/>
      <Background file="background.png"/>
      <Picture name="knob" file="pictures/knob.png"/>
      <Sample name="Piano_C4_v1" file="audio/piano c4 soft.wav" channel="left" bits="16"/>
      <Sample name="Organ_C3" file="audio/organ c3.wav" loop="sustain" crossfade="256"/>
      <Samples folder="audio/harp" channel="mix"/>
    </Pack>
    @endcode
    Paths are relative to the manifest. A sample's name defaults to its file name without the
    extension; `nameHex` gives a name as hexadecimal bytes (for names that are not text). `loop`
    (none, continuous or sustain), `crossfade` (frames) and `crossfadeCurve` (auto, power or
    gain) apply to the loop the file carries, on a Sample or on every file of a Samples folder; a
    file without a loop gets none. */
struct PackPlan
{
    struct Picture
    {
        std::string name;   ///< key the editor looks the picture up by
        juce::File file;
    };

    struct Sample
    {
        std::string name;
        juce::File file;
        ChannelChoice channels = ChannelChoice::refuse;
        int bitsOverride = 0;
        std::optional<zp::LoopMode> loopMode;   ///< replaces the mode of the file's loop
        int loopCrossFade = 0;              ///< frames, for the file's loop
        zp::CrossfadeCurve loopCurve = zp::CrossfadeCurve::automatic;   ///< the seam's, for the file's loop
    };

    juce::File setup;
    juce::File background;          ///< may be unset
    std::vector<Picture> pictures;
    std::vector<Sample> samples;

    /** The plan for a folder (or for its pack.xml); throws ToolError. */
    static PackPlan fromFolder (const juce::File& folder, ChannelChoice defaultChannels, int defaultBits);

    /** The plan a manifest describes; throws ToolError with the manifest's line on a fault. */
    static PackPlan fromManifest (const juce::File& manifest, ChannelChoice defaultChannels, int defaultBits);

    /** Checks names and files: unique sample names, legal picture names, files present. Throws
        ToolError naming the first fault. */
    void validate() const;
};

} // namespace zp
