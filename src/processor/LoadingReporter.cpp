#include "LoadingError.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

void AlertLoadingReporter::report (const LoadingError& error)
{
    if (canShowWindows())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                error.title, error.message, "OK");
        return;
    }

    StderrLoadingReporter().report (error);
}

void StderrLoadingReporter::report (const LoadingError& error)
{
    std::cerr << "Zantor_Perkal: " << error.title << ": " << error.message << std::endl;
}
