#include "SampleLoader.h"

#include "engine/DfdRingBuffer.h"
#include "samplebin/MemoryMappedBinReader.h"
#include "samplebin/SampleEntry.h"

SampleLoader::SampleLoader (int numRequests) : juce::Thread ("SampleLoader")
{
    capacity = std::max (1, numRequests);
    requests.resize ((size_t) capacity + 1);
    fifo.setTotalSize (capacity + 1);   // an AbstractFifo keeps one slot empty
    startThread();
}

SampleLoader::~SampleLoader()
{
    signalThreadShouldExit();
    suspended.store (false, std::memory_order_release);
    wake.signal();
    stopThread (-1);

    // Requests never served come off their rings' counts (the rings outlive the loader), so a
    // pool that is looked at afterwards shows no load in flight.
    while (fifo.getNumReady() > 0)
    {
        Request r;

        {
            const auto scope = fifo.read (1);

            if (scope.blockSize1 == 1)
                r = requests[(size_t) scope.startIndex1];
        }

        if (r.ring != nullptr)
            r.ring->loadDone();
    }
}

void SampleLoader::setCapacity (int numRequests)
{
    numRequests = std::max (1, numRequests);

    if (numRequests == capacity)
        return;

    waitUntilIdle();

    const juce::ScopedLock sl (consumerLock);
    std::vector<Request> resized ((size_t) numRequests + 1);
    requests.swap (resized);
    fifo.setTotalSize (numRequests + 1);
    capacity = numRequests;
}

bool SampleLoader::queue (const Request& request) noexcept
{
    // Counted before it is visible to the loader, so the loader never uncounts it first.
    if (request.ring != nullptr)
        request.ring->loadQueued();

    auto written = false;

    {
        const auto scope = fifo.write (1);

        if (scope.blockSize1 == 1)
        {
            requests[(size_t) scope.startIndex1] = request;
            written = true;
        }
    }

    if (! written)
    {
        if (request.ring != nullptr)
            request.ring->loadDone();

        return false;
    }

    numQueued.fetch_add (1, std::memory_order_release);
    wake.signal();
    return true;
}

void SampleLoader::waitUntilIdle()
{
    const auto target = numQueued.load (std::memory_order_acquire);
    std::unique_lock<std::mutex> lock (servedMutex);
    served.wait (lock, [this, target] { return numServed.load (std::memory_order_acquire) >= target; });
}

void SampleLoader::suspend() noexcept
{
    suspended.store (true, std::memory_order_release);
}

void SampleLoader::resume() noexcept
{
    suspended.store (false, std::memory_order_release);
    wake.signal();
}

void SampleLoader::run()
{
    while (! threadShouldExit())
    {
        while (! threadShouldExit() && ! suspended.load (std::memory_order_acquire) && serveNext())
        {
        }

        wake.wait();
    }
}

bool SampleLoader::serveNext()
{
    Request request;

    {
        const juce::ScopedLock sl (consumerLock);
        const auto scope = fifo.read (1);

        if (scope.blockSize1 != 1)
            return false;

        request = requests[(size_t) scope.startIndex1];
    }

    if (! load (request))
        staleRequests.fetch_add (1, std::memory_order_relaxed);

    if (request.ring != nullptr)
        request.ring->loadDone();

    numServed.fetch_add (1, std::memory_order_release);

    // Taken and let go before notifying, so a waiter that has just found the count short is
    // already waiting when the notification comes.
    {
        const std::lock_guard<std::mutex> lock (servedMutex);
    }

    served.notify_all();
    return true;
}

bool SampleLoader::load (const Request& r) noexcept
{
    auto* ring = r.ring;

    if (ring == nullptr)
        return true;

    // The note that asked for this block has let the ring go.
    if (! ring->isHeldBy (r.generation))
        return false;

    if (r.sample == nullptr || r.sample->reader == nullptr)
        return true;

    // The ring holds the frames at the sample's stored depth, as the voice reads them.
    const auto format = zp::SampleFrames::formatFor ((int) r.sample->reader->bitsPerSample);

    if (! ring->canHold (format))
        return true;

    auto* values = static_cast<char*> (ring->beginWriting (r.segment));
    const auto count = juce::jmin (r.numFrames, ring->getAudio().getNumSamples() - r.destinationOffset);

    if (count <= 0 || r.destinationOffset < 0)
        return true;

    // Frames past the sample's end arrive as zeros.
    r.sample->reader->readStored (values + (size_t) r.destinationOffset * (size_t) zp::SampleFrames::bytesPerValue (format),
                                  r.startFrame, count);
    ring->publish (r.segment, r.generation, r.block);
    return true;
}
