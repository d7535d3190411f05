// Any bytes as the state chunk a host hands back from a project file, through the whole processor:
// block checks, the XML gate, the program change to a named patch and the parameter values.

#include "processor/PluginProcessor.h"
#include "support/InstrumentFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
struct Rig
{
    Rig()
    {
        folder = juce::File::createTempFile ("zp_fuzz_state");
        folder.createDirectory();

        using namespace instrumentFixture;
        writeContainer (folder, instrumentXml ({ { "A" }, { "B", 1.0f, 0.2f }, { "R&B \"x\" <1>" } }));
        processor = std::make_unique<SimpleSamplerComponentAudioProcessor> (folder, &reports);
    }

    ~Rig()
    {
        processor.reset();
        folder.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder;
    zp::RecordingLoadingReporter reports;
    std::unique_ptr<SimpleSamplerComponentAudioProcessor> processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Rig rig;

    rig.processor->setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    rig.processor->getStateInformation (saved);

    // Nothing a chunk says may leave a parameter outside 0..1 or not a number.
    for (auto* parameter : rig.processor->getParameters())
    {
        const auto value = parameter->getValue();

        if (! (value >= 0.0f && value <= 1.0f))
            __builtin_trap();
    }

    rig.reports.errors.clear();
    return 0;
}
