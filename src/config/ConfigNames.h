/*
 * Holds the XML vocabulary as compile-time string constants, split into one namespace for elements
 * and one for attributes. ConfigWriter hands them to the elements it builds and InstrumentConfig
 * to its lookups, so an edited string changes what is written and what is understood together,
 * while files saved earlier keep the old spelling. Constants are shared by spelling, not by owner:
 * one attribute name can serve several elements. The same identifier may exist in both namespaces
 * with different text, so the tag:: or attr:: qualifier matters wherever one is used.
 */
#pragma once

/** Every element and attribute name of the instrument configuration (setup.xml), in one place:
    the parser reads these and the writer writes these, so the two cannot drift apart. Element
    names compare without regard to letter case when read, attribute names exactly. */
namespace zp::configxml
{
namespace tag
{
    inline constexpr const char* instrument = "Instrument";
    inline constexpr const char* sounds = "Sounds";            ///< definitions at the root, placements in a patch
    // A definition at the root and a placement in a patch are both this element; only the element
    // around it tells the parser which one it is reading.
    inline constexpr const char* sound = "Sound";
    inline constexpr const char* soundElement = "SoundElement";
    // One alternative inside a SoundElement. The attribute with the same identifier names a single
    // sample on the SoundElement itself, and the parser puts that one ahead of these children.
    inline constexpr const char* sample = "Sample";
    inline constexpr const char* patches = "Patches";
    inline constexpr const char* patch = "Patch";
    inline constexpr const char* setup = "Setup";
    inline constexpr const char* layers = "Layers";
    inline constexpr const char* layer = "Layer";
    inline constexpr const char* pressure = "Pressure";
    inline constexpr const char* pitchwheel = "Pitchwheel";
    inline constexpr const char* legato = "Legato";
    // The element is spelled Dfd and its on/off attribute dfd. As attributes compare exactly, the
    // constant from the other namespace would not be found there.
    inline constexpr const char* streaming = "Dfd";
    // Appears under a patch, a placed sound and a sound element. The patch's copy has plain
    // defaults, while in the other two a missing stage means "not given here".
    inline constexpr const char* envelope = "AHDSREnvelope";
    inline constexpr const char* keyswitches = "Keyswitches";
    inline constexpr const char* keyswitch = "Keyswitch";
    inline constexpr const char* keyGroups = "KeyGroups";
    inline constexpr const char* keyGroup = "KeyGroup";
    inline constexpr const char* loop = "Loop";
    inline constexpr const char* filter = "Filter";
    inline constexpr const char* modEnvelope = "ModEnvelope";
    inline constexpr const char* lfo = "Lfo";
    // One route from a source to a target. Routes repeat directly under a patch or a placed sound,
    // with no element around the list.
    inline constexpr const char* modulation = "Modulation";

    // The editor's sections.
    inline constexpr const char* ui = "UI";
    inline constexpr const char* lookAndFeels = "LookAndFeels";
    inline constexpr const char* lookAndFeel = "LookAndFeel";
    inline constexpr const char* uiElement = "Element";
    inline constexpr const char* infos = "Infos";
    inline constexpr const char* licence = "Licence";
    inline constexpr const char* line = "Line";
} // namespace tag

namespace attr
{
    inline constexpr const char* name = "name";
    inline constexpr const char* gainDb = "gainDb";
    inline constexpr const char* pan = "pan";
    // Read as a whole number, unlike tuneCt, which is read as a float; a fraction of a semitone
    // belongs in tuneCt.
    inline constexpr const char* tuneSt = "tuneSt";
    inline constexpr const char* tuneCt = "tuneCt";
    // Shared by Pressure, Pitchwheel, Legato and Loop, each of which has its own table of accepted
    // words.
    inline constexpr const char* mode = "mode";
    // Used on Patch, Keyswitches and KeyGroup. When absent, the parser takes 0 to 127 on Patch and
    // KeyGroup but -1 for both ends on Keyswitches, then adds the patch's displaceSemiTones.
    inline constexpr const char* rangeFromKey = "rangeFromKey";
    inline constexpr const char* rangeToKey = "rangeToKey";

