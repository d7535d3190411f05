#include "PluginEditor.h"

#include "EditorSettings.h"
#include "ParameterControls.h"

#include "processor/PluginProcessor.h"

#include <cmath>
#include <new>

namespace
{
// The layout comes from the container: a side beyond any screen would only make the window
// system and the framework's backing image allocate gigabytes.
constexpr int maxWindowSide = 8192;

bool hasDisplay()
{
    // A window opened without a display crashes the framework.
    return juce::Desktop::getInstance().getDisplays().displays.size() > 0;
}
} // namespace

SimpleSamplerComponentAudioProcessorEditor::SimpleSamplerComponentAudioProcessorEditor (SimpleSamplerComponentAudioProcessor& owner,
                                                                                        UiConfig* config)
    : juce::AudioProcessorEditor (owner), processor (owner), uiConfig (config)
{
    timer.startTimer (UIUpdateTimer::periodMs);
    layoutWidth = juce::jlimit (1, maxWindowSide, uiConfig->width);
    layoutHeight = juce::jlimit (1, maxWindowSide, uiConfig->height);

    // The layout stays at its own size in one area that a single transform scales: the controls,
    // their pictures and the background then scale together, and the layout's coordinates stay
    // what the configuration says (hit tests and pop-ups follow the transform by themselves).
    content.setBounds (0, 0, layoutWidth, layoutHeight);
    addAndMakeVisible (content);

    // The framework's corner, limits and aspect ratio serve the corner drag and hosts that resize
    // the window alike; added after the content, the corner lies on top of it.
    setResizable (true, true);
    const auto side = [] (int length, float scale) { return juce::jlimit (1, maxWindowSide, juce::roundToInt ((float) length * scale)); };
    setResizeLimits (side (layoutWidth, minScale), side (layoutHeight, minScale),
                     side (layoutWidth, maxScale), side (layoutHeight, maxScale));
    getConstrainer()->setFixedAspectRatio ((double) layoutWidth / (double) layoutHeight);

    settings = zp::EditorSettings::open();
    // The settings file is the user's to edit: what is no positive number means the layout's own
    // size, and a number out of range the nearest limit.
    const auto stored = (float) settings->getDoubleValue (zp::EditorSettings::scaleKey, 1.0);
    setLayoutScale (std::isfinite (stored) && stored > 0.0f ? stored : 1.0f);
    sized = true;

    buildUi();
    pullCurrentPatch();
    processor.getPatchChanges().addChangeListener (this);
}

SimpleSamplerComponentAudioProcessorEditor::~SimpleSamplerComponentAudioProcessorEditor()
{
    processor.getPatchChanges().removeChangeListener (this);

    // Hosts' wrappers tell the processor before they delete its editor; one that does not (or a
    // test) must not leave it holding a deleted editor.
    processor.editorBeingDeleted (this);
    clearUi();
    timer.stopTimer();

    if (settings != nullptr)
        settings->saveIfNeeded();
}

float SimpleSamplerComponentAudioProcessorEditor::getLayoutScale() const noexcept
{
    // One factor for both sides: a host that forces another shape gets the layout whole, with
    // black beside it, rather than stretched.
    return juce::jmin ((float) getWidth() / (float) layoutWidth, (float) getHeight() / (float) layoutHeight);
}

void SimpleSamplerComponentAudioProcessorEditor::setLayoutScale (float scale)
{
    scale = juce::jlimit (minScale, maxScale, scale);
    setSize (juce::jlimit (1, maxWindowSide, juce::roundToInt ((float) layoutWidth * scale)),
             juce::jlimit (1, maxWindowSide, juce::roundToInt ((float) layoutHeight * scale)));
}

void SimpleSamplerComponentAudioProcessorEditor::resized()
{
    const auto scale = getLayoutScale();

    if (! (scale > 0.0f))
        return;

    content.setTransform (juce::AffineTransform::scale (scale));

    if (sized && settings != nullptr)
        settings->setValue (zp::EditorSettings::scaleKey, (double) scale);
}

