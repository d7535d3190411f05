// What verify finds: each kind of fault in a configuration of its own, located parse errors, and
// the exit status that tells a patch that cannot activate from one that merely has warnings.

#include "ToolsTestSupport.h"

#include "lib/ContainerVerifier.h"
#include "lib/XmlErrorLocator.h"

#include "config/XmlSafety.h"

#include "support/TempFolder.h"

using namespace tools_test;

namespace
{
// Writes small configurations into containers, runs ContainerVerifier over them and checks the
// wording of the findings and the exit codes; the later tests give XML text straight to
// XmlErrorLocator. The string helpers nest: patchWith makes a patch, instrument wraps patches
// together with the sound T they refer to, and this function stores the result beside a
// half-second sample named tone. The file name is fixed, so each container needs a TempFolder of
// its own. Expected line and column numbers depend on the exact text the helpers produce, line
// breaks included. The last test also holds the locator against XmlSafety, which must accept
// exactly the texts without a fatal problem.
juce::File containerWith (const TempFolder& temp, const std::string& configuration, bool spareSample = false)
{
    zp::SampleBinWriter w;
    w.addEntry ("setup.xml", configuration);
    w.addSample ("tone", 44100, 16, testsupport::storedSine (440.0, 44100, 22050));

    if (spareSample)
        w.addSample ("spare", 44100, 16, testsupport::storedSine (220.0, 44100, 100));

    const auto file = temp.getChildFile ("v.bin");
    EXPECT_TRUE (w.writeTo (file));
    return file;
}

// The text in inside goes between Setup and Sounds, where the tests put key switches and key
// groups. The default sound refers to the T that instrument defines and covers keys 60 to 72.
std::string patchWith (const std::string& inside, const std::string& sounds = "<Sound name=\"T\" noteRangeFrom=\"60\" noteRangeTo=\"72\" centerNote=\"69\"/>")
{
    return "<Patch name=\"P\"><Setup numVoices=\"4\"/>" + inside + "<Sounds>" + sounds + "</Sounds></Patch>";
}

std::string instrument (const std::string& patches, const std::string& sample = "tone")
{
    return "<Instrument>\n<Sounds><Sound name=\"T\"><SoundElement velocityRangeFrom=\"0\" velocityRangeTo=\"1\" sample=\""
           + sample + "\"/></Sound></Sounds>\n<Patches>" + patches + "</Patches>\n</Instrument>";
}

// Each group covers a single key, group i only key i, so the groups never overlap and their number
// is the one thing a case varies.
std::string keyGroups (int n)
{
    std::string s = "<KeyGroups>";

    for (int i = 0; i < n; ++i)
        s += "<KeyGroup rangeFromKey=\"" + std::to_string (i) + "\" rangeToKey=\"" + std::to_string (i) + "\"/>";

    return s + "</KeyGroups>";
}
} // namespace

