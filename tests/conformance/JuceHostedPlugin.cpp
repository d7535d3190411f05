// VST3 and LV2 modules through JUCE's own hosting, as JUCE-based hosts and validators load them.

#include "DisplayProbe.h"
#include "HostedPlugin.h"
#include "InstalledModules.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** Takes a hosted editor off the screen, then deletes it. JUCE's embedding of a module's X
    window answers a resize of that window with a callback that holds the embedding by a plain
    pointer, to run later on the message thread: one queued just before the editor is deleted
    would run on freed memory (seen under load with the LV2 editor). So the window comes off
    the screen first, the events that follow are handled, and every callback queued by then
    runs before the deletion. */
void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    editor->removeFromDesktop();

    // Callbacks run in the first round may queue more of their own, so a second round gives those
    // their turn as well.
    for (int round = 0; round < 2; ++round)
    {
        runMessageLoop (25);

        // Queued behind whatever the events above queued.
        auto reached = std::make_shared<bool> (false);
        // The flag is shared by value with the callback, so it still exists if the callback runs
        // after this function has stopped waiting.
        juce::MessageManager::callAsync ([reached] { *reached = true; });

        // Gives up after 200 turns of 5 ms, about one second, so a queue that never reaches the
        // marker cannot hang the run.
        for (int i = 0; i < 200 && ! *reached; ++i)
            runMessageLoop (5);
    }

    editor.reset();
    runMessageLoop (10);
}

// Puts a JUCE plug-in instance, which it owns, behind the suite's interface. Most methods pass
// straight through; indexes are handed on unchecked, so callers keep them within the counts
// reported here.
class JuceHostedPlugin final : public HostedPlugin
{
public:
    explicit JuceHostedPlugin (std::unique_ptr<juce::AudioPluginInstance> p) : instance (std::move (p)) {}

    ~JuceHostedPlugin() override
    {
        instance->releaseResources();
    }

    void prepare (double sampleRate, int maxBlockSize) override
    {
        // prepareToPlay does not store the rate and block size in the processor itself, so they
        // are set first for code that asks the instance for them.
        instance->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
        instance->prepareToPlay (sampleRate, maxBlockSize);
    }

    void release() override { instance->releaseResources(); }

    void process (float* const* channels, int numChannels, int numFrames, const std::vector<MidiEvent>& events) override
    {
        // The buffer refers to the caller's channels and copies nothing, so the rendering lands
        // directly in the caller's memory.
        juce::AudioBuffer<float> buffer (channels, numChannels, numFrames);
        juce::MidiBuffer midi;

        for (const auto& e : events)
            midi.addEvent (juce::MidiMessage (e.bytes[0], e.bytes[1], e.bytes[2]), e.frame);

        instance->processBlock (buffer, midi);
    }

    int getNumPrograms() override { return instance->getNumPrograms(); }
    int getProgram() override { return instance->getCurrentProgram(); }
    void setProgram (int index) override { instance->setCurrentProgram (index); }
    std::string getProgramName (int index) override { return instance->getProgramName (index).toStdString(); }

    int getNumParameters() override { return instance->getParameters().size(); }
    std::string getParameterName (int index) override { return parameter (index).getName (64).toStdString(); }
    float getParameter (int index) override { return parameter (index).getValue(); }

    void setParameter (int index, float value) override
    {
        // The change is wrapped in a gesture, as an edit by hand would be, so listeners see a
        // complete begin, change and end.
        auto& p = parameter (index);
        p.beginChangeGesture();
        p.setValueNotifyingHost (value);
        p.endChangeGesture();
    }

    std::vector<char> getState() override
    {
        juce::MemoryBlock block;
        instance->getStateInformation (block);
        const auto* bytes = static_cast<const char*> (block.getData());
        // Copies the block's bytes; an empty block gives an empty vector.
        return { bytes, bytes + block.getSize() };
    }

    void setState (const std::vector<char>& state) override
    {
        instance->setStateInformation (state.data(), (int) state.size());
    }

    std::vector<int> getSupportedOutputChannelCounts() override
    {
        std::vector<int> counts;

        // Each set replaces only the first output bus of the current layout and is merely checked,
        // not applied. With stereo and mono both accepted the result is { 2, 1 }; an instance
        // without output buses gives an empty list.
        for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
        {
            auto layout = instance->getBusesLayout();

            if (layout.outputBuses.isEmpty())
                break;

            layout.outputBuses.getReference (0) = set;

            if (instance->checkBusesLayoutSupported (layout))
                counts.push_back (set.size());
        }

        return counts;
    }

