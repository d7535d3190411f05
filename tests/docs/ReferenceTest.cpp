// The format reference and the guides are kept true by these tests: every element and attribute
// the configuration and layout parsers read, every layout name the editor knows and every value a
// saved project stores must be named in the reference, and every example on the pages must be
// read whole by the real parsers.

#include "MarkdownPage.h"
#include "ParserVocabulary.h"

#include "config/InstrumentConfig.h"
#include "editor/PluginEditor.h"
#include "config/UiConfigParser.h"
#include "support/ProcessorFixture.h"

#if ZP_DOC_FIGURES
 #include "DocFigures.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace
{
const std::string docsFolder = ZP_DOCS_DIR;

// Read once and kept for the whole run, so the section pointers expectReferenceCovers takes from
// it stay valid.
const MarkdownPage& reference()
{
    static const auto page = MarkdownPage::read (docsFolder + "/format-reference.md");
    return page;
}

std::vector<MarkdownPage> allPages()
{
    std::vector<MarkdownPage> pages;

    // The search does not enter subfolders, and the pages are read afresh on each call. The README
    // beside the folder is not among them; the link test adds it itself.
    for (const auto& f : juce::File (docsFolder).findChildFiles (juce::File::findFiles, false, "*.md"))
        pages.push_back (MarkdownPage::read (f.getFullPathName().toStdString()));

    return pages;
}

// The result is dropped because this serves the Recorder: what counts is which names the parser
// asks for, and a probe document need not be acceptable. Tests that need a verdict call parse
// themselves.
void parseInstrument (const std::string& text)
{
    InstrumentConfig config;
    config.parse (text);
}

void parseLayout (const std::string& text)
{
    UiConfig config;
    // Every picture lookup answers null, so a layout is parsed with no image at hand.
    zp::parseUiConfig (text, zp::PictureLookup ([] (const std::string&) -> const juce::Image* { return nullptr; }), config);
}

const ParserVocabulary& instrumentVocabulary()
{
    // Learning takes several parses, so the result is kept. It installs Recorders of its own and
    // must not first happen while another one is listening.
    static const auto v = ParserVocabulary::learn (parseInstrument);
    return v;
}

const ParserVocabulary& layoutVocabulary()
{
    static const auto v = ParserVocabulary::learn (parseLayout);
    return v;
}

/** Every element path must have a section that names the path, and that section must name every
    attribute the parser reads there; each attribute row of the section must be one it reads. */
void expectReferenceCovers (const ParserVocabulary& vocabulary)
{
    const auto& page = reference();

    for (const auto& path : vocabulary.paths())
    {
        const auto sections = page.sectionsMentioning (path);

        // No section means the element is undocumented; several leave it open which table to
        // check. So a full path may stand in backticks in one section only: a second one that
        // mentions it in passing fails here.
        if (sections.size() != 1)
        {
            ADD_FAILURE() << page.fileName << ": " << sections.size() << " sections name the element path `" << path
                          << "`; write one section for it";
            continue;
        }

        const auto& section = *sections.front();
        const auto it = vocabulary.attributes.find (path);
        // An element that was never asked for an attribute has no entry in the map. It counts as
        // reading none, and then a table row in its section fails the second loop.
        const auto attributes = it != vocabulary.attributes.end() ? it->second : std::set<std::string>();

        for (const auto& attribute : attributes)
            EXPECT_NE (std::find (section.tableKeys.begin(), section.tableKeys.end(), attribute), section.tableKeys.end())
                << "section \"" << section.heading << "\" has no table row for the attribute `" << attribute << "` of `"
                << path << "`";

        // Together the two loops demand equality. If the parser reads a and b while the table
        // lists a and c, the first loop reports b and this one c.
        for (const auto& key : section.tableKeys)
            EXPECT_TRUE (attributes.count (key) > 0)
                << "section \"" << section.heading << "\" lists `" << key << "`, which the parser does not read on `"
                << path << "`";
    }
}

/** The example as a document: a fragment whose top element sits at one place only is put there. */
std::unique_ptr<juce::XmlElement> asDocument (const std::string& text, const ParserVocabulary& vocabulary, std::string& problem)
{
    auto fragment = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

    if (fragment == nullptr)
    {
        problem = "is not well-formed XML";
        return nullptr;
    }

    const auto top = fragment->getTagName().toStdString();
    const auto places = vocabulary.pathsEndingWith (top);

    if (places.size() != 1)
    {
        problem = "has the top element <" + top + ">, which belongs in " + std::to_string (places.size())
                + " places: write the whole document";
        return nullptr;
    }

    // Wrap the fragment in its ancestors, innermost first.
    auto path = places.front();
    std::unique_ptr<juce::XmlElement> document = std::move (fragment);

    // Each turn cuts the last name off the path and wraps the document in the element now at its
    // end: for Instrument/Sounds/Sound, the Sound goes into Sounds and that into Instrument. A
    // fragment that starts with the document element has no slash in its path and is returned as
    // it is.
    for (auto slash = path.rfind ('/'); slash != std::string::npos; slash = path.rfind ('/'))
    {
        path = path.substr (0, slash);
        // When no slash is left, rfind gives npos and npos + 1 is 0, so the whole remaining path
        // is the name.
        auto parent = std::make_unique<juce::XmlElement> (juce::String (path.substr (path.rfind ('/') + 1)));
        parent->addChildElement (document.release());
        document = std::move (parent);
    }

    return document;
}

/** Runs every example of the given kind on every page through the parser; returns how many. */
int expectExamplesRead (const std::string& kind, const ParserVocabulary& vocabulary, const ParseText& parse,
                        const std::function<bool (const std::string&)>& accepted)
{
    int count = 0;

    for (const auto& page : allPages())
    {
        for (const auto* block : page.blocksOf ("xml " + kind))
        {
            ++count;
            const auto where = page.fileName + ":" + std::to_string (block->line);
            std::string problem;
            const auto document = asDocument (block->text, vocabulary, problem);

            if (document == nullptr)
            {
                ADD_FAILURE() << where << ": the example " << problem;
                continue;
            }

            const auto text = document->toString().toStdString();
            // Acceptance and use are checked apart, since a parser can accept a text and still
            // ignore a name in it; the second parse below shows that.
            EXPECT_TRUE (accepted (text)) << where << ": the parser refuses the example";

            const auto use = useOfExample (*document, parse);

            for (const auto& e : use.unreadElements)
                ADD_FAILURE() << where << ": the parser does not look for the element <" << e << "> here";

            for (const auto& a : use.unreadAttributes)
                ADD_FAILURE() << where << ": the parser does not read the attribute " << a << " here";
        }
    }

    return count;
}

/** The processor's saved state as an element, from the block it hands the host. */
std::unique_ptr<juce::XmlElement> savedState (SimpleSamplerComponentAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // The XML is taken from byte 8 on and the last byte is left out, so a block of 109 bytes gives
    // 100 bytes of text. Text that does not parse gives null, which both callers assert against
    // before using the state.
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));
}
} // namespace

