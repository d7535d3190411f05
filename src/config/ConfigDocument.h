#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace zp
{

/** A number as the configuration is to show it: a whole number keeps its integer form ("0"),
    a real number the framework's shortest form that reads back the same ("0.0", "0.45").
    Which form a value takes is part of what a writer of the document decides, so that written
    files stay the same byte for byte. */
class ConfigNumber
{
public:
    ConfigNumber (int value) noexcept : integer (true), whole (value), real (value) {}
    ConfigNumber (double value) noexcept : integer (false), real (value) {}

    bool isInteger() const noexcept { return integer; }
    int asInt() const noexcept { return whole; }
    double asDouble() const noexcept { return real; }

private:
    bool integer;
    int whole = 0;
    double real;
};

/** What a configuration holds, as a writer puts it down: elements in the order the file shows
    them and every attribute optional, so a document says exactly what is written and nothing
    the reader would take as a default. Text is UTF-8. (The parsed records cannot serve here:
    they hold floats and the reader's defaults, not what a file wrote nor in which form.) */
struct ConfigDocument
{
    using Number = std::optional<ConfigNumber>;
    using Text = std::optional<std::string>;

    struct Envelope
    {
        Number offsetTime, attackTime, holdTime, decayTime, sustainDb, releaseTime;
        Text curve;
    };

    struct SoundElement
    {
        Number velocityRangeFrom, velocityRangeTo, xFadeVelocityTo, gainDb;
        Text roundRobinType;
        Text sample;                            ///< the one-sample shorthand attribute
        std::vector<std::string> samples;       ///< Sample children, in order
        std::vector<Number> sampleWeights;      ///< the Sample children's weights, by index; may be shorter
        std::optional<Envelope> envelope;       ///< stages of the sound's envelope this layer replaces
    };

    struct SoundDefinition
    {
        std::string name;
        Number xFade, velLayers;
        std::vector<SoundElement> elements;
    };

    struct Filter
    {
        Text type;
        Number poles, cutoff, resonanceDb, keyTrack, keyCenter, velocityTrack;
    };

    struct ModEnvelope
    {
        Number delayTime, attackTime, holdTime, decayTime, sustain, releaseTime, toPitch, toCutoff;
    };

    struct Lfo
    {
        Number index;
        Text shape;
        Number rate, beats, delayTime, fadeTime, toPitch, toGainDb, toCutoff, toPan;
        Text retrigger;
    };

    struct Route
    {
        Text source, target;
        Number amount;
        Text curve;
    };

    /** A voice's filter, modulation envelope, LFOs and routes, at a patch or a placed sound. */
    struct Modulation
    {
        std::optional<Filter> filter;
        std::optional<ModEnvelope> modEnvelope;
        std::vector<Lfo> lfos;
        std::vector<Route> routes;   ///< written only when given
    };

    struct SoundPlacement
    {
        std::string name;
        Number noteRangeFrom, noteRangeTo, centerNote, tuneSt, tuneCt, pan, gainDb, soundSet, layer, oneShot;
        Number chokeGroup;
        Text chokedBy;                          ///< group numbers separated by spaces
        Number chokeTime;
        Text trigger;
        Number releaseDecayDb;
        std::optional<Envelope> envelope;       ///< stages of the patch envelope replaced here
        Modulation modulation;
    };

    struct Setup
    {
        Number numVoices, gainDb, veloSens, pan, tuneSt, tune, monophonic;
    };

    struct Pressure
    {
        Text mode;
        Number controller;
    };

    struct Pitchwheel
    {
        Text mode;
        Number rangeSt, attackTime, offsetTime, releaseTime;
    };

    struct Legato
    {
        Text mode;
        Number releaseTime, offsetTime, attackTime;
    };

    struct Layer
    {
        Number nr, gainDb;
    };

    struct Keyswitch
    {
        Text type, name;
        Number key, parameter, permanent;
    };

    struct Keyswitches
    {
        Number rangeFromKey, rangeToKey;
        std::vector<Keyswitch> keys;
    };

    struct KeyGroup
    {
        Text name;
        Number rangeFromKey, rangeToKey, mono, gainDb, pan, tuneSt, tuneCt, bevel;
    };

    struct Streaming
    {
        Number dfd, preloadFrames, loadFrames, loadAtFramesLeft, numRingBuffers;
    };

    struct Patch
    {
        std::string name;
        Number rangeFromKey, rangeToKey, displaceSemiTones;
        std::optional<Setup> setup;
        std::optional<Pressure> pressure;
        std::optional<Pitchwheel> pitchwheel;
        std::optional<Envelope> envelope;
        std::optional<Legato> legato;
        std::optional<std::vector<Layer>> layers;
        std::optional<Keyswitches> keyswitches;
        std::optional<std::vector<KeyGroup>> keyGroups;
        std::optional<Streaming> streaming;
        Modulation modulation;
        std::vector<SoundPlacement> sounds;
    };

    struct Loop
    {
        std::string sample;
        Number start, end;
        Text mode;
        Number crossfade;
        Text crossfadeCurve;
    };

    /** One look-and-feel of the editor: knob and toggle pictures, colours as "0xAARRGGBB". */
    struct LookAndFeel
    {
        std::string name;
        Number rotarySliderWidth, rotarySliderHeight;
        Text sliderImage;
        Number toggleButtonWidth;
        Text toggleImage;
        Text comboBoxBackgroundColour, popupMenuBackgroundColour, textButtonColour, textBoxBackgroundColour,
             textBoxTextColour, textBoxTextEditColour, textBoxHighlightColour, textBoxHighlightedTextColour,
             textBoxOutlineColour, textBoxFocusedOutlineColour, textBoxShadowColour;
    };

    /** One control of the editor. */
    struct UiElement
    {
        std::string name, lookAndFeel;
        Number x, y, width, height, sizeX, sizeY;
        Text param;
        Number visible, showTextBox;
    };

    struct Ui
    {
        Number width, height, showBackground, showReloadPatchesButton, showReloadUIButton;
        Text knobDrag;
        std::vector<LookAndFeel> lookAndFeels;
        std::vector<UiElement> elements;
    };

    std::vector<SoundDefinition> sounds;
    std::vector<Patch> patches;
    std::vector<Loop> loops;
    std::optional<Ui> ui;
    std::optional<juce::StringArray> licence;   ///< the About box's lines
};

} // namespace zp
