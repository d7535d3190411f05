// zp-bin: packs, lists, verifies and extracts instrument containers.

#include "ToolMain.h"

#include "lib/ContainerExtractor.h"
#include "lib/ContainerListing.h"
#include "lib/ContainerPacker.h"
#include "lib/ContainerScanner.h"
#include "lib/ContainerVerifier.h"
#include "lib/import/InstrumentImporter.h"

namespace
{
// Turns a zp-bin command line into a library call, and the outcome into console text and an exit
// code. main registers one handler per command; each handler rejects unknown options, gets its
// paths through need and resolve, calls the library and prints what came back. Results go to
// standard output, warnings and failures to standard error. Failing means throwing, through
// juce::ConsoleApplication::fail, so anything worth showing has to be printed before it.
juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path.unquoted());
}

// Returns exactly count paths or does not return: fail throws, so callers index the result without
// checking its size.
juce::StringArray need (const juce::ArgumentList& args, int count, const juce::String& usage)
{
    // Skips the command name at index 0; options are left out wherever they stand. An option's
    // value has to be joined with "=": "pack in out.bin --bits 16" leaves 16 as a third
    // positional, so the count of 2 fails.
    const auto positional = zp::positionalArguments (args, 1);

    if (positional.size() != count)
        juce::ConsoleApplication::fail ("usage: zp-bin " + usage);

    return positional;
}

void pack (const juce::ArgumentList& args)
{
    // Runs before need, so a mistyped option is reported by name rather than as a usage error. A
    // path that starts with a dash counts as an option here too.
    zp::checkOptions (args, { "--channel", "--bits", "--quiet" });
    const auto files = need (args, 2, "pack <folder|manifest.xml> <output.bin> [--channel=left|right|mix] [--bits=8|16|24|32] [--quiet]");
    const auto source = resolve (files[0]);
    const auto output = resolve (files[1]);
    const auto channels = zp::parseChannelChoice (args.getValueForOption ("--channel"));
    const auto bits = zp::intOption (args, "--bits", 0);
    const auto quiet = args.containsOption ("--quiet");

    // Whatever is not an existing directory is treated as a manifest, a path that does not exist
    // included.
    const auto plan = source.isDirectory() ? zp::PackPlan::fromFolder (source, channels, bits)
                                           : zp::PackPlan::fromManifest (source, channels, bits);
    juce::StringArray warnings;
    const auto result = zp::ContainerPacker::pack (plan, output, ! quiet, warnings);

    for (const auto& w : warnings)
        std::cerr << "warning: " << w << std::endl;

    std::cout << "packed " << result.numSamples << " samples and " << result.numPictures << " pictures into "
              << output.getFullPathName() << " (" << result.containerBytes << " bytes) in "
              << juce::String (result.seconds, 2) << " s: " << juce::String (result.megabytesOfAudioPerSecond(), 1)
              << " MB of audio per second" << std::endl;
}

// Prints first and judges afterwards: a damaged container still gets its listing, and then a
// non-zero exit.
void list (const juce::ArgumentList& args)
{
    zp::checkOptions (args, {});
    const auto files = need (args, 1, "list <container.bin>");
    const auto scan = zp::ContainerScan::of (resolve (files[0]));
    std::cout << zp::ContainerListing::describe (scan);

    // Tested before the problems, so a file without a sample directory gets this message instead
    // of the one about damage.
    if (! scan.hasSampleDirectory)
        juce::ConsoleApplication::fail ("zp-bin: " + files[0] + " is not a readable container");

    if (! scan.problems.isEmpty())
        juce::ConsoleApplication::fail ("zp-bin: " + files[0] + " is damaged (see Problems above)");
}