TEST (Reference, TheParsersVocabulariesAreLearnt)
{
    // A vocabulary learnt through a broken observer would be empty and pass everything below.
    const auto instrument = instrumentVocabulary().paths();
    const auto layout = layoutVocabulary().paths();
    EXPECT_NE (std::find (instrument.begin(), instrument.end(), "Instrument/Patches/Patch/Dfd"), instrument.end());
    EXPECT_NE (std::find (layout.begin(), layout.end(), "Instrument/UI/LookAndFeels/LookAndFeel"), layout.end());
    // The vocabulary is const, so at is used; it throws when the path was not learnt, which gtest
    // reports as a failure of this test.
    EXPECT_EQ (instrumentVocabulary().attributes.at ("Instrument/Sounds/Sound/SoundElement/Sample").count ("name"), 1u);
}

TEST (Reference, DescribesEveryElementAndAttributeOfTheInstrumentConfiguration)
{
    expectReferenceCovers (instrumentVocabulary());
}

TEST (Reference, DescribesEveryElementAndAttributeOfTheEditorLayout)
{
    expectReferenceCovers (layoutVocabulary());
}

TEST (Reference, NamesEveryLayoutElementTheEditorKnowsAndNoOther)
{
    TempFolder folder;
    TestProcessor processor (folder.getFolder());
    UiConfig config;
    std::unique_ptr<SimpleSamplerComponentAudioProcessorEditor> editor;

    const auto asked = layoutNamesAskedWhile ([&]
    {
        // The editor outlives the lambda, so only names asked while it is built are recorded, not
        // those of its destruction. It is let go before the config and the processor it was given.
        editor = std::make_unique<SimpleSamplerComponentAudioProcessorEditor> (*processor, &config);
    });
    editor.reset();

    // With no names recorded the loop below would pass without checking anything.
    ASSERT_GT (asked.size(), 100u);
    std::set<std::string> forms;

    for (const auto& name : asked)
    {
        // The forms are kept for the reverse check, where the reference may write a family such as
        // SlKg{n}Bevel that equals no single name.
        forms.insert (numberedForm (name));
        EXPECT_TRUE (reference().mentions (name) || reference().mentions (numberedForm (name)))
            << "the reference does not name the layout element `" << name << "` (or `" << numberedForm (name) << "`)";
    }

    // The other way round: a control name in the reference that the editor no longer knows.
    const std::regex controlName ("(Lb|Sl|Cb|Bu|Co)[A-Z][A-Za-z0-9{}]*");

    // A capital must follow the two-letter prefix, so ordinary words such as Color or Button are
    // not taken for controls. Braces are let in for the {n} forms.
    for (const auto& section : reference().sections)
        for (const auto& word : section.codeWords)
            if (std::regex_match (word, controlName))
                EXPECT_TRUE (asked.count (word) > 0 || forms.count (word) > 0)
                    << "the reference names `" << word << "`, which the editor does not know";
}

