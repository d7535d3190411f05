#include "LoadingError.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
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
        // A report still on its way when the reporter went opens nothing.
        if (closed.load (std::memory_order_acquire))
            return;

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

    /** Message thread only. */
    void closeAll()
    {
        for (auto& window : windows)
            delete window.getComponent();

        windows.clear();
    }

    StderrLoadingReporter stderrReporter;
    LoadingReporter* fallback;
    std::vector<juce::Component::SafePointer<juce::Component>> windows;   // message thread only

    // Set by the reporter's destructor on whatever thread it runs; the message thread reads it
    // before opening a window (release/acquire: a set flag is seen by every show that follows).
    std::atomic<bool> closed { false };
};

AlertLoadingReporter::AlertLoadingReporter (LoadingReporter* headlessFallback)
    : openAlerts (std::make_shared<OpenAlerts> (headlessFallback))
{
    if (headlessFallback == nullptr)
        openAlerts->fallback = &openAlerts->stderrReporter;
}

AlertLoadingReporter::~AlertLoadingReporter()
{
    openAlerts->closed.store (true, std::memory_order_release);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        openAlerts->closeAll();
        return;
    }

    // Hosts destroy instances on threads of their own, where no window may be touched: the
    // windows go on the message thread, after the reports posted before them (which now open
    // nothing). Left open, they would outlive the instance until the framework shuts down.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([alerts = openAlerts] { alerts->closeAll(); });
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