void verify (const juce::ArgumentList& args)
{
    zp::checkOptions (args, { "--no-activate", "--no-play", "--strict", "--config" });
    const auto files = need (args, 1, "verify <container.bin> [--config=override.xml] [--no-activate] [--no-play] [--strict]");

    zp::ContainerVerifier::Options options;
    options.activate = ! args.containsOption ("--no-activate");
    options.play = ! args.containsOption ("--no-play");

    // The test matters: resolving the empty value of an absent option would give the working
    // directory, not an unset File.
    if (args.containsOption ("--config"))
        options.configurationOverride = resolve (args.getValueForOption ("--config"));

    const auto report = zp::ContainerVerifier::verify (resolve (files[0]), options);
    std::cout << report.toText();

    // The same report can pass without --strict and fail with it. 1 is worded as errors, any other
    // non-zero code as warnings; the code itself becomes the exit status, so scripts can tell the
    // two apart.
    if (const auto code = report.exitCode (args.containsOption ("--strict")); code != 0)
        juce::ConsoleApplication::fail ("zp-bin: " + files[0] + (code == 1 ? " has errors" : " has warnings"), code);
}

void extract (const juce::ArgumentList& args)
{
    zp::checkOptions (args, { "--force", "--quiet" });
    const auto files = need (args, 2, "extract <container.bin> <folder> [--force] [--quiet]");
    const auto folder = resolve (files[1]);
    const auto result = zp::ContainerExtractor::extract (resolve (files[0]), folder, args.containsOption ("--force"),
                                                     ! args.containsOption ("--quiet"));

    std::cout << "extracted " << result.numSamples << " samples and " << result.numPictures << " pictures to "
              << folder.getFullPathName() << " (pack it again with: zp-bin pack " << files[1] << " <output.bin>)" << std::endl;

    for (const auto& s : result.skipped)
        std::cerr << "skipped: " << s << std::endl;

    // Comes last because fail throws: the totals and the skipped names are already out, and the
    // exit code is 1 even if other samples were extracted.
    if (! result.skipped.isEmpty())
        juce::ConsoleApplication::fail ("zp-bin: " + juce::String (result.skipped.size()) + " samples could not be extracted");
}
void importInstrument (const juce::ArgumentList& args)
{
    zp::checkOptions (args, { "--preset", "--folder", "--force", "--report", "--quiet" });
    const auto files = need (args, 2, "import <file.sf2|file.sfz> <output.bin> [--preset=NAME|BANK:PROGRAM ...] [--folder=DIR [--force]] [--report=FILE] [--quiet]");

    // The presets stay empty without --preset. The loop below walks all arguments because
    // getValueForOption returns the first match only: --preset=Piano --preset=0:5 gives two
    // entries, "Piano" and "0:5".
    zp::InstrumentImporter::Options options;
    options.showProgress = ! args.containsOption ("--quiet");
    options.overwrite = args.containsOption ("--force");

    // --preset may be given several times.
    for (int i = 0; i < args.size(); ++i)
        if (args[i].isLongOption ("preset"))
            options.presets.add (args[i].getLongOptionValue().unquoted());

    // Without the option the folder stays equal to juce::File(), which the last message relies on
    // to know whether a folder was asked for.
    if (args.containsOption ("--folder"))
        options.folder = resolve (args.getValueForOption ("--folder"));

    if (args.containsOption ("--report"))
        options.report = resolve (args.getValueForOption ("--report"));

    const auto output = resolve (files[1]);
    const auto result = zp::InstrumentImporter::run (resolve (files[0]), output, options);

    for (const auto& w : result.warnings)
        std::cerr << "warning: " << w << std::endl;

    // Of the text printed here, --quiet drops only the summary; the warnings above and the totals
    // below appear anyway.
    if (! args.containsOption ("--quiet"))
        for (const auto& line : result.summary)
            std::cout << line << std::endl;

    std::cout << "imported " << result.numPatches << " patches with " << result.numSamples << " samples into "
              << output.getFullPathName() << " (" << result.containerBytes << " bytes) in "
              << juce::String (result.seconds, 2) << " s"
              << (options.folder != juce::File() ? "; the folder " + options.folder.getFullPathName() + " packs into the same container" : juce::String())
              << std::endl;
}
} // namespace

