// The programs themselves: exit status and one clear message on standard error.

#include "ToolsTestSupport.h"

#include "support/TempFolder.h"

using tools_test::run;

// Each table row starts a program with its arguments and checks the exit code and a piece of the
// output, so a new case needs just a new row.
TEST (CommandLine, ExitStatusAndMessages)
{
    TempFolder temp;
    const auto garbage = temp.getChildFile ("garbage.bin");
    garbage.replaceWithText ("\x05\x00\x00\x00hello");
    // At this point garbage.bin is the folder's one file, which is what makes the pack case fail
    // for want of a setup.xml.
    const auto folder = temp.getFolder().getFullPathName();

    struct Case
    {
        juce::StringArray command;
        int exitCode;
        // A substring the output must contain, so paths and other text around the message may
        // vary.
        const char* expected;
    };

    // A help option wins over the rest: import with -h ends with 0 though no step here creates
    // font.sf2, and verify --strict --help needs no container. The expected text with a closing
    // line break also fixes the line's end, so a cross-fade of 0.5 would not match.
    const Case cases[] = {
        { { ZP_BIN_TOOL, "list", ZP_DEMO_CONTAINER }, 0, "Tanpura" },
        { { ZP_BIN_TOOL, "verify", ZP_DEMO_CONTAINER, "--no-play" }, 0, "6 of 6 activate; 0 errors, 0 warnings" },
        { { ZP_BIN_TOOL, "list", ZP_DEMO_CONTAINER }, 0, " sustain, cross-fade 0\n" },
        { { ZP_BIN_TOOL, "list", garbage.getFullPathName() }, 1, "is not a readable container" },
        { { ZP_BIN_TOOL, "verify", garbage.getFullPathName() }, 1, "has errors" },
        { { ZP_BIN_TOOL, "extract", garbage.getFullPathName(), folder + "/x" }, 1, "zp-bin: " },
        { { ZP_BIN_TOOL, "pack", folder, folder + "/out.bin" }, 1, "has no setup.xml" },
        { { ZP_BIN_TOOL, "pack", folder }, 1, "usage: zp-bin pack" },
        { { ZP_BIN_TOOL, "list", ZP_DEMO_CONTAINER, "--frobnicate" }, 1, "unknown option --frobnicate" },
        { { ZP_BIN_TOOL, "dance" }, 1, "unknown command dance" },
        { { ZP_BIN_TOOL, "import", "--help" }, 0, "zp-bin import <file.sf2|file.sfz> <output.bin>" },
        { { ZP_BIN_TOOL, "import", "font.sf2", "out.bin", "-h" }, 0, "Imports a SoundFont 2 or SFZ instrument" },
        { { ZP_BIN_TOOL, "extract", "--help" }, 0, "a pack.xml manifest" },
        { { ZP_BIN_TOOL, "verify", "--strict", "--help" }, 0, "exits non-zero when a patch cannot activate" },
        { { ZP_RENDER_TOOL, ZP_DEMO_CONTAINER, folder + "/none.mid", folder + "/out.wav" }, 1, "none.mid: no such file" },
        { { ZP_RENDER_TOOL, ZP_DEMO_CONTAINER, ZP_DEMO_PIECE, folder + "/out.wav", "--bits=12" }, 1, "output depth 12" },
        { { ZP_RENDER_TOOL, ZP_DEMO_CONTAINER, ZP_DEMO_PIECE, folder + "/out.wav", "--tail=abc" }, 1, "--tail needs a number" },
    };

    for (const auto& c : cases)
    {
        const auto r = run (c.command);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.command.joinIntoString (" ") << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.expected)) << c.command.joinIntoString (" ") << "\n" << r.output;
    }
}
