#pragma once

#include <juce_core/juce_core.h>

/** Writes a small container whose editor shows every kind of control: a background, a knob
    strip, a toggle strip, labels, combo boxes, the keyboard and the reload and About buttons. */
bool writeDemoContainer (const juce::File& file);