int main (int argc, char* argv[])
{
    // Failures are caught in two layers: findAndRunCommand turns a fail inside a handler into its
    // message and code, while a ToolError or other exception passes through it to runTool.
    return zp::runTool ("zp-bin", [&]
    {
        juce::ConsoleApplication app;
        // The false keeps this from being the default command. That place goes to the handler
        // added last, so a bare zp-bin fails instead of printing help and exiting with 0.
        app.addHelpCommand ("--help|-h|help",
                            "zp-bin: instrument containers (Zantor_Perkal.bin) for the Zantor_Perkal sample player\n\n"
                            "Usage: zp-bin <command> ...",
                            false);
        // The wrapper looks for --help before the handler runs, so "pack --help" prints the
        // details and never meets checkOptions, which would reject it. It keeps a reference to
        // app, which has to outlive the run.
        zp::addCommandWithHelp (app, { "pack", "pack <folder|manifest.xml> <output.bin> [--channel=left|right|mix] [--bits=N] [--quiet]",
                                   "Packs setup.xml, pictures and audio files (WAV, AIFF, FLAC, Ogg) into a container.",
                                   "A folder packs its setup.xml, background.png, other *.png pictures and every audio file\n"
                                   "(subfolders too), samples named after their files; a folder with a pack.xml manifest, or\n"
                                   "a manifest given directly, packs what the manifest lists. --channel takes one channel of\n"
                                   "(or mixes) files that are not mono; --bits stores at another depth than the source's.\n"
                                   "A file's loop is kept: a WAV smpl loop as continuous, an AIFF sustain loop as sustain;\n"
                                   "loop=\"none|continuous|sustain\", crossfade=\"FRAMES\" and crossfadeCurve=\"auto|power|gain\"\n"
                                   "on a manifest's Sample or Samples change that.",
                                   pack });
        zp::addCommandWithHelp (app, { "list", "list <container.bin>",
                                   "Lists entries, pictures, the configuration's size and every sample with its loop.", {}, list });
        zp::addCommandWithHelp (app, { "verify", "verify <container.bin> [--config=override.xml] [--no-activate] [--no-play] [--strict]",
                                   "Checks the configuration and every patch; exits non-zero when a patch cannot activate.",
                                   "Reports parse errors with line and column, and per patch missing samples, sounds on no key,\n"
                                   "layers outside 0 to 3, key groups beyond the twelfth, and loops outside their sample, ending\n"
                                   "before they start or with a cross-fade longer than the audio before them; then activates\n"
                                   "every patch in the processor and plays a note per sound. --strict also fails on warnings\n"
                                   "(exit code 2).",
                                   verify });
        zp::addCommandWithHelp (app, { "extract", "extract <container.bin> <folder> [--force] [--quiet]",
                                   "Writes the samples as WAV files (each loop in its smpl chunk), setup.xml, the pictures and\n"
                                   "a pack.xml manifest (with each loop's mode and cross-fade where a WAV file cannot say them).", {}, extract });

        zp::addCommandWithHelp (app, { "import", "import <file.sf2|file.sfz> <output.bin> [--preset=NAME|BANK:PROGRAM ...] [--folder=DIR [--force]] [--report=FILE] [--quiet]",
                                   "Imports a SoundFont 2 or SFZ instrument: each preset becomes a patch.",
                                   "All presets by default, or those named (by name or bank:program; the option repeats).\n"
                                   "--folder also writes the instrument as a folder (setup.xml, pictures, WAV files and a\n"
                                   "pack.xml) that zp-bin pack turns into the same container, for refining by hand; a folder\n"
                                   "that is not empty is only written into with --force.\n"
                                   "What does not map is printed as warnings and, with --report, written to a file.",
                                   importInstrument });

        // Runs when the first argument matches no command. args[0] is read only when there is an
        // argument, and the explicit juce::String gives both branches one type.
        app.addDefaultCommand ({ "", "", "", {}, [] (const juce::ArgumentList& args)
        {
            juce::ConsoleApplication::fail (args.size() == 0 ? juce::String ("zp-bin: no command given (try zp-bin --help)")
                                                              : "zp-bin: unknown command " + args[0].text + " (try zp-bin --help)");
        } });

        // The true lets a command match only as the first argument. Without it, "pack --help"
        // would hit the help command, which is registered first, and never reach pack.
        return app.findAndRunCommand (juce::ArgumentList (argc, argv), true);
    });
}