    // Sound definitions.
    inline constexpr const char* xFade = "xFade";
    // Above 0, this makes the parser compute the velocity bounds from each child's position, and
    // the three velocity attributes below are not looked at.
    inline constexpr const char* velLayers = "velLayers";
    inline constexpr const char* velocityRangeFrom = "velocityRangeFrom";
    inline constexpr const char* velocityRangeTo = "velocityRangeTo";
    inline constexpr const char* xFadeVelocityTo = "xFadeVelocityTo";
    inline constexpr const char* roundRobinType = "roundRobinType";
    inline constexpr const char* sample = "sample";            ///< also a loop's sample
    inline constexpr const char* weight = "weight";            ///< a random alternative's share

    // A patch's placement of a sound.
    inline constexpr const char* noteRangeFrom = "noteRangeFrom";
    inline constexpr const char* noteRangeTo = "noteRangeTo";
    inline constexpr const char* centerNote = "centerNote";
    inline constexpr const char* soundSet = "soundSet";
    inline constexpr const char* layer = "layer";
    inline constexpr const char* oneShot = "oneShot";
    inline constexpr const char* chokeGroup = "chokeGroup";
    inline constexpr const char* chokedBy = "chokedBy";
    inline constexpr const char* chokeTime = "chokeTime";
    inline constexpr const char* trigger = "trigger";
    inline constexpr const char* releaseDecayDb = "releaseDecayDb";

    // Patches.
    inline constexpr const char* displaceSemiTones = "displaceSemiTones";
    inline constexpr const char* numVoices = "numVoices";
    // Stands beside tuneSt on Setup and does not replace it: this one is read as a float, tuneSt
    // as an integer.
    inline constexpr const char* tune = "tune";
    inline constexpr const char* veloSens = "veloSens";
    inline constexpr const char* monophonic = "monophonic";
    // Index into the patch's table of layer gains. The parser ignores a Layer whose number falls
    // outside that table.
    inline constexpr const char* nr = "nr";
    inline constexpr const char* controller = "controller";
    inline constexpr const char* rangeSt = "rangeSt";
    // Shared by the amplitude envelope, Pitchwheel and Legato, as are attackTime and releaseTime.
    inline constexpr const char* offsetTime = "offsetTime";
    inline constexpr const char* attackTime = "attackTime";
    inline constexpr const char* holdTime = "holdTime";
    inline constexpr const char* decayTime = "decayTime";
    inline constexpr const char* sustainDb = "sustainDb";
    inline constexpr const char* releaseTime = "releaseTime";
    // A Modulation route carries this name too, so renaming it for envelopes would also change
    // routes.
    inline constexpr const char* curve = "curve";              ///< an envelope's shape
    // Names the kind of a Filter and the kind of a Keyswitch.
    inline constexpr const char* type = "type";
    inline constexpr const char* key = "key";
    inline constexpr const char* parameter = "parameter";
    inline constexpr const char* permanent = "permanent";
    inline constexpr const char* mono = "mono";
    inline constexpr const char* bevel = "bevel";

    // Streaming from disk.
    inline constexpr const char* streaming = "dfd";
    // This and the three names below fall back to the defaults in StreamingLimits when the Dfd
    // element leaves them out.
    inline constexpr const char* preloadFrames = "preloadFrames";
    inline constexpr const char* loadFrames = "loadFrames";
    inline constexpr const char* loadAtFramesLeft = "loadAtFramesLeft";
    inline constexpr const char* numRingBuffers = "numRingBuffers";

