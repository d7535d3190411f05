// Loads the Windows VST2 module the way a Windows host does (run under Wine in CI) and checks what
// a host sees of it and that it plays.
//
//   zp_wine_host <module.dll>                          without a container beside the module
//   zp_wine_host <module.dll> --fixture <description>  with the described fixture container beside it
//   zp_wine_host --vst3 <module.vst3>                  the VST3 module: factory and component

#include "CheckList.h"
#include "FixtureChecks.h"
#include "Vst3Checks.h"
#include "WindowsVst2Host.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

namespace
{
// Packs four characters into one integer with the first in the highest byte, the form a VST2
// unique id takes: 'Q', 'X', 'R', 'V' (0x51, 0x58, 0x52, 0x56) become 0x51585256.
constexpr int fourCC (char a, char b, char c, char d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

// Reads the effect struct directly, so the module must already be loaded; main returns before this
// call when it is not. The expected names and numbers are literals, so a deliberate change in the
// module has to be repeated here.
void checkIdentity (WindowsVst2Host& host, CheckList& checks)
{
    auto* effect = host.getEffect();

    checks.expectEqual (host.getString (effGetEffectName), "Zantor_Perkal", "effect name");
    checks.expectEqual (host.getString (effGetProductString), "Zantor_Perkal", "product string");
    checks.expectEqual (host.getString (effGetVendorString), "Lirmesound", "vendor string");
    checks.expectEqual (effect->uniqueID, fourCC ('Q', 'X', 'R', 'V'), "unique id 'QXRV'");
    checks.expectEqual (effect->version, 90, "effect version");
    // The version is read twice, as a field of the struct and through the dispatcher, and both
    // answers have to be 90.
    checks.expectEqual (host.dispatch (effGetVendorVersion), (intptr_t) 90, "vendor version");
    checks.expectEqual (host.dispatch (effGetPlugCategory), (intptr_t) kPlugCategSynth, "plug-in category synth");

    checks.expectEqual (effect->numParams, 107, "parameter count");
    checks.expect (effect->numPrograms >= 1, "at least one program", std::to_string (effect->numPrograms));
    checks.expectEqual (effect->numInputs, 0, "inputs");
    checks.expectEqual (effect->numOutputs, 2, "outputs");

    const auto flags = effect->flags;
    checks.expect ((flags & effFlagsIsSynth) != 0, "synth flag");
    checks.expect ((flags & effFlagsCanReplacing) != 0, "processReplacing flag");
    checks.expect ((flags & effFlagsProgramChunks) != 0, "program chunks flag");
    checks.expect ((flags & effFlagsHasEditor) != 0, "editor flag");

    // Every parameter answers with a name and a normalised value: a layout or calling-convention
    // mismatch between host and module shows up here first.
    int unnamed = 0, outOfRange = 0;

    for (int i = 0; i < effect->numParams; ++i)
    {
        if (host.getString (effGetParamName, i).empty())
            ++unnamed;

        const auto value = effect->getParameter (effect, i);

        // A negated range test, so that NaN, for which both comparisons are false, counts as out
        // of range too.
        if (! (value >= 0.0f && value <= 1.0f))
            ++outOfRange;
    }

    checks.expectEqual (unnamed, 0, "parameters without a name");
    checks.expectEqual (outOfRange, 0, "parameter values outside 0..1");
    // Compares a prefix, so a longer name that starts with "Gain" passes as well. An empty name
    // simply fails, since substr (0, 4) is valid on an empty string.
    checks.expectEqual (host.getString (effGetParamName, 0).substr (0, 4), "Gain", "first parameter's name");
}

/** Plays one note for a while and releases it; counts what came out. */
struct NoteResult
{
    // frames counts stereo frames, the other two count single samples of both channels: a block of
    // 256 frames can add up to 512 to nonZero. A non-finite sample is not counted in nonZero.
    int frames = 0, nonFinite = 0, nonZero = 0;
};

// Each event is sent before the block it belongs to is rendered. With 20 and 10 blocks the key is
// down for blocks 0 to 19, the note-off precedes block 20, and blocks 20 to 29 catch the release.
NoteResult playNote (WindowsVst2Host& host, int key, int velocity, int blocksOn, int blocksOff,
                     std::vector<float>* leftOut = nullptr)
{
    NoteResult result;
    std::vector<float> left, right;

    for (int block = 0; block < blocksOn + blocksOff; ++block)
    {
        if (block == 0)
            host.sendMidi ({ { 0x90, key, velocity, 0 } });
        else if (block == blocksOn)
            host.sendMidi ({ { 0x80, key, 0, 0 } });

        host.process (left, right, blockSize);

        for (size_t i = 0; i < left.size(); ++i)
        {
            for (auto v : { left[i], right[i] })
            {
                if (! std::isfinite (v))
                    ++result.nonFinite;
                else if (v != 0.0f)
                    ++result.nonZero;
            }
        }

        if (leftOut != nullptr)
            leftOut->insert (leftOut->end(), left.begin(), left.end());

        result.frames += (int) left.size();
    }

    return result;
}

// With no container there is nothing to play, yet the module must still render all 30 * 256 = 7680
// frames, and every sample has to be exactly zero, not just quiet.
void checkNoteWithoutContainer (WindowsVst2Host& host, CheckList& checks)
{
    const auto result = playNote (host, 60, 100, 20, 10);
    checks.expectEqual (result.frames, 30 * blockSize, "frames rendered for a note");
    checks.expectEqual (result.nonFinite, 0, "non-finite output samples");
    checks.expectEqual (result.nonZero, 0, "non-zero output samples without a container");
}
/** Opens the editor in a window of the host's, as a host's plug-in window does, and closes it. */
void checkEditor (WindowsVst2Host& host, CheckList& checks)
{
    ERect* rect = nullptr;
    host.dispatch (effEditGetRect, 0, 0, &rect);

    // The module fills in the pointer, so the null test has to come first: a module that leaves it
    // untouched fails the check instead of crashing the host.
    if (! checks.expect (rect != nullptr && rect->right > rect->left && rect->bottom > rect->top,
                         "editor reports a size"))
        return;

    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"ZpWineHostWindow";
    RegisterClassW (&windowClass);

    auto window = CreateWindowExW (0, windowClass.lpszClassName, L"Zantor_Perkal", WS_OVERLAPPEDWINDOW,
                                   0, 0, rect->right - rect->left, rect->bottom - rect->top,
                                   nullptr, nullptr, windowClass.hInstance, nullptr);

    if (! checks.expect (window != nullptr, "host window for the editor"))
        return;

    ShowWindow (window, SW_SHOW);
    host.dispatch (effEditOpen, 0, 0, window);
    // Window work can wait in the message queue, so messages are handled before the child window
    // is looked for, and again after closing before its absence is checked.
    WindowsVst2Host::pumpMessages (300);
    host.dispatch (effEditIdle);
    checks.expect (GetWindow (window, GW_CHILD) != nullptr, "editor opens inside the host's window");

    host.dispatch (effEditClose);
    WindowsVst2Host::pumpMessages (100);
    checks.expect (GetWindow (window, GW_CHILD) == nullptr, "editor closes and leaves the host's window");
    // The window goes first, because Windows refuses to unregister a class while a window of it
    // still exists.
    DestroyWindow (window);
    UnregisterClassW (windowClass.lpszClassName, windowClass.hInstance);
}
} // namespace

int main (int argc, char** argv)
{
    // Tested before the other forms, because its three arguments would otherwise end in the usage
    // message below.
    if (argc == 3 && std::string (argv[1]) == "--vst3")
    {
        CheckList checks;
        checkVst3Module (argv[2], checks);
        return checks.finish();
    }

    const bool withFixture = argc == 4 && std::string (argv[2]) == "--fixture";

    if (argc != 2 && ! withFixture)
    {
        std::fprintf (stderr, "usage: %s <module.dll> [--fixture <description>] | --vst3 <module.vst3>\n", argv[0]);
        return 2;
    }

    CheckList checks;
    FixtureDescription fixture;

    if (withFixture)
    {
        std::string error;

        if (! checks.expect (fixture.read (argv[3], error), "fixture description", error))
            return checks.finish();
    }

    {
        // The inner scope destroys the host at its closing brace. The check after it passes just
        // by being reached, which takes a module that closes and unloads without bringing the
        // process down.
        WindowsVst2Host host (argv[1]);

        if (! checks.expect (host.isLoaded(), "module loads, VSTPluginMain answers", host.getError()))
            return checks.finish();

        host.start (sampleRate, blockSize);
        WindowsVst2Host::pumpMessages (100);

        checkIdentity (host, checks);

        // Silence is expected only without a container; with the fixture beside the module, a note
        // may sound.
        if (! withFixture)
            checkNoteWithoutContainer (host, checks);

        checkEditor (host, checks);

        WindowsVst2Host::pumpMessages (100);
    }

    checks.expect (true, "module closed and unloaded");

    // Gets the module's path rather than the host above, which is already gone at this point.
    if (withFixture)
        checkFixture (argv[1], fixture, checks);

    return checks.finish();
}