//==============================================================================
template <typename Control, typename... Args>
Control* SimpleSamplerComponentAudioProcessorEditor::create (const std::string& name, Kind kind, Args&&... args)
{
    const auto* e = uiConfig->findElement (name);

    if (e == nullptr)
        return nullptr;

    auto control = std::make_unique<Control> (std::forward<Args> (args)...);
    auto* raw = control.get();
    adopt (*e, kind, std::move (control));
    return raw;
}

void SimpleSamplerComponentAudioProcessorEditor::adopt (const UiElementConfig& e, Kind kind, std::unique_ptr<juce::Component> control)
{
    auto& raw = *control;

    // A control of the same name from an earlier build goes (and leaves the window) first.
    controls.erase (std::remove_if (controls.begin(), controls.end(),
                                    [&e] (const NamedControl& c) { return c.name == e.name; }),
                    controls.end());
    controls.push_back ({ e.name, std::move (control) });

    place (e, raw, kind);
}

void SimpleSamplerComponentAudioProcessorEditor::bind (const zp::ParameterRow& row)
{
    auto& parameter = zp::parameterOf (row, processor.getParameters());
    auto& t = timer;

    switch (row.control)
    {
        case zp::ControlKind::knob:
            if (const auto* e = uiConfig->findElement (row.element); e != nullptr)
                adopt (*e, Kind::knob, zp::makeKnob (row, parameter, t));
            break;
        case zp::ControlKind::toggle:
            create<ParameterToggleButton> (row.element, Kind::button, t, dynamic_cast<juce::AudioParameterBool&> (parameter));
            break;
        case zp::ControlKind::choiceBox:
            create<ParameterChoiceComboBox> (row.element, Kind::comboBox, t, dynamic_cast<juce::AudioParameterChoice&> (parameter));
            break;
        case zp::ControlKind::soundSetBox:
            soundSetBox = create<ParameterIntComboBox> (row.element, Kind::comboBox, t, dynamic_cast<juce::AudioParameterInt&> (parameter));
            break;
        case zp::ControlKind::none:
            break;
    }
}

void SimpleSamplerComponentAudioProcessorEditor::createLabel (const std::string& name)
{
    const auto* e = uiConfig->findElement (name);

    if (e == nullptr || e->param.empty())
        return;

    create<juce::Label> (name, Kind::label, juce::String(), juce::String::fromUTF8 (e->param.c_str()));
}

void SimpleSamplerComponentAudioProcessorEditor::place (const UiElementConfig& e, juce::Component& c, Kind kind)
{
    if (kind == Kind::knob)
    {
        if (auto* knob = dynamic_cast<ParameterSlider*> (&c))
        {
            knob->setVerticalDrag (uiConfig->verticalKnobDrag);
            knob->setShowTextBox (e.showTextBox);
        }
    }

    content.addChildComponent (c);

    if (e.hasBounds())
        c.setBounds (e.x, e.y, e.w, e.h);

    if ((kind == Kind::comboBox || kind == Kind::keyboard) && e.sizeX >= 0 && e.sizeY >= 0)
        c.setSize (e.sizeX, e.sizeY);

    if (auto* laf = findLookAndFeel (e.lookAndFeel); laf != nullptr && &c.getLookAndFeel() != laf)
        c.setLookAndFeel (laf);

    if (kind == Kind::label)
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            label->setJustificationType (juce::Justification::centred);

    if (kind == Kind::button && ! e.param.empty())
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            button->setButtonText (juce::String::fromUTF8 (e.param.c_str()));

    // Showing a bound control registers it with the update timer.
    c.setVisible (e.visible);
}