TEST (Reference, NamesEveryValueASavedProjectHolds)
{
    TempFolder folder;
    TestProcessor processor (folder.getFolder());
    const auto state = savedState (*processor);
    ASSERT_NE (state, nullptr);

    EXPECT_TRUE (reference().mentions (state->getTagName().toStdString())) << state->getTagName();
    // Asked for by name and not left to the loop below, so it is checked even if a fresh processor
    // saves no such attribute. The state examples get the same exception.
    EXPECT_TRUE (reference().mentions ("patch"));

    for (int i = 0; i < state->getNumAttributes(); ++i)
    {
        const auto id = state->getAttributeName (i).toStdString();
        EXPECT_TRUE (reference().mentions (id) || reference().mentions (numberedForm (id)))
            << "the reference does not name the saved value `" << id << "`";
    }
}

TEST (Reference, StateExamplesHoldOnlyWhatTheProcessorSaves)
{
    TempFolder folder;
    TestProcessor processor (folder.getFolder());
    const auto state = savedState (*processor);
    ASSERT_NE (state, nullptr);

    int count = 0;

    for (const auto& page : allPages())
    {
        for (const auto* block : page.blocksOf ("xml state"))
        {
            ++count;
            const auto example = juce::parseXML (juce::String::fromUTF8 (block->text.data(), (int) block->text.size()));
            ASSERT_NE (example, nullptr) << page.fileName << ":" << block->line;
            EXPECT_EQ (example->getTagName(), state->getTagName()) << page.fileName << ":" << block->line;

            // The check runs one way: an example may leave out saved values but not add unknown
            // ones. Only names are compared, not what they hold.
            for (int i = 0; i < example->getNumAttributes(); ++i)
            {
                const auto name = example->getAttributeName (i);
                EXPECT_TRUE (name == "patch" || state->hasAttribute (name))
                    << page.fileName << ":" << block->line << ": a saved state has no `" << name << "`";
            }
        }
    }

    // Blocks are found by their info string; if the pages changed it, the loops would find nothing
    // and pass.
    EXPECT_GT (count, 0);
}

TEST (Reference, InstrumentExamplesAreReadWholeByTheParser)
{
    const auto count = expectExamplesRead ("instrument", instrumentVocabulary(), parseInstrument, [] (const std::string& text)
    {
        // Each example gets a fresh config, so nothing left by one can help the next.
        InstrumentConfig config;
        return config.parse (text);
    });

    EXPECT_GE (count, 10) << "each element of the configuration has an example";
}

TEST (Reference, LayoutExamplesAreReadWholeByTheParser)
{
    const auto count = expectExamplesRead ("ui", layoutVocabulary(), parseLayout, [] (const std::string& text)
    {
        UiConfig config;
        return zp::parseUiConfig (text, zp::PictureLookup ([] (const std::string&) -> const juce::Image* { return nullptr; }), config);
    });

    EXPECT_GE (count, 3) << "each element of the layout has an example";
}

#if ZP_DOC_FIGURES
TEST (Reference, CommittedFiguresAreWhatTheCodeDrawsNow)
{
    // Regenerate them with scripts/docs-figures.sh after a change to the velocity rule or the
    // container layout.
    const std::pair<const char*, std::string> figures[] = {
        { "velocity-layers.svg", DocFigures::velocityLayersSvg() },
        { "container-layout.svg", DocFigures::containerLayoutSvg() },
    };

    // A missing file loads as an empty string and so fails like an outdated one. Comparing inside
    // EXPECT_TRUE keeps both drawings out of the failure text.
    for (const auto& [name, drawn] : figures)
        EXPECT_TRUE (juce::File (docsFolder + "/images/" + name).loadFileAsString().toStdString() == drawn)
            << "docs/images/" << name << " is out of date: run scripts/docs-figures.sh";
}

