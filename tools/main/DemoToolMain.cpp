// zp-make-demo: writes the demo instrument, its source folder, the demo piece and stress files.

#include "ToolMain.h"

#include "demo/DemoInstrument.h"
#include "demo/DemoPiece.h"

namespace
{
// Writes generated demo material to one output path; the first argument chooses which. main
// registers a handler per command; each gets its path from outputArgument, has the demo library
// create and write the content, and hands the writer's bool to check, which turns false into a
// failure naming the path. Failures throw, so nothing after them in a handler runs.
juce::File outputArgument (const juce::ArgumentList& args, const juce::String& usage)
{
    const auto files = zp::positionalArguments (args, 1);

    // Options are not counted, so "stress out.mid --notes=64" has one positional and passes; none
    // or two end here, before anything is generated.
    if (files.size() != 1)
        juce::ConsoleApplication::fail ("usage: zp-make-demo " + usage);

    return juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
}

// The file serves only the message; the write has already been tried when this runs.
void check (bool ok, const juce::File& file)
{
    if (! ok)
        juce::ConsoleApplication::fail ("zp-make-demo: " + file.getFullPathName() + ": cannot be written");
}
} // namespace

int main (int argc, char* argv[])
{
    return zp::runTool ("zp-make-demo", [&]
    {
        juce::ConsoleApplication app;
        // Not the default command, so a bare zp-make-demo ends in the failure below with a
        // non-zero exit.
        app.addHelpCommand ("--help|-h|help", "zp-make-demo: the Zantor_Perkal demo instrument, made by code\n\n"
                                              "Usage: zp-make-demo <command> <output>", false);

        app.addCommand ({ "instrument", "instrument <Zantor_Perkal.bin>", "Writes the demo container.", {},
                          [] (const juce::ArgumentList& args)
                          {
                              const auto out = outputArgument (args, "instrument <Zantor_Perkal.bin>");
                              check (zp::DemoInstrument::create().writeContainer (out), out);
                          } });

        app.addCommand ({ "folder", "folder <folder>",
                          "Writes the demo as a source folder (setup.xml, pictures, WAV files, pack.xml) for zp-bin pack.", {},
                          [] (const juce::ArgumentList& args)
                          {
                              const auto out = outputArgument (args, "folder <folder>");
                              check (zp::DemoInstrument::create().writeFolder (out), out);
                          } });

        app.addCommand ({ "piece", "piece <piece.mid>", "Writes the demo piece (for the first patch).", {},
                          [] (const juce::ArgumentList& args)
                          {
                              const auto out = outputArgument (args, "piece <piece.mid>");
                              check (zp::DemoPiece::write (zp::DemoPiece::createPiece(), out), out);
                          } });

        app.addCommand ({ "stress", "stress <stress.mid> [--notes=256] [--seconds=12]",
                          "Writes a MIDI file of many held notes, struck again every 1.5 s.", {},
                          [] (const juce::ArgumentList& args)
                          {
                              zp::checkOptions (args, { "--notes", "--seconds" });
                              const auto out = outputArgument (args, "stress <stress.mid> [--notes=256] [--seconds=12]");
                              // Without the options the fallbacks 256 and 12.0 apply, the same
                              // values the usage text shows.
                              const auto notes = zp::intOption (args, "--notes", 256);
                              const auto seconds = zp::doubleOption (args, "--seconds", 12.0);

                              // Keeps out-of-range values from createStress. 16 * 88 is the 1408
                              // in the message: 1408 notes pass, 1409 fail. For seconds the lower
                              // end is excluded and the upper included, so 0 fails and 600 passes.
                              if (notes < 1 || notes > 16 * 88 || seconds <= 0.0 || seconds > 600.0)
                                  juce::ConsoleApplication::fail ("zp-make-demo: --notes must be 1 to 1408, --seconds 0 to 600");

                              check (zp::DemoPiece::write (zp::DemoPiece::createStress (notes, seconds), out), out);
                          } });

        // Reached when the first argument names no command; args[0] is read only if there is one.
        app.addDefaultCommand ({ "", "", "", {}, [] (const juce::ArgumentList& args)
        {
            juce::ConsoleApplication::fail (args.size() == 0 ? juce::String ("zp-make-demo: no command given (try zp-make-demo --help)")
                                                              : "zp-make-demo: unknown command " + args[0].text + " (try zp-make-demo --help)");
        } });

        return app.findAndRunCommand (juce::ArgumentList (argc, argv), true);
    });
}
