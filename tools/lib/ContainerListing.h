#pragma once

#include "ContainerScanner.h"

namespace zp
{

/** The text of `zp-bin list`: entries with offsets and sizes, pictures with their sizes in
    pixels, the configuration's size and every sample with rate, depth, length and offset. */
struct ContainerListing
{
    static juce::String describe (const ContainerScan& scan);
};

} // namespace zp
