#pragma once

#include "config/InstrumentConfig.h"
#include "engine/Sampler.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace zp
{

/** Everything the audio thread plays one patch with, built whole on the thread that activates it:
    its own copy of the patch configuration (the sounds and the key-group map point into it), the
    sounds, the voices it reserves and the sampler that holds them. Once published, only the audio
    thread plays it; the activating thread takes it back only after the audio thread has let go.

    An object that is not playable holds the complete sounds of a patch that could not be
    activated: they stay loaded, but its sampler has no patch and plays none of them. */
struct ActivePatch
{
    /** Always set: the sounds point into it, playable or not. Shared with the editor, which may
        still show it after this object is gone. */
    std::shared_ptr<const PatchConfig> config;

    /** False when samples were missing: the sounds are there, the patch is not active. */
    bool playable = false;

    /** Index of the patch in the configuration, or -1. */
    int program = -1;

    /** Tells the audio thread that a block plays another patch than the one before. */
    std::uint64_t serial = 0;

    Sampler sampler;
};

/** Hands the active patch from the activating thread to the audio thread.

    The audio thread pins the published object for one block (an atomic load, an atomic store and
    a second load) and unpins it at the block's end; it never waits, allocates or frees. replace()
    publishes with one exchange and returns the object it replaced only once no block is using it
    any more, so the caller may stop its voices and delete it. If the audio thread is between
    blocks, that is at once; otherwise it is at the end of the block under way.

    The pin is a hazard pointer: all accesses are sequentially consistent, so either the audio
    thread's pin comes before the exchange and replace() sees it, or its second load sees the new
    object and it pins that one instead. One audio thread at a time; replace() callers serialise
    among themselves. */
class PatchPublication
{
public:
    /** Audio thread, at the start of a block: the object to render it with, or null. */
    ActivePatch* pin() noexcept
    {
        auto* patch = published.load (std::memory_order_seq_cst);

        for (;;)
        {
            inUse.store (patch, std::memory_order_seq_cst);
            auto* again = published.load (std::memory_order_seq_cst);

            if (again == patch)
                return patch;

            patch = again;
        }
    }

    /** Audio thread, at the end of the block: everything it did with the pinned object happens
        before replace() hands that object back. */
    void unpin() noexcept { inUse.store (nullptr, std::memory_order_release); }

    /** Publishes next (or nothing) and returns the object it replaces once the audio thread has
        let go of it. */
    std::unique_ptr<ActivePatch> replace (std::unique_ptr<ActivePatch> next)
    {
        auto* old = published.exchange (next.release(), std::memory_order_seq_cst);

        // A block lasts milliseconds; a host that stalls its audio thread stalls this as well,
        // which is what freeing the patch under it would otherwise hide.
        while (old != nullptr && inUse.load (std::memory_order_seq_cst) == old)
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        return std::unique_ptr<ActivePatch> (old);
    }

    /** The published object. Only the thread that publishes may use what it points to. */
    ActivePatch* get() const noexcept { return published.load (std::memory_order_acquire); }

    ~PatchPublication() { delete published.exchange (nullptr); }

private:
    std::atomic<ActivePatch*> published { nullptr };
    std::atomic<ActivePatch*> inUse { nullptr };
};

} // namespace zp
