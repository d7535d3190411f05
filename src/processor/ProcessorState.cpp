#include "PluginProcessor.h"

#include "config/XmlSafety.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace
{
/** The block layout hosts already know from JUCE plug-ins: magic, text length, text, zero byte. */
constexpr juce::uint32 xmlBlockMagic = 0x21324356;
constexpr int xmlBlockHeaderSize = 8;

/** Our own text is one element of a few kilobytes without children; anything far larger or
    nested at all deeply is not a state of ours. */
constexpr int maxStateTextBytes = 1 << 20;
constexpr int maxStateDepth = 8;

const char* const stateTag = "MYPLUGINSETTINGS";
const char* const patchAttribute = "patch";

/** 20 significant digits in general notation, the same in every locale. */
juce::String formatNormalisedValue (float value)
{
    char text[64];
    const auto result = std::to_chars (std::begin (text), std::end (text), (double) value, std::chars_format::general, 20);
    jassert (result.ec == std::errc());
    return juce::String (text, (size_t) (result.ptr - text));
}

/** The decimal number the whole text holds, or nothing when it holds no finite number. */
std::optional<double> readFiniteNumber (const juce::String& attributeText)
{
    const auto text = attributeText.trim().toStdString();
    const char* first = text.data();
    const char* const last = first + text.size();

    if (first != last && *first == '+' && (first + 1 == last || first[1] != '-'))
        ++first;

    double value = 0.0;
    const auto result = std::from_chars (first, last, value, std::chars_format::general);

    if (result.ec != std::errc() || result.ptr != last || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

/** The XML text inside a state block, or an empty text when the block is not one of ours in
    form: too short, another magic, a zero, negative or oversized length, or text that is not
    UTF-8. Reads nothing beyond the size the host gave. */
juce::String textOfStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= xmlBlockHeaderSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlBlockMagic)
        return {};

    // The length is a signed 32-bit count in this layout.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0 || length > maxStateTextBytes)
        return {};

    const auto available = (size_t) juce::jmin (sizeInBytes - xmlBlockHeaderSize, length);
    const auto* text = bytes + xmlBlockHeaderSize;
    const auto textLength = (int) strnlen (text, available);

    // A copy with its own terminator, so decoding a cut-off character cannot run past the block.
    const std::string copy (text, (size_t) textLength);

    if (textLength == 0 || ! juce::CharPointer_UTF8::isValidString (copy.c_str(), textLength))
        return {};

    return juce::String::fromUTF8 (copy.c_str(), textLength);
}
} // namespace

//==============================================================================
int SimpleSamplerComponentAudioProcessor::getNumPrograms()
{
    return (int) instrumentConfig.patches.size();
}

int SimpleSamplerComponentAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void SimpleSamplerComponentAudioProcessor::setCurrentProgram (int index)
{
    // The host is not told of the change here: it made it itself (program parameter, program
    // list, state restore), and an echo sent back (a VST3 client's component restart, sent from a
    // thread of the module's own when the host called from another) can reach it after it deleted
    // the instance. The changes it did not make tell it where they are made (the patch selector,
    // a reload of the patches).
    if (index < 0)
        return;

    const juce::ScopedLock sl (activationLock);

    if (index == currentProgram)
        return;

    try
    {
        const auto numPatches = (int) instrumentConfig.patches.size();
        activatePatch (index < numPatches ? &instrumentConfig.patches[(size_t) index] : nullptr);
    }
    catch (const LoadingError& e)
    {
        report (e);
    }
    catch (const std::bad_alloc&)
    {
        reportOutOfMemory();
    }

    // The index is recorded whether or not the activation succeeded. An open editor hears of
    // the change through the patch broadcast and follows on the message thread.
    currentProgram = index;
    *parameters.soundSet = 0;
}

const juce::String SimpleSamplerComponentAudioProcessor::getProgramName (int index)
{
    if (juce::isPositiveAndBelow (index, (int) instrumentConfig.patches.size()))
    {
        const auto& name = instrumentConfig.patches[(size_t) index].name;
        return juce::String::fromUTF8 (name.data(), (int) name.size());
    }

    return {};
}

void SimpleSamplerComponentAudioProcessor::changeProgramName (int, const juce::String&)
{
    // Patch names come only from the configuration.
}

//==============================================================================
void SimpleSamplerComponentAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);

    // Also while a program change is still building its patch: the project reopens on it.
    if (const auto name = getPatchNameForState())
        xml.setAttribute (patchAttribute, juce::String::fromUTF8 (name->data(), (int) name->size()));

    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            xml.setAttribute (withId->paramID, formatNormalisedValue (parameter->getValue()));

    // JUCE's own block writer adds an XML declaration and writes numbers in their shortest form;
    // the saved text is the bare element on one line with fixed-precision numbers.
    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int) xmlBlockMagic);
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        out.writeByte (0);
    }

    // The text's length goes into the header once the text is written.
    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (destData.getSize() - (size_t) xmlBlockHeaderSize - 1));
    std::memcpy (static_cast<char*> (destData.getData()) + 4, &textLength, sizeof (textLength));
}

void SimpleSamplerComponentAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A project file can come from anyone: everything in the block is checked before use, and a
    // block that is not ours is ignored without a word.
    const auto text = textOfStateBlock (data, sizeInBytes);

    if (text.isEmpty())
        return;

    // The framework's reader recurses once per nesting level: the text is checked first.
    const auto xml = zp::XmlSafety::parse (text, maxStateDepth, (size_t) maxStateTextBytes);

    if (xml == nullptr || xml->getTagName() != stateTag)
        return;

    const auto name = xml->getStringAttribute (patchAttribute).toStdString();

    // Another thread may be changing programs or reloading the configuration: the patch is looked
    // up, activated and given the saved values while none can, so the index found still names it
    // and no other program comes between the patch and its values.
    const juce::ScopedLock sl (activationLock);
    const auto* currentPatch = getCurrentPatch();

    if (! name.empty() && (currentPatch == nullptr || currentPatch->name != name))
    {
        const auto index = instrumentConfig.findPatchIndex (name);

        // A state for a patch this instrument no longer has would lay its values over the
        // wrong sounds: it is dropped as a whole.
        if (index < 0)
            return;

        setCurrentProgram (index);
    }

    // The saved values go over the patch's own settings. Anything that is not a finite number
    // leaves the parameter as it is; anything else is kept to the normalised range.
    for (auto* parameter : getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr || ! xml->hasAttribute (withId->paramID))
            continue;

        if (const auto value = readFiniteNumber (xml->getStringAttribute (withId->paramID)))
            parameter->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, *value));
    }
}
