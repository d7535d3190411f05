#include "LoadingError.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>
namespace zp
{


namespace
{
bool canShowWindows()
{
    // Opening a window without a display crashes, so only ask for displays once one is there.
    return juce::Desktop::getInstance().getDisplays().displays.size() > 0;
}
} // namespace

struct AlertLoadingReporter::OpenAlerts
{
    explicit OpenAlerts (LoadingReporter* fallbackToUse) : fallback (fallbackToUse) {}

    /** Message thread only. */
    void show (const LoadingError& error)
    {
        if (! canShowWindows())
        {
            fallback->report (error);
            return;
        }

        // What showMessageBoxAsync does, keeping hold of the window.
        auto* alert = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            error.title, error.message, "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr);
        alert->enterModalState (true, nullptr, true);

        windows.erase (std::remove_if (windows.begin(), windows.end(), [] (auto& w) { return w == nullptr; }), windows.end());
        windows.emplace_back (alert);
    }

    StderrLoadingReporter stderrReporter;
    LoadingReporter* fallback;
    std::vector<juce::Component::SafePointer<juce::Component>> windows;
};

AlertLoadingReporter::AlertLoadingReporter (LoadingReporter* headlessFallback)
    : openAlerts (std::make_shared<OpenAlerts> (headlessFallback))
{
    if (headlessFallback == nullptr)
        openAlerts->fallback = &openAlerts->stderrReporter;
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
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        openAlerts->show (error);
        return;
    }

    // No message thread to post to (a bare command-line process): nothing but text is possible.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        openAlerts->fallback->report (error);
        return;
    }

    std::weak_ptr<OpenAlerts> alerts = openAlerts;
    juce::MessageManager::callAsync ([alerts, error]
    {
        if (const auto target = alerts.lock())
            target->show (error);
    });
}

void StderrLoadingReporter::report (const LoadingError& error)
{
    std::cerr << "Zantor_Perkal: " << error.title << ": " << error.message << std::endl;
}

} // namespace zp
