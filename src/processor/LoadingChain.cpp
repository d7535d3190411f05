#include "LooseFile.h"
#include "PluginProcessor.h"

#include <new>
#include <optional>

namespace
{
const juce::String productName ("Zantor_Perkal");
} // namespace

juce::String SimpleSamplerComponentAudioProcessor::pathNextToContainer (const juce::String& extension) const
{
    return pluginFolder.getFullPathName() + "/" + productName + extension;
}

bool SimpleSamplerComponentAudioProcessor::loadSampleBin()
{
    const auto fileName = productName + ".bin";
    const auto path = pathNextToContainer (".bin");
    clearWarnings();

    try
    {
        if (! sampleBin.open (path.toStdString()))
            throw LoadingError { path, "Could not open bin file.\n Place " + fileName + " into " + pluginFolder.getFullPathName() };

        sampleBin.readDirectory();

        if (! sampleBin.isReady())
            throw LoadingError { "SampleBin", "Bin not ready." };

        loadPatchConfiguration();
        loadUiConfiguration();
        return true;
    }
    catch (const LoadingError& e)
    {
        report (e);
    }
    catch (const std::bad_alloc&)
    {
        // Runs inside the constructor: an exception escaping here would take the host down.
        report ({ "Out of memory", "Try to free memory and reload" });
    }

    return false;
}

void SimpleSamplerComponentAudioProcessor::loadPatchConfiguration()
{
    const auto overridePath = pathNextToContainer (".xml");

    if (zp::isLooseFile (overridePath) && ! sampleBin.loadConfigurationFromFile (overridePath.toStdString()))
        throw LoadingError { "Config file", "Could not load configuration file." };

    const auto& text = sampleBin.getConfigurationText();

    if (text.empty())
        throw LoadingError { "SampleBin", "No configuration available in bin." };

    if (! instrumentConfig.parse (text))
    {
        instrumentConfig.clear();
        throw LoadingError { "SampleBin", "Could not load patch configuration." };
    }
}

void SimpleSamplerComponentAudioProcessor::reloadPatches()
{
    clearWarnings();

    {
        const juce::ScopedLock sl (activationLock);

        try
        {
            if (! sampleBin.isReady())
                throw LoadingError { "SampleBin", "SampleBin is not ready." };

            const auto* currentPatch = getCurrentPatch();
            const bool hadPatch = currentPatch != nullptr;
            const std::string name = hadPatch ? currentPatch->name : std::string();

            // A state saved while the configuration is read again names the patch about to be
            // looked for in it.
            std::optional<NamedInStateWhileBuilt> named;

            if (hadPatch)
                named.emplace (*this, name);

            // The active patch plays from its own copy of the configuration, but it is built again
            // from the new one even under the same name.
            retireActivePatch();
            currentProgram = -1;
            instrumentConfig.clear();
            loadPatchConfiguration();

            // Only an active patch is looked for again: with none active, nothing starts playing.
            if (hadPatch)
            {
                const auto index = instrumentConfig.findPatchIndex (name);

                if (index >= 0)
                    setCurrentProgram (index);
            }
        }
        catch (const LoadingError& e)
        {
            report (e);
        }
        catch (const std::bad_alloc&)
        {
            reportOutOfMemory();
        }
    }

    // The user asked for this in the editor, not the host: the program list and the current
    // program may have changed under it. It is told on the message thread, where hosts expect
    // it, and outside the lock, in case it asks back.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}
