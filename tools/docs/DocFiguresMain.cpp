// zp-doc-figures: writes the documentation's pictures into a folder (docs/images); run through
// scripts/docs-figures.sh.

#include "DocFigures.h"

#include <juce_core/juce_core.h>

#include <iostream>

// Returns 0 on success, 1 when a picture cannot be written and 2 on wrong usage, so a calling
// script can tell them apart.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: zp-doc-figures <folder>" << std::endl;
        return 2;
    }

    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    // Both pictures are drawn before the first is written.
    const std::pair<const char*, std::string> figures[] = {
        { "velocity-layers.svg", zp::DocFigures::velocityLayersSvg() },
        { "container-layout.svg", zp::DocFigures::containerLayoutSvg() },
    };

    for (const auto& [name, content] : figures)
    {
        const auto file = folder.getChildFile (name);

        // The fixed line ending keeps the files identical across platforms.
        if (! file.replaceWithText (content, false, false, "\n"))
        {
            std::cerr << "zp-doc-figures: cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }

        std::cout << file.getFullPathName() << std::endl;
    }

    return 0;
}
