// The processor's side of the window: the layout it reads for the editor, reading it again, and
// the editor it creates. The editor is reached only through zp::LayoutView.

#include "LayoutView.h"
#include "PluginProcessor.h"

#include "config/UiConfigParser.h"

#include <new>

namespace
{
/** A loose file next to the container counts only when it is a regular file, not a folder. */
bool isLooseFile (const juce::String& path)
{
    return juce::File (path).existsAsFile();
}
} // namespace

void SimpleSamplerComponentAudioProcessor::loadUiConfiguration()
{
    const auto backgroundPath = pathNextToContainer (".png");
    doubleSizeBackground = nullptr;
    const auto looseBackground = isLooseFile (backgroundPath);

    if (looseBackground && ! sampleBin.loadBackgroundFromFile (backgroundPath.toStdString()))
        throw LoadingError { "SampleBin", "Could not load background file." };

    // A loose background replaces the container's, and the container's double-size one would show
    // the old picture on dense screens: it is left out then.
    const auto doubleName = std::string ("background") + zp::doubleSizeSuffix;

    if (const auto* picture = sampleBin.findImage (doubleName); picture != nullptr && ! looseBackground)
    {
        const auto& single = sampleBin.getBackgroundImage();

        if (single.isValid() && picture->isValid() && picture->getWidth() == 2 * single.getWidth()
            && picture->getHeight() == 2 * single.getHeight())
            doubleSizeBackground = picture;
        else
            report ({ "Pictures", "Picture \"" + juce::String (doubleName) + "\" ignored: it must be twice the size of the background ("
                                      + juce::String (2 * single.getWidth()) + " x " + juce::String (2 * single.getHeight()) + ")." });
    }

    // The patch step read the override already; the text is read again so that a reload of the
    // user interface picks up an edited file.
    const auto configurationPath = pathNextToContainer (".xml");

    if (isLooseFile (configurationPath) && ! sampleBin.loadConfigurationFromFile (configurationPath.toStdString()))
        throw LoadingError { "Config file", "Could not load configuration file." };

    const auto& text = sampleBin.getConfigurationText();

    if (text.empty())
        throw LoadingError { "SampleBin", "No configuration available in bin." };

    const auto findPicture = [this] (const std::string& name) { return sampleBin.findImage (name); };

    if (! zp::parseUiConfig (text, findPicture, *uiConfig))
    {
        uiConfig->clear();
        throw LoadingError { "SampleBin", "Could not load ui configuration." };
    }

    for (const auto& warning : uiConfig->pictureWarnings)
        report ({ "Pictures", juce::String::fromUTF8 (warning.data(), (int) warning.size()) });
}

void SimpleSamplerComponentAudioProcessor::reloadUi()
{
    try
    {
        if (! sampleBin.isReady())
            throw LoadingError { "SampleBin", "SampleBin is not ready." };

        // Pressed in the editor, so on the message thread, where the host's editor lives.
        JUCE_ASSERT_MESSAGE_THREAD
        auto* view = dynamic_cast<zp::LayoutView*> (getActiveEditor());

        if (view == nullptr)
            return;

        // The controls were built from the configuration: they go before it is cleared.
        view->clearLayout();
        uiConfig->clear();

        try
        {
            loadUiConfiguration();
        }
        catch (...)
        {
            // Rebuild what the cleared configuration still allows (the reload buttons), so that
            // the user can fix the file and reload again without reopening the window.
            view->showLayout (*uiConfig, &sampleBin.getBackgroundImage(), doubleSizeBackground);
            throw;
        }

        view->showLayout (*uiConfig, &sampleBin.getBackgroundImage(), doubleSizeBackground);
    }
    catch (const LoadingError& error)
    {
        report (error);
    }
    catch (const std::bad_alloc&)
    {
        // Runs inside the host's mouse callback, which must not see an exception.
        reportOutOfMemory();
    }
}

void SimpleSamplerComponentAudioProcessor::UiConfigDeleter::operator() (UiConfig* config) const noexcept
{
    delete config;
}

std::unique_ptr<UiConfig, SimpleSamplerComponentAudioProcessor::UiConfigDeleter> SimpleSamplerComponentAudioProcessor::makeUiConfig()
{
    return std::unique_ptr<UiConfig, UiConfigDeleter> (new UiConfig());
}

juce::AudioProcessorEditor* SimpleSamplerComponentAudioProcessor::createEditor()
{
    // The editor takes the published patch itself and follows patch changes through
    // getPatchChanges, on the message thread.
    return zp::makeEditor (*this, *uiConfig, &sampleBin.getBackgroundImage(), doubleSizeBackground).release();
}
