#pragma once

#include <juce_core/juce_core.h>

namespace zp
{

/** A folder in which a given container file appears as "Zantor_Perkal.bin", the one name the
    processor looks for. The tools never pick up loose override files by accident: the folder is
    a fresh temporary one holding a link to (or, where links fail, a copy of) the container, and
    an override configuration only when one is asked for. Removed with its contents at the end. */
class ContainerFolder
{
public:
    /** Throws ToolError when the container does not exist or the folder cannot be made. */
    explicit ContainerFolder (const juce::File& container, const juce::File& configurationOverride = {});
    ~ContainerFolder();

    const juce::File& getFolder() const noexcept { return folder; }

private:
    static void link (const juce::File& target, const juce::File& linkFile);

    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContainerFolder)
};

} // namespace zp
