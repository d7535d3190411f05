// The VST2 module through the project's own test host (JUCE's VST2 hosting does not work with the
// system's VST2 declarations).

#include "HostedPlugin.h"
#include "InstalledModules.h"

#include "host/Vst2Host.h"

#include <X11/Xlib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

void tolerateXErrors()
{
    // Xlib ignores what an error handler returns, so this drops the error and the program goes on.
    // The handler counts for the whole process, not for one display.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

namespace
{
// Drives the module through VST2 opcodes and its effect structure. The constructor tries to load
// it, so isLoaded() has to be checked before the other methods, which use the effect without a
// test.
class Vst2HostedPlugin final : public HostedPlugin
{
public:
    Vst2HostedPlugin() : host (installedModules::vst2Module()) {}

    bool isLoaded() const { return host.isLoaded(); }
    const std::string& getError() const { return host.getError(); }

    void prepare (double sampleRate, int maxBlockSize) override
    {
        // effOpen is sent once per instance, however often prepare() is called.
        if (! opened)
            host.dispatch (effOpen);

        opened = true;
        // Rate and block size go in before effMainsChanged switches processing on, so the module
        // knows both when it starts. The rate travels in the float argument, the block size in the
        // integer value.
        host.dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
        host.dispatch (effSetBlockSize, 0, maxBlockSize);
        host.dispatch (effMainsChanged, 0, 1);
        running = true;
    }

    void release() override
    {
        // Sent only while running, so the destructor's call after an explicit release() does
        // nothing.
        if (running)
            host.dispatch (effMainsChanged, 0, 0);

        running = false;
    }

    void process (float* const* channels, int numChannels, int numFrames, const std::vector<MidiEvent>& midi) override
    {
        // The events must reach the module before the block they belong to is rendered. A note-on
        // of 0x90, 60, 100 at frame 64 is passed as { 144, 60, 100, 64 }.
        if (! midi.empty())
        {
            std::vector<std::array<int, 4>> events;

            for (const auto& e : midi)
                events.push_back ({ e.bytes[0], e.bytes[1], e.bytes[2], e.frame });

            host.sendMidi (events);
        }

        // The module always has two outputs.
        std::vector<float> spare ((size_t) numFrames);
        // A mono caller gets the first output and the second goes into the spare buffer, which is
        // thrown away. At least one channel is needed.
        float* outputs[] = { channels[0], numChannels > 1 ? channels[1] : spare.data() };
        host.getEffect()->processReplacing (host.getEffect(), nullptr, outputs, numFrames);
    }

    int getNumPrograms() override { return host.getEffect()->numPrograms; }
    int getProgram() override { return (int) host.dispatch (effGetProgram); }
    void setProgram (int index) override { host.dispatch (effSetProgram, 0, index); }
    // The indexed opcode reads a name without changing the current program.
    std::string getProgramName (int index) override { return host.getString (effGetProgramNameIndexed, index); }

    int getNumParameters() override { return host.getEffect()->numParams; }
    std::string getParameterName (int index) override { return host.getString (effGetParamName, index); }
    float getParameter (int index) override { return host.getEffect()->getParameter (host.getEffect(), index); }

    void setParameter (int index, float value) override
    {
        host.getEffect()->setParameter (host.getEffect(), index, value);
    }

    std::vector<char> getState() override { return host.getChunk(); }
    void setState (const std::vector<char>& state) override { host.setChunk (state); }

    std::vector<int> getSupportedOutputChannelCounts() override { return { 2 }; }
    // Two outputs are fixed, so this only answers and changes nothing.
    bool setOutputChannels (int numChannels) override { return numChannels == 2; }

    void openAndCloseEditor (int milliseconds) override
    {
        tolerateXErrors();

        // The host's own window, which the module's editor goes into.
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            throw std::runtime_error ("no display");

        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow (display, window);
        // Pushes the window's creation out of this connection's buffer before its ID is handed on,
        // as the editor may use a connection of its own.
        XFlush (display);

        // The pointer argument carries the X window ID itself, not an address.
        host.dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (window));

        // The editor gets its idle call about every 10 ms, so 500 ms gives at most some 50 calls.
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
             std::chrono::steady_clock::now() < until;)
        {
            host.dispatch (effEditIdle);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        // The editor closes first, because destroying the parent window would destroy its child
        // windows too.
        host.dispatch (effEditClose);
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    // Runs before the host member is destroyed, so the module is switched off while it is still
    // there.
    ~Vst2HostedPlugin() override { release(); }

private:
    Vst2Host host;
    bool opened = false, running = false;
};
} // namespace

std::unique_ptr<HostedPlugin> loadVst2HostedPlugin (std::string& error)
{
    auto plugin = std::make_unique<Vst2HostedPlugin>();

    if (! plugin->isLoaded())
    {
        // The reason is copied out before the unloaded object goes.
        error = plugin->getError();
        return nullptr;
    }

    return plugin;
}
