// The reference's table of layout names says which parameter each control edits; these tests hold
// it to the controls the editor really builds and binds.

#include "MarkdownPage.h"
#include "ParserVocabulary.h"

#include "editor/ParameterSlider.h"
#include "editor/ParameterToggleButton.h"
#include "editor/PluginEditor.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace
{
std::vector<std::string> backtickedWords (const std::string& text)
{
    static const std::regex word ("`([^`]*)`");
    std::vector<std::string> words;

    for (auto it = std::sregex_iterator (text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back ((*it)[1].str());

    return words;
}

/** The parameter a control edits, or empty for one that edits none (labels, the keyboard). */
std::string boundParameter (juce::Component* control)
{
    if (auto* knob = dynamic_cast<ParameterSlider*> (control))
        return knob->getParameter().getParameterID().toStdString();

    if (auto* toggle = dynamic_cast<ParameterToggleButton*> (control))
        return toggle->getParameter().getParameterID().toStdString();

    if (auto* box = dynamic_cast<zp::ParameterComboBox*> (control))
        return box->getParameter().getParameterID().toStdString();

    return {};
}

/** A name's first run of digits put into the form's "{n}": ("SlKg11Pan", "kg{n}Pan") gives "kg11Pan". */
std::string numbered (const std::string& form, const std::string& name)
{
    const auto at = form.find ("{n}");
    const auto digits = name.find_first_of ("0123456789");

    if (at == std::string::npos || digits == std::string::npos)
        return form;

    return form.substr (0, at) + name.substr (digits, name.find_first_not_of ("0123456789", digits) - digits) + form.substr (at + 3);
}
} // namespace

TEST (Reference, LayoutNamesTableGivesTheParameterEachControlReallyEdits)
{
    const auto page = MarkdownPage::read (std::string (ZP_DOCS_DIR) + "/format-reference.md");
    const auto section = std::find_if (page.sections.begin(), page.sections.end(),
                                       [] (const auto& s) { return s.heading.find ("Layout names") != std::string::npos; });
    ASSERT_NE (section, page.sections.end());

    TempFolder folder;
    TestProcessor processor (folder.getFolder());
    std::set<std::string> parameterForms;

    for (auto* p : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameterForms.insert (numberedForm (ranged->getParameterID().toStdString()));

    // Layout name (or its numbered form) to the parameter it edits, as the reference writes it.
    std::map<std::string, std::string> documented;
    const std::regex editingKind ("(knob|toggle|combo box).*");

    for (const auto& row : section->tableRows)
    {
        if (row.size() < 3 || ! std::regex_match (row[1], editingKind))
            continue;

        const auto names = backtickedWords (row[0]);
        std::vector<std::string> parameters;

        for (const auto& word : backtickedWords (row[2]))
            if (parameterForms.count (numberedForm (word)) > 0)
                parameters.push_back (word);

        ASSERT_EQ (names.size(), parameters.size()) << "the row of `" << row[0] << "` pairs its names with its parameters in order";

        for (size_t i = 0; i < names.size(); ++i)
            documented[names[i]] = parameters[i];
    }

    // An editor built from a layout that places every element it asks for.
    UiConfig config;
    const auto asked = layoutNamesAskedWhile ([&] { SimpleSamplerComponentAudioProcessorEditor probe (*processor, &config); });

    for (const auto& name : asked)
    {
        UiElementConfig e;
        e.name = name;
        e.x = e.y = 0;
        e.w = e.h = 20;
        e.visible = true;
        config.elements.push_back (e);
    }

    SimpleSamplerComponentAudioProcessorEditor editor (*processor, &config);
    std::set<std::string> boundForms;
    int bound = 0;

    for (const auto& name : asked)
    {
        const auto parameter = boundParameter (editor.findControl (name));

        if (parameter.empty())
            continue;

        ++bound;
        const auto form = documented.count (name) > 0 ? name : numberedForm (name);
        boundForms.insert (form);
        const auto it = documented.find (form);

        if (it == documented.end())
            ADD_FAILURE() << "the reference does not say what `" << name << "` edits (it edits `" << parameter << "`)";
        else
            EXPECT_EQ (numbered (it->second, name), parameter) << "the parameter the reference gives for `" << name << "`";
    }

    EXPECT_EQ (bound, 84 + 14 + 4 + 1);   // knobs, toggles, choice boxes and the sound-set box

    for (const auto& [form, parameter] : documented)
        EXPECT_EQ (boundForms.count (form), 1u) << "the reference says `" << form << "` edits `" << parameter << "`, but the editor binds no such control";
}
