#pragma once

#include "config/InstrumentConfig.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SampleBin;
struct SampleEntry;

namespace zp
{

class SampleFrames;

/** A sample's loop as voices play it. The seam is rendered here once, so a voice only reads
    frames and wraps its position: frames holds the sample up to the loop end with the last
    `crossfade` frames replaced by a fade into the audio before the loop start, and one frame
    more, the first frame of the loop, which interpolation reads across the seam. The fade keeps
    the level: at equal gain where the two faded stretches are alike, at equal power where they
    are unrelated, and in between by their correlation (unless the curve says which). */
struct SampleLoop
{
    int start = 0;
    int end = 0;
    LoopMode mode = LoopMode::none;
    int crossfade = 0;
    CrossfadeCurve curve = CrossfadeCurve::automatic;
    double correlation = 0.0;    ///< of the two faded stretches, -1 to 1 (0 without a fade)
    std::vector<float> frames;   ///< end + 1 frames

    /** The loop as it can play on a sample of `length` frames: nothing for mode none or when the
        range does not fit the sample (a line for the warning is appended to problems), the fade
        shortened to the audio there is before the loop start and inside the loop. */
    static bool check (LoopConfig& loop, const std::string& sampleName, int length, std::string& problems);

    /** Renders the loop's frames from a held sample's first channel (frames past the held ones
        read as 0), widened to floats only up to the loop end. The loop is one check passed. */
    static std::shared_ptr<const SampleLoop> render (const LoopConfig& loop, const SampleFrames& source);
};

/** The loops of the samples one patch activation builds: each checked and rendered once, however
    many sounds use the sample. A looped sample is loaded whole: a voice wraps back into frames
    it has played, which the streaming ring no longer holds. */
class SampleLoops
{
public:
    explicit SampleLoops (const std::map<std::string, LoopConfig>& configs) : configs (configs) {}

    /** Loads the entry (whole when it loops) and returns its loop, or null. */
    std::shared_ptr<const SampleLoop> load (SampleEntry& entry, SampleBin& bin);

    /** One line per loop that was dropped or changed, empty when all play as given. */
    const std::string& getProblems() const noexcept { return problems; }

private:
    const std::map<std::string, LoopConfig>& configs;
    std::map<std::string, std::shared_ptr<const SampleLoop>> built;
    std::set<std::string> checked;
    std::string problems;
};

} // namespace zp
