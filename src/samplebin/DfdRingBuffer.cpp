#include "DfdRingBuffer.h"

DfdRingBuffer::DfdRingBuffer (int loadFrames) : audio (1, 2 * juce::jmax (0, loadFrames))
{
    audio.clear();
    channel0 = audio.getWritePointer (0);

    for (auto& s : status)
        s.store (0, std::memory_order_relaxed);

    for (auto& h : halfContent)
        h.store (noHalf, std::memory_order_relaxed);
}
