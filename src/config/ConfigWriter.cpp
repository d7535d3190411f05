/*
 * Turns a ConfigDocument into a JUCE XML tree and, on request, into text. toXml creates the root
 * and its sections in a fixed order and calls one helper per kind of element; each helper appends
 * a child to the element it is given and fills it through put or putName. put leaves out values
 * the document does not hold, so the reader's own defaults apply again on loading. Child elements
 * belong to their parent, which makes the raw pointers here plain views into the tree owned by the
 * returned root. Sound definitions must come out before the patches, because InstrumentConfig
 * resolves a patch's sound names in document order.
 */
#include "ConfigWriter.h"

#include "ConfigNames.h"

namespace zp
{
namespace
{
namespace tag = configxml::tag;
namespace attr = configxml::attr;
using Doc = ConfigDocument;

// Decodes explicitly as UTF-8, since JUCE's plain constructor from char* expects ASCII and names
// may hold accented letters. The conversion stops at the first null character.
juce::String utf8 (const std::string& s)
{
    return juce::String::fromUTF8 (s.c_str());
}

// The value's type picks between the two overloads. Attributes keep the order in which they were
// first set, so the order of the put calls below is the order in the file.
void put (juce::XmlElement& e, const char* attribute, const Doc::Number& value)
{
    // An unset number leaves no trace. Writing 0 instead would override reader defaults that are
    // not 0, such as 8 for numVoices or 127 for rangeToKey.
    if (! value)
        return;

    // The framework's two forms: "3" for an integer, its shortest round trip for a double.
    if (value->isInteger())
        e.setAttribute (attribute, value->asInt());
    else
        e.setAttribute (attribute, value->asDouble());
}

void put (juce::XmlElement& e, const char* attribute, const Doc::Text& value)
{
    // Tests whether a text is held, not whether it has characters: a held empty text is written as
    // an empty attribute, an unset one not at all.
    if (value)
        e.setAttribute (attribute, utf8 (*value));
}

// For names an element cannot do without: the attribute is set even when the name is empty, unlike
// with put.
void putName (juce::XmlElement& e, const std::string& name)
{
    e.setAttribute (attr::name, utf8 (name));
}

// Shared by sound elements, placed sounds and patches. The caller decides whether there is an
// envelope; once called, this adds the element even if all its stages are unset, which keeps an
// empty envelope distinct from none.
void writeEnvelope (juce::XmlElement& parent, const Doc::Envelope& env)
{
    auto* e = parent.createNewChildElement (tag::envelope);
    put (*e, attr::offsetTime, env.offsetTime);
    put (*e, attr::attackTime, env.attackTime);
    put (*e, attr::holdTime, env.holdTime);
    put (*e, attr::decayTime, env.decayTime);
    put (*e, attr::sustainDb, env.sustainDb);
    put (*e, attr::releaseTime, env.releaseTime);
    put (*e, attr::curve, env.curve);
}

// Appends its elements straight to the parent, a patch or a placed sound, without a wrapper. There
// is at most one Filter and one ModEnvelope, while Lfo and Modulation repeat once per entry in
// list order.
void writeModulation (juce::XmlElement& parent, const Doc::Modulation& m)
{
    if (const auto& f = m.filter)
    {
        auto* e = parent.createNewChildElement (tag::filter);
        put (*e, attr::type, f->type);
        put (*e, attr::poles, f->poles);
        put (*e, attr::cutoff, f->cutoff);
        put (*e, attr::resonanceDb, f->resonanceDb);
        put (*e, attr::keyTrack, f->keyTrack);
        put (*e, attr::keyCenter, f->keyCenter);
        put (*e, attr::velocityTrack, f->velocityTrack);
    }

    if (const auto& env = m.modEnvelope)
    {
        auto* e = parent.createNewChildElement (tag::modEnvelope);
        put (*e, attr::delayTime, env->delayTime);
        put (*e, attr::attackTime, env->attackTime);
        put (*e, attr::holdTime, env->holdTime);
        put (*e, attr::decayTime, env->decayTime);
        put (*e, attr::sustain, env->sustain);
        put (*e, attr::releaseTime, env->releaseTime);
        put (*e, attr::toPitch, env->toPitch);
        put (*e, attr::toCutoff, env->toCutoff);
    }

    // index is written only if the entry holds one; the position in the list is not turned into a
    // number here.
    for (const auto& l : m.lfos)
    {
        auto* e = parent.createNewChildElement (tag::lfo);
        put (*e, attr::index, l.index);
        put (*e, attr::shape, l.shape);
        put (*e, attr::rate, l.rate);
        put (*e, attr::beats, l.beats);
        put (*e, attr::delayTime, l.delayTime);
        put (*e, attr::fadeTime, l.fadeTime);
        put (*e, attr::toPitch, l.toPitch);
        put (*e, attr::toGainDb, l.toGainDb);
        put (*e, attr::toCutoff, l.toCutoff);
        put (*e, attr::toPan, l.toPan);
        put (*e, attr::retrigger, l.retrigger);
    }

    for (const auto& r : m.routes)
    {
        auto* e = parent.createNewChildElement (tag::modulation);
        put (*e, attr::source, r.source);
        put (*e, attr::target, r.target);
        put (*e, attr::amount, r.amount);
        put (*e, attr::curve, r.curve);
    }
}

// Writes one sound as patches refer to it: the name is the key that placements look up, and the
// reader keeps the first definition of a name.
void writeDefinition (juce::XmlElement& sounds, const Doc::SoundDefinition& s)
{
    auto* def = sounds.createNewChildElement (tag::sound);
    putName (*def, s.name);
    put (*def, attr::xFade, s.xFade);
    put (*def, attr::velLayers, s.velLayers);

    // The order of the elements carries meaning. With velLayers set, the reader derives the
    // velocity bounds from the position: of 4 layers, the second element gets 0.25 to 0.5. Sorting
    // or skipping entries here would move the layers.
    for (const auto& el : s.elements)
    {
        auto* e = def->createNewChildElement (tag::soundElement);
        put (*e, attr::velocityRangeFrom, el.velocityRangeFrom);
        put (*e, attr::velocityRangeTo, el.velocityRangeTo);
        put (*e, attr::xFadeVelocityTo, el.xFadeVelocityTo);
        put (*e, attr::gainDb, el.gainDb);
        put (*e, attr::roundRobinType, el.roundRobinType);
        // The single sample goes into an attribute and the list into child elements. On reading,
        // the attribute's sample comes first and the children follow in order.
        put (*e, attr::sample, el.sample);

        for (size_t i = 0; i < el.samples.size(); ++i)
        {
            auto* sample = e->createNewChildElement (tag::sample);
            putName (*sample, el.samples[i]);

            // The weights run parallel to the samples but may be fewer. With 3 samples and 1
            // weight, the last two get no attribute and are read back with weight 1.
            if (i < el.sampleWeights.size())
                put (*sample, attr::weight, el.sampleWeights[i]);
        }

        if (el.envelope)
            writeEnvelope (*e, *el.envelope);
    }
}

// Writes a patch's use of a sound. The name must match a definition, as the reader drops a
// placement it cannot resolve. Note numbers go out as the document holds them: the reader adds
// displaceSemiTones itself, so values already shifted would be shifted twice.
void writePlacement (juce::XmlElement& sounds, const Doc::SoundPlacement& s)
{
    auto* ref = sounds.createNewChildElement (tag::sound);
    putName (*ref, s.name);
    put (*ref, attr::noteRangeFrom, s.noteRangeFrom);
    put (*ref, attr::noteRangeTo, s.noteRangeTo);
    put (*ref, attr::centerNote, s.centerNote);
    put (*ref, attr::tuneSt, s.tuneSt);
    put (*ref, attr::tuneCt, s.tuneCt);
    put (*ref, attr::pan, s.pan);
    put (*ref, attr::gainDb, s.gainDb);
    put (*ref, attr::soundSet, s.soundSet);
    put (*ref, attr::layer, s.layer);
    put (*ref, attr::oneShot, s.oneShot);
    put (*ref, attr::chokeGroup, s.chokeGroup);
    put (*ref, attr::chokedBy, s.chokedBy);
    put (*ref, attr::chokeTime, s.chokeTime);
    put (*ref, attr::trigger, s.trigger);
    put (*ref, attr::releaseDecayDb, s.releaseDecayDb);

    if (s.envelope)
        writeEnvelope (*ref, *s.envelope);

    writeModulation (*ref, s.modulation);
}

// The key range sits on the outer element and applies to the whole set; the switches follow as
// children in list order.
void writeKeyswitches (juce::XmlElement& patch, const Doc::Keyswitches& switches)
{
    auto* ks = patch.createNewChildElement (tag::keyswitches);
    put (*ks, attr::rangeFromKey, switches.rangeFromKey);
    put (*ks, attr::rangeToKey, switches.rangeToKey);

    for (const auto& k : switches.keys)
    {
        auto* e = ks->createNewChildElement (tag::keyswitch);
        put (*e, attr::type, k.type);
        // Uses put rather than putName because a switch may have no name, and then the attribute
        // stays out.
        put (*e, attr::name, k.name);
        put (*e, attr::key, k.key);
        put (*e, attr::parameter, k.parameter);
        put (*e, attr::permanent, k.permanent);
    }
}

// The caller has checked that the list is held. An empty list still gives an empty KeyGroups
// element, so "held but empty" survives a round trip of the XML.
void writeKeyGroups (juce::XmlElement& patch, const std::vector<Doc::KeyGroup>& groups)
{
    auto* kgs = patch.createNewChildElement (tag::keyGroups);

    for (const auto& g : groups)
    {
        auto* e = kgs->createNewChildElement (tag::keyGroup);
        put (*e, attr::name, g.name);
        put (*e, attr::rangeFromKey, g.rangeFromKey);
        put (*e, attr::rangeToKey, g.rangeToKey);
        put (*e, attr::mono, g.mono);
        put (*e, attr::gainDb, g.gainDb);
        put (*e, attr::pan, g.pan);
        put (*e, attr::tuneSt, g.tuneSt);
        put (*e, attr::tuneCt, g.tuneCt);
        put (*e, attr::bevel, g.bevel);
    }
}

/** The patch's own settings before its sounds, in the order the demo and the importer have
    always written them. */
void writePatch (juce::XmlElement& patches, const Doc::Patch& p)
{
    auto* patch = patches.createNewChildElement (tag::patch);
    putName (*patch, p.name);
    put (*patch, attr::rangeFromKey, p.rangeFromKey);
    put (*patch, attr::rangeToKey, p.rangeToKey);
    put (*patch, attr::displaceSemiTones, p.displaceSemiTones);

    // Each optional block is an element of its own. Leaving out Setup differs from writing an
    // empty one: the reader applies its per-attribute defaults only when the element is there.
    if (p.setup)
    {
        auto* e = patch->createNewChildElement (tag::setup);
        put (*e, attr::numVoices, p.setup->numVoices);
        put (*e, attr::gainDb, p.setup->gainDb);
        put (*e, attr::veloSens, p.setup->veloSens);
        put (*e, attr::pan, p.setup->pan);
        put (*e, attr::tuneSt, p.setup->tuneSt);
        put (*e, attr::tune, p.setup->tune);
        put (*e, attr::monophonic, p.setup->monophonic);
    }

    if (p.pressure)
    {
        auto* e = patch->createNewChildElement (tag::pressure);
        put (*e, attr::mode, p.pressure->mode);
        put (*e, attr::controller, p.pressure->controller);
    }

    if (p.pitchwheel)
    {
        auto* e = patch->createNewChildElement (tag::pitchwheel);
        put (*e, attr::mode, p.pitchwheel->mode);
        put (*e, attr::rangeSt, p.pitchwheel->rangeSt);
        put (*e, attr::attackTime, p.pitchwheel->attackTime);
        put (*e, attr::offsetTime, p.pitchwheel->offsetTime);
        put (*e, attr::releaseTime, p.pitchwheel->releaseTime);
    }

    if (p.envelope)
        writeEnvelope (*patch, *p.envelope);

    if (p.legato)
    {
        auto* e = patch->createNewChildElement (tag::legato);
        put (*e, attr::mode, p.legato->mode);
        put (*e, attr::releaseTime, p.legato->releaseTime);
        put (*e, attr::offsetTime, p.legato->offsetTime);
        put (*e, attr::attackTime, p.legato->attackTime);
    }

    // Tests whether the list is held, not whether it has entries, so an empty list is written as
    // an empty Layers element.
    if (p.layers)
    {
        auto* layers = patch->createNewChildElement (tag::layers);

        for (const auto& l : *p.layers)
        {
            auto* e = layers->createNewChildElement (tag::layer);
            put (*e, attr::nr, l.nr);
            put (*e, attr::gainDb, l.gainDb);
        }
    }

    if (p.keyswitches)
        writeKeyswitches (*patch, *p.keyswitches);

    if (p.keyGroups)
        writeKeyGroups (*patch, *p.keyGroups);

    if (p.streaming)
    {
        auto* e = patch->createNewChildElement (tag::streaming);
        put (*e, attr::streaming, p.streaming->dfd);
        put (*e, attr::preloadFrames, p.streaming->preloadFrames);
        put (*e, attr::loadFrames, p.streaming->loadFrames);
        put (*e, attr::loadAtFramesLeft, p.streaming->loadAtFramesLeft);
        put (*e, attr::numRingBuffers, p.streaming->numRingBuffers);
    }

    writeModulation (*patch, p.modulation);

    // Created even for a patch without sounds. It has the same element name as the root's section,
    // but its children are placements, not definitions.
    auto* refs = patch->createNewChildElement (tag::sounds);

    for (const auto& s : p.sounds)
        writePlacement (*refs, s);
}

// Loops hang directly under the root, one element each, with no list element around them.
void writeLoop (juce::XmlElement& root, const Doc::Loop& l)
{
    auto* e = root.createNewChildElement (tag::loop);
    // Set without a check because the sample is the loop's key; the reader discards a loop whose
    // sample is empty.
    e->setAttribute (attr::sample, utf8 (l.sample));
    put (*e, attr::start, l.start);
    put (*e, attr::end, l.end);
    put (*e, attr::mode, l.mode);
    put (*e, attr::crossfade, l.crossfade);
    put (*e, attr::crossfadeCurve, l.crossfadeCurve);
}

// Only the name is certain to appear; each size, image and colour is written when held, so a look
// that changes one colour stays one short element.
void writeLookAndFeel (juce::XmlElement& lnfs, const Doc::LookAndFeel& l)
{
    auto* e = lnfs.createNewChildElement (tag::lookAndFeel);
    putName (*e, l.name);
    put (*e, attr::rotarySliderWidth, l.rotarySliderWidth);
    put (*e, attr::rotarySliderHeight, l.rotarySliderHeight);
    put (*e, attr::sliderImage, l.sliderImage);
    put (*e, attr::toggleButtonWidth, l.toggleButtonWidth);
    put (*e, attr::toggleImage, l.toggleImage);
    put (*e, attr::comboBoxBackgroundColour, l.comboBoxBackgroundColour);
    put (*e, attr::popupMenuBackgroundColour, l.popupMenuBackgroundColour);
    put (*e, attr::textButtonColour, l.textButtonColour);
    put (*e, attr::textBoxBackgroundColour, l.textBoxBackgroundColour);
    put (*e, attr::textBoxTextColour, l.textBoxTextColour);
    put (*e, attr::textBoxTextEditColour, l.textBoxTextEditColour);
    put (*e, attr::textBoxHighlightColour, l.textBoxHighlightColour);
    put (*e, attr::textBoxHighlightedTextColour, l.textBoxHighlightedTextColour);
    put (*e, attr::textBoxOutlineColour, l.textBoxOutlineColour);
    put (*e, attr::textBoxFocusedOutlineColour, l.textBoxFocusedOutlineColour);
    put (*e, attr::textBoxShadowColour, l.textBoxShadowColour);
}

void writeUi (juce::XmlElement& root, const Doc::Ui& ui)
{
    auto* e = root.createNewChildElement (tag::ui);
    put (*e, attr::width, ui.width);
    put (*e, attr::height, ui.height);
    put (*e, attr::showBackground, ui.showBackground);
    put (*e, attr::showReloadPatchesButton, ui.showReloadPatchesButton);
    put (*e, attr::showReloadUIButton, ui.showReloadUIButton);
    put (*e, attr::knobDrag, ui.knobDrag);

    // Written even when there are no looks. The Element entries below are not wrapped in the same
    // way: they follow as direct children of UI.
    auto* lnfs = e->createNewChildElement (tag::lookAndFeels);

    for (const auto& l : ui.lookAndFeels)
        writeLookAndFeel (*lnfs, l);

    for (const auto& el : ui.elements)
    {
        auto* c = e->createNewChildElement (tag::uiElement);
        putName (*c, el.name);
        // The look's name is always written, while position, size and the other settings appear
        // only when held.
        c->setAttribute (attr::lookAndFeel, utf8 (el.lookAndFeel));
        put (*c, attr::x, el.x);
        put (*c, attr::y, el.y);
        put (*c, attr::width, el.width);
        put (*c, attr::height, el.height);
        put (*c, attr::sizeX, el.sizeX);
        put (*c, attr::sizeY, el.sizeY);
        put (*c, attr::param, el.param);
        put (*c, attr::visible, el.visible);
        put (*c, attr::showTextBox, el.showTextBox);
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> ConfigWriter::toXml (const ConfigDocument& document)
{
    auto root = std::make_unique<juce::XmlElement> (tag::instrument);
    // Must stay ahead of Patches: the reader makes a single pass, and a placement that comes
    // before its definition finds nothing.
    auto* sounds = root->createNewChildElement (tag::sounds);

    for (const auto& s : document.sounds)
        writeDefinition (*sounds, s);

    auto* patches = root->createNewChildElement (tag::patches);

    for (const auto& p : document.patches)
        writePatch (*patches, p);

    for (const auto& l : document.loops)
        writeLoop (*root, l);

    if (document.ui)
        writeUi (*root, *document.ui);

    // A held licence without lines still produces Infos and Licence; an unset one produces
    // neither.
    if (document.licence)
    {
        auto* licence = root->createNewChildElement (tag::infos)->createNewChildElement (tag::licence);

        // Each line becomes the text content of its own Line element, so line breaks do not depend
        // on how the XML is laid out.
        for (const auto& line : *document.licence)
            licence->createNewChildElement (tag::line)->addTextElement (line);
    }

    return root;
}

std::string ConfigWriter::toText (const ConfigDocument& document)
{
    // The tree lives only until the end of this expression, long enough because toString has by
    // then copied it into a string. The result is UTF-8.
    return toXml (document)->toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString();
}

} // namespace zp
