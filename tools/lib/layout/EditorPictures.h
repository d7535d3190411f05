#pragma once

#include "EditorLayout.h"

namespace zp
{

/** The demo editor's pictures, drawn in code. */
struct EditorPictures
{
    /** The editor's background: wood, a header, the panels and captions of the layout. */
    static juce::Image background (const EditorLayout& layout, int scale = 1);

    /** A vertical strip of `frames` knob positions, each `size` pixels square, from the lowest
        position (frame 0) to the highest. */
    static juce::Image knobStrip (int size, int frames);

    /** A two-frame toggle strip, `size` pixels square each: off on top, on below. */
    static juce::Image toggleStrip (int size);

    /** PNG bytes of a picture (deterministic for the same pixels). */
    static juce::MemoryBlock toPng (const juce::Image& image);
};

} // namespace zp