    bool setOutputChannels (int numChannels) override
    {
        auto layout = instance->getBusesLayout();

        if (layout.outputBuses.isEmpty())
            return false;

        layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (numChannels);
        // The total over all output buses must match too, so a layout that is accepted but leaves
        // another bus adding channels counts as refused.
        return instance->setBusesLayout (layout) && instance->getTotalNumOutputChannels() == numChannels;
    }

    void openAndCloseEditor (int milliseconds) override
    {
        // The caller of createEditorIfNeeded owns the editor, so it must be deleted here before
        // the instance goes.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (editor == nullptr)
            throw std::runtime_error ("no editor");

        // Repeated at every opening, because the process-wide handler may have been replaced since
        // the last one.
        tolerateXErrors();
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        runMessageLoop (milliseconds);
        closeEditor (editor);
    }

    // Sends a click, then polls done() every 50 ms for up to 100 turns before clicking again. With
    // three attempts and the settling time the longest wait is about 500 + 3 x 5000 = 15500 ms.
    // done() is not asked before the first click, so an effect already present still costs one
    // click.
    bool clickInEditorUntil (int fromRight, int fromTop, const std::function<bool()>& done) override
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (editor == nullptr || ! hasDisplay())
            return false;

        tolerateXErrors();
        editor->setVisible (true);
        // No style flags means no title bar, so the window's top right corner is the editor's own.
        editor->addToDesktop (0);
        runMessageLoop (500);   // the module's window embedded, drawn and taking events

        auto result = false;

        for (int attempt = 0; attempt < 3 && ! result; ++attempt)
        {
            // Worked out anew for each attempt in case the window has moved. In an editor 600
            // wide, fromRight 20 and fromTop 10 give the local point (580, 10), then turned into
            // screen coordinates.
            const auto point = editor->localPointToGlobal (juce::Point<int> (editor->getWidth() - fromRight, fromTop));

            // A click that cannot be sent ends the attempts, but the editor is still closed in the
            // usual way below.
            if (! displayProbe::click (point.x, point.y))
                break;

            for (int i = 0; i < 100 && ! result; ++i)
            {
                runMessageLoop (50);
                result = done();
            }
        }

        closeEditor (editor);
        return result;
    }

    void* getVst3Component() override
    {
        // JUCE calls the visit method that fits the instance's format. Only the VST3 one is
        // overridden, so for LV2 the pointer stays null.
        struct Vst3Component final : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            void* component = nullptr;
        };

        Vst3Component visitor;
        instance->getExtensions (visitor);
        // The pointer is borrowed: no reference is taken here, so it must not be used after the
        // instance is gone.
        return visitor.component;
    }

private:
    // The index must lie from 0 to getNumParameters() - 1, as the entry is dereferenced without a
    // check.
    juce::AudioProcessorParameter& parameter (int index)
    {
        return *instance->getParameters()[index];
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** One format object of each per run, as a host keeps them: the LV2 one holds the world of
    bundles. They go before JUCE shuts down (releaseHostingFormats). */
struct Formats
{
    Formats()
    {
        // The returned list is dropped: the search is made so that the LV2 format knows the
        // bundle, which create() then looks up by its URI. It neither descends into subfolders nor
        // runs asynchronously.
        lv2.searchPathsForPlugins (juce::FileSearchPath (installedModules::lv2Folder()), false, false);
    }

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
};

// Null until the first JUCE load and again after releaseHostingFormats().
std::unique_ptr<Formats> formats;

// Works in two steps: the format describes what it finds, then the first description is made into
// an instance. Either failure returns null with its reason in error.
std::unique_ptr<HostedPlugin> create (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier, std::string& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrIdentifier);

    if (found.isEmpty())
    {
        error = "no plug-in found in " + fileOrIdentifier.toStdString();
        return nullptr;
    }

    juce::String message;
    // The rate and block size here are only starting values; prepare() sets those a check wants.
    auto instance = format.createInstanceFromDescription (*found[0], 44100.0, 512, message);

    if (instance == nullptr)
    {
        error = message.toStdString();
        return nullptr;
    }

    return std::make_unique<JuceHostedPlugin> (std::move (instance));
}
} // namespace

std::unique_ptr<HostedPlugin> loadJuceHostedPlugin (Format format, std::string& error)
{
    if (formats == nullptr)
        formats = std::make_unique<Formats>();

    if (format == Format::vst3)
        return create (formats->vst3, installedModules::vst3Bundle(), error);

    // Takes every format but VST3; loadPlugin has already sent VST2 elsewhere. LV2 plug-ins are
    // named by URI, not by file.
    return create (formats->lv2, installedModules::lv2Uri(), error);
}

void releaseHostingFormats()
{
    // A later load would build both formats again.
    formats.reset();
}

void runMessageLoop (int milliseconds)
{
    // Takes a duration in spite of its name, and has to be called on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().displays.size() > 0;
}