    // A voice's filter, modulation envelope and LFOs.
    inline constexpr const char* poles = "poles";
    inline constexpr const char* cutoff = "cutoff";
    inline constexpr const char* resonanceDb = "resonanceDb";
    inline constexpr const char* keyTrack = "keyTrack";
    inline constexpr const char* keyCenter = "keyCenter";
    inline constexpr const char* velocityTrack = "velocityTrack";
    inline constexpr const char* delayTime = "delayTime";
    // Belongs to ModEnvelope. AHDSREnvelope uses sustainDb instead, so the two envelopes cannot
    // share one attribute list.
    inline constexpr const char* sustain = "sustain";
    // Written on both ModEnvelope and Lfo, like toCutoff; toGainDb and toPan are written on Lfo
    // only.
    inline constexpr const char* toPitch = "toPitch";
    inline constexpr const char* toCutoff = "toCutoff";
    inline constexpr const char* toGainDb = "toGainDb";
    inline constexpr const char* toPan = "toPan";
    inline constexpr const char* index = "index";
    inline constexpr const char* shape = "shape";
    inline constexpr const char* rate = "rate";
    inline constexpr const char* beats = "beats";
    inline constexpr const char* fadeTime = "fadeTime";
    inline constexpr const char* retrigger = "retrigger";
    inline constexpr const char* source = "source";
    inline constexpr const char* target = "target";
    inline constexpr const char* amount = "amount";

    // Loops.
    inline constexpr const char* start = "start";
    inline constexpr const char* end = "end";
    inline constexpr const char* crossfade = "crossfade";
    // Kept apart from curve: this one is looked up in the crossfade words, curve on an envelope in
    // the envelope words.
    inline constexpr const char* crossfadeCurve = "crossfadeCurve";

    // The editor.
    inline constexpr const char* width = "w";
    // The stored names are the single letters w and h, although the constants are spelled out.
    inline constexpr const char* height = "h";
    inline constexpr const char* x = "x";
    inline constexpr const char* y = "y";
    // A second pair besides w and h; an Element can hold both, and each is written only if the
    // document has it.
    inline constexpr const char* sizeX = "sizeX";
    inline constexpr const char* sizeY = "sizeY";
    inline constexpr const char* showBackground = "showBackground";
    inline constexpr const char* showReloadPatchesButton = "showReloadPatchesButton";
    inline constexpr const char* showReloadUIButton = "showReloadUIButton";
    inline constexpr const char* knobDrag = "knobDrag";
    // Lower-case first letter here, upper-case in the element of the same identifier. The writer
    // always sets it on an Element, even when it is empty.
    inline constexpr const char* lookAndFeel = "lookAndFeel";
    // Not the same as parameter, which belongs to Keyswitch.
    inline constexpr const char* param = "param";
    inline constexpr const char* visible = "visible";
    inline constexpr const char* showTextBox = "showTextBox";
    inline constexpr const char* rotarySliderWidth = "rotarySliderWidth";
    inline constexpr const char* rotarySliderHeight = "rotarySliderHeight";
    inline constexpr const char* sliderImage = "sliderImage";
    inline constexpr const char* toggleButtonWidth = "toggleButtonWidth";
    inline constexpr const char* toggleImage = "toggleImage";
    inline constexpr const char* comboBoxBackgroundColour = "comboBoxBackgroundColour";
    inline constexpr const char* popupMenuBackgroundColour = "popupMenuBackgroundColour";
    inline constexpr const char* textButtonColour = "textButtonColour";
    inline constexpr const char* textBoxBackgroundColour = "textBoxBackgroundColour";
    inline constexpr const char* textBoxTextColour = "textBoxTextColour";
    inline constexpr const char* textBoxTextEditColour = "textBoxTextEditColour";
    inline constexpr const char* textBoxHighlightColour = "textBoxHighlightColour";
    inline constexpr const char* textBoxHighlightedTextColour = "textBoxHighlightedTextColour";
    inline constexpr const char* textBoxOutlineColour = "textBoxOutlineColour";
    inline constexpr const char* textBoxFocusedOutlineColour = "textBoxFocusedOutlineColour";
    inline constexpr const char* textBoxShadowColour = "textBoxShadowColour";
} // namespace attr
} // namespace zp::configxml
