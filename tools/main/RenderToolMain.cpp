// zp-render: renders a standard MIDI file through the instrument to a WAV file.

#include "ToolMain.h"

#include "lib/OfflineRenderer.h"

// Parses one command line into OfflineRenderer::Options, renders once and prints the result's
// summary. There are no subcommands: the three positional arguments are container, MIDI file and
// output, in that order, and the rest is options. Failures are thrown and end in runTool as a
// message and a non-zero exit.
int main (int argc, char* argv[])
{
    return zp::runTool ("zp-render", [&]
    {
        const juce::ArgumentList args (argc, argv);

        // Has to come before checkOptions, whose list lacks --help and would make it fail.
        if (args.containsOption ("--help|-h") || args.size() == 0)
        {
            std::cout << "zp-render: renders a standard MIDI file through the Zantor_Perkal instrument to a WAV file\n\n"
                         "Usage: zp-render <container.bin> <piece.mid> <output.wav> [options]\n"
                         "  --patch=NAME|INDEX   the patch to play (default: the first, index 0)\n"
                         "  --rate=HZ            sample rate (default 44100)\n"
                         "  --block=FRAMES       block size (default 512)\n"
                         "  --tail=SECONDS       rendered after the last event (default 2)\n"
                         "  --bits=16|24|32      output depth, 32 is float (default 24)\n"
                         "  --config=FILE.xml    a configuration to use instead of the container's\n"
                         "  --quiet              no progress bar\n";
            // The text is the same either way, but a call without arguments counts as a failure.
            return args.size() == 0 ? 1 : 0;
        }

        zp::checkOptions (args, { "--patch", "--rate", "--block", "--tail", "--bits", "--config", "--quiet" });
        const auto files = zp::positionalArguments (args, 0);

        if (files.size() != 3)
            juce::ConsoleApplication::fail ("usage: zp-render <container.bin> <piece.mid> <output.wav> [options] (try --help)");

        const auto cwd = juce::File::getCurrentWorkingDirectory();
        zp::OfflineRenderer::Options o;
        o.container = cwd.getChildFile (files[0]);
        o.midiFile = cwd.getChildFile (files[1]);
        o.output = cwd.getChildFile (files[2]);
        o.patch = args.getValueForOption ("--patch");
        // Each fallback is the field's own current value, so an absent option keeps the default
        // set in Options.
        o.sampleRate = zp::doubleOption (args, "--rate", o.sampleRate);
        o.blockSize = zp::intOption (args, "--block", o.blockSize);
        o.tailSeconds = zp::doubleOption (args, "--tail", o.tailSeconds);
        o.bitsPerSample = zp::intOption (args, "--bits", o.bitsPerSample);
        o.showProgress = ! args.containsOption ("--quiet");

        if (args.containsOption ("--config"))
            o.configurationOverride = cwd.getChildFile (args.getValueForOption ("--config"));

        const auto result = zp::OfflineRenderer::render (o);
        std::cout << o.output.getFullPathName() << ": " << result.summary() << std::endl;

        // 32 bits is float and keeps samples above 1.0; the integer depths cannot. A peak of 1.5
        // warns at 24 bits and not at 32. The exit code stays 0 either way.
        if (result.peak > 1.0f && o.bitsPerSample != 32)
            std::cerr << "warning: the output clipped (peak above 0 dBFS); lower the patch's gain or render with --bits=32" << std::endl;

        return 0;
    });
}