void SimpleSamplerComponentAudioProcessorEditor::buildUi()
{
    jassert (uiConfig != nullptr);

    const auto makeReloadButton = [this] (const char* text, int x, bool shown)
    {
        auto b = std::make_unique<juce::TextButton> (text);
        content.addChildComponent (*b);
        b->addListener (this);

        if (shown)
        {
            b->setBounds (x, 0, 70, 20);
            b->setVisible (true);
        }

        return b;
    };

    // Each editor owns its tip window, so several open editors never share one. It goes on the
    // desktop only while a tip shows (tips may reach past a small window) and is no child here.
    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, tooltipDelayMs);

    // A build without clearUi first keeps the looks its controls may still use.
    for (const auto& [name, look] : uiConfig->lookAndFeels)
        if (lookAndFeels.count (name) == 0)
            lookAndFeels[name] = std::make_unique<MyLookAndFeel> (look);

    reloadPatchesButton = makeReloadButton ("Rel.Conf", 0, uiConfig->showReloadPatchesButton);
    reloadUiButton = makeReloadButton ("Rel.UI", 70, uiConfig->showReloadUIButton);

    auto& p = processor.getPluginParameters();
    auto& t = timer;

    for (const auto* row : zp::rowsByLabelStacking())
        createLabel (row->label);

    // The editor's own elements take their places in the controls' stacking order.
    static_assert (zp::EditorStacking::aboutButton < zp::EditorStacking::keyboard
                   && zp::EditorStacking::patchSelector < zp::EditorStacking::status);

    if ((aboutButton = create<juce::TextButton> ("BuAbout", Kind::button)) != nullptr)
        aboutButton->addListener (this);

    keyboard = create<ParameterKeyRangeMidiKeyboardComponent> ("CoMidiKeyboard", Kind::keyboard, t,
                                                               processor.getKeyboardState(),
                                                               *p.plRangeShift, *p.ksRangeShift, p.soundSet);
    bool patchAreaBuilt = false;

    const auto buildPatchArea = [&]
    {
        patchSelector = create<zp::PatchSelector> ("CoPatchSelector", Kind::other, processor);
        create<zp::StatusArea> ("CoStatus", Kind::other, t, processor);
        addHeaderPatchSelector();
        patchAreaBuilt = true;
    };

    for (const auto* row : zp::rowsByControlStacking())
    {
        jassert (row->stacking > zp::EditorStacking::keyboard && row->stacking != zp::EditorStacking::patchSelector
                 && row->stacking != zp::EditorStacking::status);

        if (! patchAreaBuilt && row->stacking > zp::EditorStacking::status)
            buildPatchArea();

        bind (*row);
    }

    if (! patchAreaBuilt)
        buildPatchArea();
}

void SimpleSamplerComponentAudioProcessorEditor::clearUi()
{
    content.removeAllChildren();

    keyboard = nullptr;
    soundSetBox = nullptr;
    aboutButton = nullptr;
    controls.clear();
    reloadPatchesButton.reset();
    reloadUiButton.reset();
    tooltipWindow.reset();
    patchSelector = nullptr;
    headerPatchSelector.reset();
    // Only once no control uses them.
    lookAndFeels.clear();
}

void SimpleSamplerComponentAudioProcessorEditor::showLayout (UiConfig& layout, const juce::Image* backgroundToUse,
                                                             const juce::Image* background2xToUse)
{
    background = backgroundToUse;
    background2x = background2xToUse;
    setUiConfig (&layout);
    buildUi();
}

MyLookAndFeel* SimpleSamplerComponentAudioProcessorEditor::findLookAndFeel (const std::string& name) const noexcept
{
    const auto it = lookAndFeels.find (name);
    return it != lookAndFeels.end() ? it->second.get() : nullptr;
}

std::unique_ptr<juce::AudioProcessorEditor> zp::makeEditor (SimpleSamplerComponentAudioProcessor& processor, UiConfig& layout,
                                                            const juce::Image* background, const juce::Image* background2x)
{
    auto editor = std::make_unique<SimpleSamplerComponentAudioProcessorEditor> (processor, &layout);
    editor->background = background;
    editor->background2x = background2x;
    return editor;
}

void SimpleSamplerComponentAudioProcessorEditor::addHeaderPatchSelector()
{
    // A layout that places the selector (shown or hidden) decides; an instrument without patches
    // has nothing to choose, and its window stays as it was.
    if (uiConfig->findElement ("CoPatchSelector") != nullptr || headerPatchSelector != nullptr
        || processor.getNumPrograms() <= 0)
        return;

    // A slim strip along the top right, clear of the reload buttons on the left.
    const auto width = juce::jlimit (1, 280, layoutWidth - 140);
    headerPatchSelector = std::make_unique<zp::PatchSelector> (processor);
    headerPatchSelector->setBounds (layoutWidth - width, 0, width, headerHeight);
    content.addAndMakeVisible (*headerPatchSelector);
    patchSelector = headerPatchSelector.get();
}