TEST (Verify, FindsEachKindOfFault)
{
    struct Case
    {
        const char* what;
        std::string configuration;
        const char* expected;     // a finding that must be there ("" for a clean container)
        int exitCode;             // without --strict
        int strictExitCode;
        bool spareSample = false;
    };

    // Three cases share this text: as it stands, with a spare sample in the container, and behind
    // a byte order mark. What they report can therefore only come from what was added.
    const std::string clean = instrument (patchWith ("")) ;

    const Case cases[] = {
        { "clean", clean, "", 0, 0 },
        { "parse error", "<Instrument>\n  <Sounds>\n    <Sound name=\"T\" xFade=1/>\n</Instrument>", "setup.xml:3:27: the value of attribute 'xFade' must be in quotes", 1, 1 },
        { "unclosed element", "<Instrument>\n<Patches>\n", "setup.xml:2:1: element <Patches> is never closed", 1, 1 },
        { "wrong root", "<Orchestra/>", "root element must be <Instrument>", 1, 1 },
        { "missing sample", instrument (patchWith (""), "nowhere"), "names samples the container lacks: \"nowhere\"", 1, 1 },
        { "unused sample", clean, "samples no sound of any patch uses: \"spare\"", 0, 2, true },
        { "sound on no key", instrument (patchWith ("", "<Sound name=\"T\" noteRangeFrom=\"80\" noteRangeTo=\"70\" centerNote=\"69\"/>")),
          "plays on no key (note range 80 to 70)", 0, 2 },
        { "sound only on key switches", instrument (patchWith ("<Keyswitches rangeFromKey=\"60\" rangeToKey=\"80\"/>")),
          "all lie in the key-switch range", 0, 2 },
        { "layer outside 0-3", instrument (patchWith ("", "<Sound name=\"T\" noteRangeFrom=\"60\" noteRangeTo=\"72\" centerNote=\"69\" layer=\"5\"/>")),
          "uses layer 5 (layers are 0 to 3)", 0, 2 },
        { "thirteen key groups", instrument (patchWith (keyGroups (13))), "has 13 key groups", 0, 2 },
        { "unknown sound", instrument (patchWith ("", "<Sound name=\"Nope\"/><Sound name=\"T\" noteRangeFrom=\"60\" noteRangeTo=\"72\" centerNote=\"69\"/>")),
          "refers to sounds no Sounds element defines before it (skipped): \"Nope\"", 0, 2 },
        { "byte order mark", "\xef\xbb\xbf" + clean, "", 0, 0 },
        { "no voices", instrument ("<Patch name=\"P\"><Sounds><Sound name=\"T\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"60\"/></Sounds></Patch>"),
          "has no voices", 0, 2 },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        const auto report = ContainerVerifier::verify (containerWith (temp, c.configuration, c.spareSample), {});
        const auto text = report.toText();

        // An empty expectation means no warning and no error at all, not merely that some text is
        // absent.
        if (*c.expected != 0)
            EXPECT_TRUE (text.contains (c.expected)) << c.what << ":\n" << text;
        else
            EXPECT_EQ (report.count (VerifyReport::Level::warning) + report.count (VerifyReport::Level::error), 0) << c.what << ":\n" << text;

        // Strictness is applied when the exit code is asked for, so one report answers for both
        // modes.
        EXPECT_EQ (report.exitCode (false), c.exitCode) << c.what << ":\n" << text;
        EXPECT_EQ (report.exitCode (true), c.strictExitCode) << c.what << ":\n" << text;
    }
}