TEST (Reference, CrossFadedLayersAddUpAndSwitchedLayersDoNot)
{
    // The plotted rule, checked where it matters: between two layer centres the weights of a
    // cross-faded sound sum to 1; without cross-fades exactly one layer sounds.
    const auto faded = DocFigures::layerWeights (3, true, 300);
    const auto switched = DocFigures::layerWeights (3, false, 300);

    for (size_t i = 0; i < faded.velocities.size(); ++i)
    {
        const auto v = faded.velocities[i];
        const auto sum = faded.layers[0][i] + faded.layers[1][i] + faded.layers[2][i];

        // At or below a third the sum is not checked; above it the tolerance allows for float
        // rounding.
        if (v > 1.0f / 3.0f)
            EXPECT_NEAR (sum, 1.0f, 1.0e-5f) << v;

        // Each comparison counts as 0 or 1, so weights of 0, 0.6 and 0 give 1: the test is on how
        // many layers sound, not how loudly.
        const auto playing = (switched.layers[0][i] > 0) + (switched.layers[1][i] > 0) + (switched.layers[2][i] > 0);
        EXPECT_EQ (playing, 1) << v;
    }
}
#endif

TEST (Reference, LinksReachTheirFilesAndHeadings)
{
    // Headings are renumbered when a step or section is added; a link to the old number still
    // renders, and leads nowhere.
    std::vector<std::pair<juce::File, MarkdownPage>> pages;

    // The file is kept next to its page because a relative link starts from the folder of the file
    // that holds it, and the README lies one level above the others.
    for (const auto& page : allPages())
        pages.emplace_back (juce::File (docsFolder).getChildFile (page.fileName), page);

    const auto readme = juce::File (docsFolder).getSiblingFile ("README.md");
    pages.emplace_back (readme, MarkdownPage::read (readme.getFullPathName().toStdString()));

    int anchored = 0;

    for (const auto& [file, page] : pages)
    {
        for (const auto& link : page.links)
        {
            const juce::String target (link.target);

            if (target.contains ("://") || target.startsWith ("mailto:"))
                continue;

            const auto where = file.getFileName().toStdString() + ":" + std::to_string (link.line) + ": the link to "
                             + link.target;
            // "hosts.md#programs" splits into the file hosts.md and the anchor programs.
            // "#programs" alone has an empty path and means the page it stands on.
            const auto path = target.upToFirstOccurrenceOf ("#", false, false);
            const auto linked = path.isEmpty() ? file : file.getParentDirectory().getChildFile (path);

            if (! linked.existsAsFile())
            {
                ADD_FAILURE() << where << " names no file";
                continue;
            }

            if (! target.containsChar ('#'))
                continue;

            ++anchored;
            const auto anchor = target.fromFirstOccurrenceOf ("#", false, false).toStdString();
            // The target is read from disk again, as it may lie outside the pages collected above.
            const auto anchors = MarkdownPage::read (linked.getFullPathName().toStdString()).anchors;
            EXPECT_NE (std::find (anchors.begin(), anchors.end(), anchor), anchors.end()) << where << " finds no such heading";
        }
    }

    EXPECT_GE (anchored, 10) << "the pages link to each other's sections";
}

TEST (Reference, WholeConfigurationsAreReadWholeByBothParsers)
{
    // A whole setup.xml holds the instrument and the layout: each name must be read by one of them.
    const auto both = [] (const std::string& text)
    {
        // useOfExample runs this under one Recorder, so a name counts as read when either parser
        // asks for it on that element.
        parseInstrument (text);
        parseLayout (text);
    };

    // The vocabulary only tells asDocument where the top element belongs; which names count as
    // read is up to both parsers.
    const auto count = expectExamplesRead ("setup", instrumentVocabulary(), both, [] (const std::string& text)
    {
        InstrumentConfig config;
        UiConfig layout;
        // Both must accept the text; the layout parser runs only once the instrument parser has
        // agreed.
        return config.parse (text)
            && zp::parseUiConfig (text, zp::PictureLookup ([] (const std::string&) -> const juce::Image* { return nullptr; }), layout);
    });

    EXPECT_GE (count, 1);
}