juce::Component* SimpleSamplerComponentAudioProcessorEditor::findControl (const std::string& elementName) const noexcept
{
    for (const auto& c : controls)
        if (c.name == elementName)
            return c.component.get();

    return nullptr;
}

//==============================================================================
void SimpleSamplerComponentAudioProcessorEditor::setCurrentPatch (const PatchConfig* patch)
{
    currentPatch = patch != nullptr ? std::make_shared<const PatchConfig> (*patch) : nullptr;
    updateFromPatch();
}

void SimpleSamplerComponentAudioProcessorEditor::pullCurrentPatch()
{
    currentPatch = processor.getPublishedPatch();
    updateFromPatch();
}

void SimpleSamplerComponentAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Runs from the message loop: an exception here would go into the host's event handling.
    try
    {
        pullCurrentPatch();
    }
    catch (const std::bad_alloc&)
    {
        currentPatch.reset();
        processor.reportOutOfMemory();
    }
}

void SimpleSamplerComponentAudioProcessorEditor::updateFromPatch()
{
    // The program may have changed even when no patch could be activated.
    addHeaderPatchSelector();

    if (patchSelector != nullptr)
        patchSelector->refresh();

    if (currentPatch == nullptr)
        return;

    if (keyboard != nullptr)
    {
        keyboard->setPlayRange (currentPatch->rangeFromKey, currentPatch->rangeToKey);
        keyboard->setKeySwitchRange (currentPatch->keyswitchRangeFromKey, currentPatch->keyswitchRangeToKey);
        keyboard->setPlayRangeShift (0);
        keyboard->setKeySwitchRangeShift (0);

        std::vector<KeyRangeMidiKeyboardComponent::KeySwitchMark> marks;

        for (const auto& k : currentPatch->keyswitches)
            marks.push_back ({ k.key, juce::String::fromUTF8 (k.name.c_str()), k.type == zp::KeyswitchType::soundSet ? k.parameter : -1 });

        keyboard->setKeySwitches (std::move (marks));
        keyboard->showLowestRangeKey();
    }

    if (soundSetBox != nullptr)
        soundSetBox->setItems (currentPatch->soundSetNames);
}

//==============================================================================
void SimpleSamplerComponentAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Only what the scaled layout leaves uncovered (a host that forced another shape).
    g.excludeClipRegion (content.getBoundsInParent());
    g.setColour (juce::Colours::black);
    g.fillAll();
}

const juce::Image* SimpleSamplerComponentAudioProcessorEditor::backgroundFor (float pixelScale) const noexcept
{
    if (background2x != nullptr && pixelScale > ImageStrip::doubleSizeAbove)
        return background2x;

    return background;
}

void SimpleSamplerComponentAudioProcessorEditor::paintLayout (juce::Graphics& g)
{
    if (background != nullptr && uiConfig->showBackground)
    {
        // The graphics context knows every scale on the way to the screen: the window's, the
        // host's and the display's.
        const auto* picture = backgroundFor (g.getInternalContext().getPhysicalPixelScaleFactor());

        if (picture == background2x)
            g.drawImage (*picture, 0, 0, background->getWidth(), background->getHeight(),
                         0, 0, picture->getWidth(), picture->getHeight());
        else
            g.drawImageAt (*picture, 0, 0);

        return;
    }

    g.setColour (juce::Colours::black);
    g.fillRect (content.getLocalBounds());
}

void SimpleSamplerComponentAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == reloadPatchesButton.get())
    {
        processor.reloadPatches();
    }
    else if (button == reloadUiButton.get())
    {
        // The reload destroys this very button; nothing here touches it afterwards.
        processor.reloadUi();
        updateFromPatch();
    }
    else if (button == aboutButton)
    {
        showAboutBox();
    }
}

void SimpleSamplerComponentAudioProcessorEditor::showAboutBox()
{
    if (! hasDisplay())
        return;

    // Plug-ins cannot run modal loops: the box opens over the window and this returns at once.
    const auto& text = uiConfig->licenceText;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "About",
                                            juce::String::fromUTF8 (text.data(), (int) text.size()), "OK", this);
}
