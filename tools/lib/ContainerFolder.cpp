/*
 * Sets up a temporary folder in which a container, and a configuration if one is given, appear
 * under fixed names, and deletes it on destruction. Both inputs are checked before the folder is
 * created, so a missing file leaves nothing behind.
 */
#include "ContainerFolder.h"

#include "ToolError.h"

namespace zp
{

ContainerFolder::ContainerFolder (const juce::File& container, const juce::File& configurationOverride)
{
    if (! container.existsAsFile())
        throw ToolError (container.getFullPathName() + ": no such file");

    if (configurationOverride != juce::File() && ! configurationOverride.existsAsFile())
        throw ToolError (configurationOverride.getFullPathName() + ": no such file");

    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getNonexistentChildFile ("zp-tool-", "", false);

    if (! folder.createDirectory())
        throw ToolError (folder.getFullPathName() + ": cannot create a temporary folder");

    link (container, folder.getChildFile ("Zantor_Perkal.bin"));

    if (configurationOverride != juce::File())
        link (configurationOverride, folder.getChildFile ("Zantor_Perkal.xml"));
}

ContainerFolder::~ContainerFolder()
{
    // With false, symbolic links are removed but not followed, so the container they point to
    // survives.
    folder.deleteRecursively (false);
}

void ContainerFolder::link (const juce::File& target, const juce::File& linkFile)
{
    // Resolves a target that is itself a link, so the new link leads straight to the real file.
    if (target.getLinkedTarget().createSymbolicLink (linkFile, true))
        return;

    if (! target.copyFileTo (linkFile))
        throw ToolError (target.getFullPathName() + ": cannot be linked or copied into " + linkFile.getParentDirectory().getFullPathName());
}

} // namespace zp
