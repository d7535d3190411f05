#pragma once

// One built module as a host sees it, whatever its format: blocks of audio with MIDI, programs,
// parameters, state and the editor. The suite runs the same checks through every format.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct MidiEvent
{
    int frame;
    std::array<unsigned char, 3> bytes;
};

class HostedPlugin
{
public:
    virtual ~HostedPlugin() = default;

    virtual void prepare (double sampleRate, int maxBlockSize) = 0;
    virtual void release() = 0;

    /** Renders numFrames into the channels as they are: the caller decides what they hold before. */
    virtual void process (float* const* channels, int numChannels, int numFrames, const std::vector<MidiEvent>& midi) = 0;

    virtual int getNumPrograms() = 0;
    virtual int getProgram() = 0;
    virtual void setProgram (int index) = 0;
    virtual std::string getProgramName (int index) = 0;

    virtual int getNumParameters() = 0;
    virtual std::string getParameterName (int index) = 0;
    virtual float getParameter (int index) = 0;
    virtual void setParameter (int index, float normalisedValue) = 0;

    virtual std::vector<char> getState() = 0;
    virtual void setState (const std::vector<char>& state) = 0;

    /** The output channel counts the format lets a host choose, stereo first. */
    virtual std::vector<int> getSupportedOutputChannelCounts() = 0;

    /** Asks for the given output channel count (before prepare); false when refused. */
    virtual bool setOutputChannels (int numChannels) = 0;

    /** Opens the editor in a window on the display, lets it run for a moment, closes it. */
    virtual void openAndCloseEditor (int milliseconds) = 0;

    /** Opens the editor on the display, clicks into it at a point given from the window's top
        right corner once it has settled, and runs the message loop until the click has had its
        effect (a slow machine may lose a click sent before the window takes events: it clicks
        again, at most twice more). Closes the editor; true when the effect came. False also when
        the host cannot click (no display, no X test extension, a format without it here). */
    virtual bool clickInEditorUntil (int /* fromRight */, int /* fromTop */, const std::function<bool()>& /* done */)
    {
        return false;
    }

    /** The module's component as a VST3 host holds it (a Steinberg::Vst::IComponent*); null in
        the other formats. */
    virtual void* getVst3Component() { return nullptr; }
};

enum class Format { vst2, vst3, lv2 };

const char* nameOf (Format format);

/** A fresh instance of the installed module in the given format, or null with the reason. */
std::unique_ptr<HostedPlugin> loadPlugin (Format format, std::string& error);

/** Lets the host's message loop run for a while (editor windows, posted updates). */
void runMessageLoop (int milliseconds);

/** True when a display is there to open windows on. */
bool hasDisplay();

/** Makes X errors non-fatal in this process. Host and modules share one X library, whose error
    handler is global: a module's framework puts back whatever handler it found when it unloads,
    which can leave the default one, which ends the process on any late request about a window
    that has gone (hosts keep their own handler in place for that reason). */
void tolerateXErrors();