TEST (Verify, ReportsLoopsThePluginDropsOrShortens)
{
    struct Case
    {
        const char* what;
        // The values of a record are, in order, the sample's index, the start, the end, the mode,
        // the cross-fade length in frames and, optionally, the curve. The end may equal the
        // sample's length: 22050 is accepted and 22051 is not. The cross-fade may use up the audio
        // before the loop but no more, so 1000 frames before a start at 1000 pass and 101 before a
        // start at 100 do not.
        std::vector<zp::LoopRecord> records;
        const char* expected;   // "" for a clean report
    };

    // The tone sample has 22050 frames.
    const Case cases[] = {
        { "good loops", { { 0, 1000, 22050, 1, 1000 } }, "" },
        { "outside the sample", { { 0, 1000, 22051, 1, 0 } }, "sample \"tone\": loop 1000..22051 lies outside the sample's 22050 frames; the loop is dropped" },
        { "negative start", { { 0, -5, 100, 1, 0 } }, "loop -5..100 lies outside" },
        { "end before start", { { 0, 500, 400, 2, 0 } }, "loop end 400 is not after its start 500; the loop is dropped" },
        { "unknown mode", { { 0, 100, 400, 7, 0 } }, "unknown loop mode 7" },
        { "cross-fade longer than the audio before the loop", { { 0, 100, 400, 1, 101 } },
          "loop cross-fade of 101 frames is longer than the 100 frames before the loop" },
        { "no such sample", { { 3, 100, 400, 1, 0 } }, "a loop names sample 3, but there are 1 samples" },
        { "a second loop", { { 0, 100, 400, 1, 0 }, { 0, 200, 300, 1, 0 } }, "has a second loop 200..300, which is ignored" },
        { "known curves", { { 0, 1000, 22050, 1, 1000, 1 } }, "" },
        { "unknown curve", { { 0, 1000, 22050, 1, 1000, 7 } }, "unknown loop cross-fade curve 7, which fades automatically" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        // The container is built here because the loop records must be added before it is written,
        // which containerWith leaves no room for.
        zp::SampleBinWriter w;
        w.addEntry ("setup.xml", instrument (patchWith ("")));
        w.addSample ("tone", 44100, 16, testsupport::storedSine (440.0, 44100, 22050));

        for (const auto& r : c.records)
            w.addLoopRecord (r);

        const auto file = temp.getChildFile ("v.bin");
        ASSERT_TRUE (w.writeTo (file));
        const auto report = ContainerVerifier::verify (file, {});
        const auto text = report.toText();

        if (*c.expected != 0)
        {
            EXPECT_TRUE (text.contains (c.expected)) << text;
            // Loop faults are warnings: the strict code is 2 here, and the plain code below stays
            // 0 for every case, since the patch still activates.
            EXPECT_EQ (report.exitCode (true), 2) << text;
        }
        else
        {
            EXPECT_EQ (report.count (VerifyReport::Level::warning) + report.count (VerifyReport::Level::error), 0) << text;
        }

        EXPECT_EQ (report.exitCode (false), 0) << text;
    }

    // A cut entry is named as such rather than passed over in silence.
    TempFolder temp;
    zp::SampleBinWriter w;
    w.addEntry ("setup.xml", instrument (patchWith ("")));
    auto cut = zp::LoopEntry::encode ({ { 0, 100, 400, 1, 0 } });
    // Shrinking keeps the leading bytes, so the entry still announces one record but its last byte
    // is gone. It is added as a plain entry because addLoopRecord takes only whole records.
    cut.setSize (cut.getSize() - 1);
    w.addEntry ("loops", cut);
    w.addSample ("tone", 44100, 16, testsupport::storedSine (440.0, 44100, 22050));
    const auto file = temp.getChildFile ("cut.bin");
    ASSERT_TRUE (w.writeTo (file));
    const auto text = ContainerVerifier::verify (file, {}).toText();
    EXPECT_TRUE (text.contains ("the loops entry is cut or its count is wrong")) << text;
}

// A fault the plug-in's gate refuses is reported where it is, not as a wrong root element.
TEST (Verify, NamesTheFaultThePluginStopsAt)
{
    TempFolder temp;
    const auto configuration = juce::String (instrument (patchWith (""))).replace ("<Patches>", "<Patches>&nbsp;").toStdString();
    const auto text = ContainerVerifier::verify (containerWith (temp, configuration), {}).toText();

    EXPECT_TRUE (text.contains ("setup.xml:3:10: unknown entity &nbsp;")) << text;
    EXPECT_FALSE (text.contains ("root element")) << text;
}

TEST (Verify, ActivationFailureIsAnErrorOfThatPatchOnly)
{
    TempFolder temp;
    // The broken patch uses a second sound, U, whose sample gone is not in the container. The
    // replacement adds U's definition at the end of the outer Sounds element; the line break in
    // the search text keeps it from matching the Sounds inside a patch, which is followed directly
    // by </Patch>.
    auto configuration = juce::String (instrument (patchWith ("") + "<Patch name=\"Broken\"><Setup/><Sounds><Sound name=\"U\"/></Sounds></Patch>"))
                             .replace ("</Sounds>\n<Patches>", "<Sound name=\"U\"><SoundElement sample=\"gone\"/></Sound></Sounds>\n<Patches>")
                             .toStdString();
    const auto report = ContainerVerifier::verify (containerWith (temp, configuration), {});
    const auto text = report.toText();

    // Both patches must be listed, the failing one included, before the lines below may index
    // them.
    ASSERT_EQ (report.patches.size(), 2u) << text;
    EXPECT_TRUE (report.patches[0].activated) << text;
    EXPECT_FALSE (report.patches[1].activated) << text;
    EXPECT_TRUE (text.contains ("SampleBin is corrupted")) << text;
    EXPECT_TRUE (text.contains ("1 of 2 activate")) << text;
    // One patch that cannot activate is enough for exit code 1, even though the other one works.
    EXPECT_EQ (report.exitCode (false), 1);
}

TEST (XmlErrorLocator, PointsAtTheFault)
{
    struct Case { const char* text; int line, column; const char* message; bool fatal; };
    // Lines and columns start at 1 and count characters, not bytes: the ampersand after the
    // accented letter is expected at column 9, although it is the tenth byte of the text. The row
    // with zeros is the well-formed text, for which no position is checked.
    const Case cases[] = {
        { "", 1, 1, "empty", true },
        { "<a>\n  <b x=\"1\" y='2'/>\n</a>", 0, 0, "", false },
        { "<a>\n  <b x=1/>\n</a>", 2, 8, "must be in quotes", true },
        { "<a>\n  <b x\n", 2, 6, "expected '='", true },
        { "<a>\n  <b x=\"1></b>\n</a>", 2, 8, "unmatched quotes", true },
        { "<a><b></a>", 1, 7, "</a> does not match <b> opened at line 1, column 4", false },
        { "<a>\n<!-- never ends\n", 2, 1, "unterminated comment", true },
        { "<a>caf\xc3\xa9 & co</a>", 1, 9, "'&' without an entity", true },
        { "<a>&#xZZ;</a>", 1, 4, "illegal escape sequence", true },
        { "<a>&nbsp;</a>", 1, 4, "unknown entity", true },
        { "hello", 1, 1, "text before the root element", true },
        { "<a/><b/>", 1, 5, "a second root element", false },
        { "<a x=\"1\" x=\"2\"/>", 1, 10, "given twice", false },
        { "<a><", 1, 4, "tag name missing", true },
    };

    for (const auto& c : cases)
    {
        const auto problems = XmlErrorLocator::check (c.text);

        if (*c.message == 0)
        {
            EXPECT_TRUE (problems.empty()) << c.text;
            continue;
        }

        // The first problem of the expected kind (a warning may come before the fatal fault).
        const auto it = std::find_if (problems.begin(), problems.end(), [&] (auto& p) { return p.fatal == c.fatal; });
        // Stops the test when no problem of that severity was found, because the iterator is
        // dereferenced next.
        ASSERT_NE (it, problems.end()) << c.text;
        const auto& p = *it;
        EXPECT_EQ (p.line, c.line) << c.text << ": " << p.message;
        EXPECT_EQ (p.column, c.column) << c.text << ": " << p.message;
        EXPECT_TRUE (p.message.contains (c.message)) << c.text << ": " << p.message;
        EXPECT_EQ (p.fatal, c.fatal) << c.text;
    }

    // Nesting beyond what is safe to parse recursively is refused before JUCE sees it.
    std::string deep;
    // None of these elements is closed, yet the depth has to be the first problem reported, ahead
    // of any complaint about missing closing tags.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    const auto problems = XmlErrorLocator::check (deep);
    ASSERT_FALSE (problems.empty());
    EXPECT_TRUE (problems.front().message.contains ("nested deeper than"));
}

// Where the locator and the plug-in's gate used to judge a text differently, and how each case is
// decided now: the locator calls fatal exactly what the gate refuses, and what the gate accepts
// JUCE's reader reads.
TEST (XmlErrorLocator, CallsFatalExactlyWhatThePluginRefuses)
{
    // The opened elements use up the permitted depth exactly, and the self-closing one inside them
    // goes one level beyond it. This shows that such an element counts as a level although it
    // never stays open.
    std::string deep;
    for (int i = 0; i < zp::XmlSafety::defaultMaxDepth; ++i) deep += "<a>";
    deep += "<b/>";
    for (int i = 0; i < zp::XmlSafety::defaultMaxDepth; ++i) deep += "</a>";

    std::string manyWarnings = "<a";
    // Repeating the attribute 20 times gives 19 duplicates, which are not fatal. The unknown
    // entity behind them must still be reported as fatal, however many warnings come first.
    for (int i = 0; i < 20; ++i) manyWarnings += " x=\"1\"";
    manyWarnings += ">&nbsp;</a>";

    struct Case { const char* what; std::string text; const char* message; bool fatal; };
    // The zero-byte case passes the length 8 explicitly, 4 + 1 + 3 bytes; built from the literal
    // alone, the string would end at the zero and the rest would never be tested.
    const Case cases[] = {
        // The locator warned or found nothing; the gate refuses, as JUCE's reader cannot take these safely.
        { "unknown entity", "<a>&nbsp;</a>", "unknown entity &nbsp;", true },
        { "'<' in a value", "<a x=\"1 < 2\"/>", "'<' inside the value of attribute 'x'", true },
        { "gap after '<'", "< a/>", "tag name missing", true },
        { "instruction in an element", "<a><?pi?>text</a>", "processing instruction inside an element", true },
        { "document type definition", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "declarations", true },
        { "numeric reference too long", "<a>&#1234567890123;</a>", "illegal escape sequence &#1234567890123;", true },
        { "self-closing element too deep", deep, "nested deeper than", true },
        { "overlong UTF-8", "<a>\xc0\xbc</a>", "malformed UTF-8", true },
        { "closing tag after the root", "<a/></b>", "closing tag </b> closes nothing", true },
        { "fatal fault after many warnings", manyWarnings, "unknown entity &nbsp;", true },
        // The gate accepted these, JUCE's reader refuses them: both policies call them fatal.
        { "CDATA before the root", "<![CDATA[x]]><a/>", "CDATA section before the root element", true },
        { "text before the root", "hello<a/>", "text before the root element", true },
        { "root never closed", "<a><b></b>", "element <a> is never closed", true },
        // The locator called these fatal; JUCE's reader and the gate take them.
        { "closing tag with more than its name", "<a></a x=\"1\">", "holds more than its name", false },
        { "second root never closed", "<a/><b>", "after the root element is never closed", false },
        { "named entity in capitals", "<a>&LT;</a>", "&LT; is read, but XML knows it only as &lt;", false },
        // The plug-in refused a configuration that starts with a byte order mark, which the locator
        // skipped: the gate skips it now, as the loose override file already did.
        { "byte order mark", "\xef\xbb\xbf<a/>", "", false },
        // The reader stops at a zero byte; so do both.
        { "zero byte", std::string ("<a/>\0<b>", 8), "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The same text goes to the locator, to the gate and, at the end of the loop, to the
        // parser, so any two of them that disagree show up under the name of the case.
        const auto problems = XmlErrorLocator::check (c.text);
        const auto fatal = std::find_if (problems.begin(), problems.end(), [] (auto& p) { return p.fatal; });
        const auto accepted = zp::XmlSafety::isAcceptableUtf8 (c.text.data(), c.text.size());

        EXPECT_EQ (fatal != problems.end(), c.fatal);
        // This ties the two policies together: a rule changed in XmlErrorLocator or in XmlSafety
        // alone fails here until the other follows.
        EXPECT_EQ (accepted, ! c.fatal);

        const auto first = problems.empty() ? juce::String() : problems.front().message;

        if (*c.message == 0)
        {
            EXPECT_TRUE (problems.empty()) << first;
        }
        else
        {
            // Searches all the problems, since warnings may precede the expected one, as the 19
            // duplicates do; the first message is only printed to help with a failure.
            EXPECT_TRUE (std::any_of (problems.begin(), problems.end(), [&] (auto& p) { return p.message.contains (c.message); })) << first;
        }

        // What the gate accepts, JUCE's reader reads.
        EXPECT_EQ (zp::XmlSafety::parse (c.text) != nullptr, accepted);
    }
}
