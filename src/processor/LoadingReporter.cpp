#include "LoadingError.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>

namespace
{
bool canShowWindows()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return false;

    // Opening a window without a display crashes, so only ask for displays once one is there.
    return juce::Desktop::getInstance().getDisplays().displays.size() > 0;
}
} // namespace

struct AlertLoadingReporter::OpenAlerts
{
    std::vector<juce::Component::SafePointer<juce::Component>> windows;
};

AlertLoadingReporter::AlertLoadingReporter()
    : openAlerts (std::make_unique<OpenAlerts>())
{
}

AlertLoadingReporter::~AlertLoadingReporter()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    for (auto& window : openAlerts->windows)
        delete window.getComponent();
}

void AlertLoadingReporter::report (const LoadingError& error)
{
    if (canShowWindows())
    {
        // What showMessageBoxAsync does, keeping hold of the window.
        auto* alert = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            error.title, error.message, "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr);
        alert->enterModalState (true, nullptr, true);

        auto& windows = openAlerts->windows;
        windows.erase (std::remove_if (windows.begin(), windows.end(), [] (auto& w) { return w == nullptr; }), windows.end());
        windows.emplace_back (alert);
        return;
    }

    StderrLoadingReporter().report (error);
}

void StderrLoadingReporter::report (const LoadingError& error)
{
    std::cerr << "Zantor_Perkal: " << error.title << ": " << error.message << std::endl;
}
