// What hosts hear from a module and what it leaves behind, where hosts have been seen to fall over:
// a program notice for a change the host made itself (a VST3 client sends it as a component
// restart from a thread of the module's own, which can reach the host after it deleted the
// instance), and the alerts of an instance without its container when the host destroys it on a
// thread of its own.

#include "DisplayProbe.h"
#include "HostedPlugin.h"
#include "InstalledModules.h"
#include "Vst3RestartRecorder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace
{
/** Runs the host's message loop until the condition holds or a few seconds have passed. */
bool runMessageLoopUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 100; ++i)
    {
        if (condition())
            return true;

        runMessageLoop (50);
    }

    return condition();
}

std::string describe (const std::vector<Vst3RestartRecorder::Request>& requests, std::thread::id hostThread)
{
    std::string text;

    for (const auto& r : requests)
        text += "flags " + std::to_string (r.flags) + (r.thread == hostThread ? " on the host's thread; " : " on another thread; ");

    return text.empty() ? "none" : text;
}

/** The module's own state inside the state JUCE's VST3 hosting saves (its component's block in
    base64 under an XML element). */
std::string stateOfTheModule (const std::vector<char>& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.data(), (int) hostState.size());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock block;

    if (component == nullptr || ! block.fromBase64Encoding (component->getAllSubText()))
        return {};

    return { static_cast<const char*> (block.getData()), block.getSize() };
}

/** The container beside the installed module, moved away for as long as this lives. */
class ContainerAway
{
public:
    explicit ContainerAway (std::string path) : container (std::move (path)), away (container + ".away")
    {
        moved = std::rename (container.c_str(), away.c_str()) == 0;
    }

    ~ContainerAway()
    {
        if (moved)
            std::rename (away.c_str(), container.c_str());
    }

    bool isAway() const { return moved; }

private:
    std::string container, away;
    bool moved = false;
};
} // namespace

TEST (HostNotices, Vst3RestartRequestsOnlyForProgramChangesTheHostDidNotMakeOnItsThread)
{
    std::string error;
    auto plugin = loadPlugin (Format::vst3, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepare (44100.0, 256);

    // Program changes reach the module from JUCE's hosting through its message loop; the saved
    // state tells when the module has made one.
    const auto moduleIsOn = [&] (const std::string& patch)
    {
        return stateOfTheModule (plugin->getState()).find ("patch=\"" + patch + "\"") != std::string::npos;
    };

    plugin->setProgram (1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return moduleIsOn ("Sine up"); }));
    const auto stateOfProgram1 = plugin->getState();
    plugin->setProgram (0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return moduleIsOn ("Sine"); }));

    Vst3RestartRecorder recorder (installedModules::vst3ModuleFile(), plugin->getVst3Component());
    ASSERT_EQ (recorder.getError(), "");
    runMessageLoop (200);
    recorder.takeRequests();   // whatever connecting asked for

    const auto hostThread = std::this_thread::get_id();

    // The host's own program parameter: nothing comes back.
    plugin->setProgram (2);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return moduleIsOn ("Sine long"); }));
    runMessageLoop (200);
    auto requests = recorder.takeRequests();
    EXPECT_TRUE (requests.empty()) << "program parameter: " << describe (requests, hostThread);

    // The host's own state restore: nothing from a thread of the module's own (the host's
    // controller asks for its restart while the host restores, on the host's thread).
    plugin->setState (stateOfProgram1);
    ASSERT_TRUE (moduleIsOn ("Sine up"));
    runMessageLoop (200);
    requests = recorder.takeRequests();

    for (const auto& r : requests)
        EXPECT_EQ (r.thread, hostThread) << "state restore: " << describe (requests, hostThread);

    if (! hasDisplay())
        GTEST_SKIP() << "no display for the editor: run the suite on the virtual display (scripts/xvfb-session.sh)";

    // The user's choice in the editor, which the host did not make: one request, on the host's
    // thread. The patch selector's "next" button sits in the window's top right corner.
    ASSERT_TRUE (plugin->clickInEditorUntil (6, 6, [&] { return moduleIsOn ("Sine long"); }))
        << "the click chose no program (or the display has no X test extension)";
    EXPECT_EQ (plugin->getProgram(), 2) << "the host's program display";
    runMessageLoop (200);
    requests = recorder.takeRequests();
    ASSERT_EQ (requests.size(), 1u) << "patch selector: " << describe (requests, hostThread);
    EXPECT_EQ (requests[0].thread, hostThread);
}

TEST (HostNotices, AlertsOfAnInstanceWithoutItsContainerCloseWhenAHostThreadDestroysIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display: the alerts open only on one (scripts/xvfb-session.sh)";

    // Titled with the container's path and "SampleBin" ("Bin not ready setting patch.").
    const auto alerts = [] { return displayProbe::countWindowsTitled ("Zantor_Perkal.bin") + displayProbe::countWindowsTitled ("SampleBin"); };
    const auto before = alerts();

    // Another instance keeps the module's framework up, as in a host with several: with the last
    // instance the framework shuts down and deletes whatever windows are left (with a host of
    // assertions in a debug build).
    std::string error;
    const auto other = loadPlugin (Format::vst3, error);
    ASSERT_NE (other, nullptr) << error;

    std::unique_ptr<HostedPlugin> plugin;
    {
        const ContainerAway away (installedModules::vst3Container());
        ASSERT_TRUE (away.isAway());
        plugin = loadPlugin (Format::vst3, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    // The module opens them on its message thread while the host's loop runs (JUCE's hosting made
    // and destroyed one more instance to describe the module: its alerts may show too, briefly).
    ASSERT_TRUE (runMessageLoopUntil ([&] { return alerts() >= before + 2; })) << alerts() - before << " alerts open";

    // JUCE's hosting hands parts of the teardown to its message thread, which keeps running.
    std::atomic<bool> destroyed { false };
    std::thread hostThread ([&] { plugin.reset(); destroyed = true; });
    runMessageLoopUntil ([&] { return destroyed.load(); });
    hostThread.join();

    EXPECT_TRUE (runMessageLoopUntil ([&] { return alerts() == before; })) << alerts() - before << " alerts left open";
}
