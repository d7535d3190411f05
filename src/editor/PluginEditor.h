#pragma once

#include "ParameterChoiceComboBox.h"
#include "ParameterIntComboBox.h"
#include "ParameterKeyRangeMidiKeyboardComponent.h"
#include "ParameterSlider.h"
#include "ParameterToggleButton.h"
#include "PatchSelector.h"
#include "StatusArea.h"
#include "MyLookAndFeel.h"
#include "UIUpdateTimer.h"

#include "config/InstrumentConfig.h"
#include "config/UiConfig.h"
#include "processor/LayoutView.h"
#include "processor/ParameterTable.h"

#include <juce_data_structures/juce_data_structures.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class SimpleSamplerComponentAudioProcessor;

/** The plug-in's window. It has no layout of its own: for every element name it knows that the
    user-interface configuration defines, it creates one control bound to a fixed parameter and
    places, colours, labels and shows it as the element says. Message thread only. */
class SimpleSamplerComponentAudioProcessorEditor : public juce::AudioProcessorEditor,
                                                   public juce::Button::Listener,
                                                   public zp::LayoutView,
                                                   private juce::ChangeListener
{
public:
    /** Takes the layout's size from the configuration (once, here), sizes the window to it times
        the scale the user chose last, builds the controls and shows the processor's current
        patch; from then on it follows the processor's patch changes. */
    SimpleSamplerComponentAudioProcessorEditor (SimpleSamplerComponentAudioProcessor& owner, UiConfig* config);
    ~SimpleSamplerComponentAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    /** Scales the layout to the window and remembers the scale as the user's choice. */
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Creates the two reload buttons and a control for every known element the configuration
        defines: labels first, then controls in the parameter table's stacking order (later
        controls lie on top). */
    void buildUi();

    /** Removes and destroys every control, then the look-and-feels made for them. */
    void clearUi();

    void clearLayout() override { clearUi(); }
    void showLayout (UiConfig& layout, const juce::Image* background, const juce::Image* background2x) override;

    /** The look-and-feel made from the layout's look of this name, or null. */
    MyLookAndFeel* findLookAndFeel (const std::string& name) const noexcept;

    /** Keeps a copy of the patch and, when there is one, shows its ranges and sound sets. */
    void setCurrentPatch (const PatchConfig* patch);

    /** Takes the patch the processor published last and shows it as setCurrentPatch does. */
    void pullCurrentPatch();

    /** Shows the current patch's key ranges on the keyboard and its sound sets in the sound-set box. */
    void updateFromPatch();

    /** The configuration to build from on the next buildUi. */
    void setUiConfig (UiConfig* config) noexcept { uiConfig = config; }

    /** The control built for an element name, or null. */
    juce::Component* findControl (const std::string& elementName) const noexcept;

    /** The layout's area: every control lies in it at the layout's own coordinates, and one
        transform scales it to the window. */
    juce::Component& getContent() noexcept { return content; }

    /** The layout's own size, fixed when the window opens (a rebuild keeps it, as it keeps the window). */
    int getLayoutWidth() const noexcept { return layoutWidth; }
    int getLayoutHeight() const noexcept { return layoutHeight; }

    /** The window's size against the layout's (the host's scale factor comes on top). */
    float getLayoutScale() const noexcept;

    /** Sizes the window to the layout times the scale, held between minScale and maxScale. */
    void setLayoutScale (float scale);

    /** What a corner drag or the host may choose, against the layout's size. */
    static constexpr float minScale = 0.5f;
    static constexpr float maxScale = 2.0f;

    /** How many named controls exist. */
    int getNumControls() const noexcept { return (int) controls.size(); }

    juce::TextButton* getReloadPatchesButton() const noexcept { return reloadPatchesButton.get(); }
    juce::TextButton* getReloadUiButton() const noexcept { return reloadUiButton.get(); }
    ParameterKeyRangeMidiKeyboardComponent* getKeyboard() const noexcept { return keyboard; }
    ParameterIntComboBox* getSoundSetBox() const noexcept { return soundSetBox; }
    UIUpdateTimer& getUpdateTimer() noexcept { return timer; }
    /** The patch selector: the layout's CoPatchSelector, or else the header strip's (made once
        the instrument has patches), or null. */
    zp::PatchSelector* getPatchSelector() const noexcept { return patchSelector; }

    /** Height of the header strip that carries the patch selector when the layout places none. */
    static constexpr int headerHeight = 22;
    /** Shows each control's tooltip (parameter name and value) over the window. */
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    /** How long the pointer rests before a tooltip shows. */
    static constexpr int tooltipDelayMs = 700;
    /** The patch the editor shows, or null. */
    const PatchConfig* getCurrentPatch() const noexcept { return currentPatch.get(); }

    /** The picture painted behind the controls (the container's background), or null. */
    const juce::Image* background = nullptr;

    /** The background at twice its size (already checked against it), or null: painted instead
        where a layout pixel covers more than 1.5 screen pixels. */
    const juce::Image* background2x = nullptr;

    /** The background as it would be drawn at this many screen pixels per layout pixel. */
    const juce::Image* backgroundFor (float pixelScale) const noexcept;

private:
    enum class Kind { label, button, knob, comboBox, keyboard, other };

    /** Paints the layout's background at its own coordinates, so it scales with the controls. */
    struct Content : public juce::Component
    {
        explicit Content (SimpleSamplerComponentAudioProcessorEditor& e) : editor (e) {}
        void paint (juce::Graphics& g) override { editor.paintLayout (g); }
        SimpleSamplerComponentAudioProcessorEditor& editor;
    };

    void paintLayout (juce::Graphics& g);

    struct NamedControl
    {
        std::string name;
        std::unique_ptr<juce::Component> component;
    };

    template <typename Control, typename... Args>
    Control* create (const std::string& name, Kind kind, Args&&... args);

    /** Keeps the control under the element's name (replacing one of that name) and places it. */
    void adopt (const UiElementConfig& e, Kind kind, std::unique_ptr<juce::Component> control);

    /** Creates the row's control when the layout has its element. */
    void bind (const zp::ParameterRow& row);

    void createLabel (const std::string& name);
    void place (const UiElementConfig& e, juce::Component& c, Kind kind);
    void showAboutBox();
    void addHeaderPatchSelector();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    SimpleSamplerComponentAudioProcessor& processor;
    int layoutWidth = 1;
    int layoutHeight = 1;
    Content content { *this };
    std::unique_ptr<juce::PropertiesFile> settings;
    bool sized = false;   // the first size comes from the settings; only later ones go back to them
    UIUpdateTimer timer;   // declared before the controls: they leave it as they are destroyed
    UiConfig* uiConfig;
    // The published patch's own configuration, shared: a reload or program change on another
    // thread may free the processor's configuration and the patch at any time, but not this.
    std::shared_ptr<const PatchConfig> currentPatch;

    std::unique_ptr<juce::TextButton> reloadPatchesButton;
    std::unique_ptr<juce::TextButton> reloadUiButton;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<zp::PatchSelector> headerPatchSelector;
    zp::PatchSelector* patchSelector = nullptr;
    // Made from the layout's looks at each build; the controls below use them.
    std::map<std::string, std::unique_ptr<MyLookAndFeel>> lookAndFeels;
    std::vector<NamedControl> controls;   // in creation order
    juce::TextButton* aboutButton = nullptr;
    ParameterKeyRangeMidiKeyboardComponent* keyboard = nullptr;
    ParameterIntComboBox* soundSetBox = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSamplerComponentAudioProcessorEditor)
};
