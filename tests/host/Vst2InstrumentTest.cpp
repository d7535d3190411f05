// The built VST2 module with an instrument next to it, driven the way a host drives it: programs
// by name, notes at the right pitch, and a project's chunk carried into a second instance.

#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// The fixture's sine sounds at 440 Hz on key 69 in program 0 and an octave higher in program 1.
double expectedHz (int key, int octaveUp)
{
    return 440.0 * std::pow (2.0, (key - 69) / 12.0 + octaveUp);
}

/** The module and the fixture container copied into a fresh folder, as a user installs them. */
class InstalledPlugin
{
public:
    InstalledPlugin()
    {
        const auto* root = std::getenv ("ZP_TEST_TMP");
        const fs::path base = root != nullptr ? fs::path (root) : fs::temp_directory_path();
        fs::create_directories (base);

        auto pattern = (base / "zp_vst2_XXXXXX").string();
        folder = mkdtemp (pattern.data());
        fs::copy_file (ZP_VST2_MODULE, folder / "libZantor_Perkal.so");
        fs::copy_file (ZP_VST2_FIXTURE, folder / "Zantor_Perkal.bin");
    }

    ~InstalledPlugin()
    {
        std::error_code ignored;
        fs::remove_all (folder, ignored);
    }

    std::string modulePath() const { return (folder / "libZantor_Perkal.so").string(); }

private:
    fs::path folder;
};

/** Plays a key for a while and returns the left channel. */
std::vector<float> playKey (Vst2Host& host, int key, int numBlocks = 16)
{
    std::vector<float> out, left, right;

    for (int b = 0; b < numBlocks; ++b)
    {
        if (b == 0)
            host.sendMidi ({ { 0x90, key, 100, 0 } });

        host.process (left, right, blockSize);
        out.insert (out.end(), left.begin(), left.end());
    }

    host.sendMidi ({ { 0x80, key, 0, 0 } });
    host.process (left, right, blockSize);

    // Let the release (well under half a second in every program) end before the next note.
    for (int b = 0; b < 50; ++b)
        host.process (left, right, blockSize);

    return out;
}

/** Frequency from the mean distance of interpolated upward zero crossings, after the onset. */
double frequencyOf (const std::vector<float>& x)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (size_t i = blockSize; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const auto at = (double) (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);

            if (first < 0.0)
                first = at;
            else
                ++crossings;

            last = at;
        }
    }

    return crossings > 0 ? sampleRate * crossings / (last - first) : 0.0;
}

float peakOf (const std::vector<float>& x)
{
    float level = 0.0f;

    for (auto v : x)
        level = std::max (level, std::abs (v));

    return level;
}
} // namespace

TEST (Vst2Instrument, ProgramsPitchAndAChunkCarriedIntoASecondInstance)
{
    InstalledPlugin plugin;
    constexpr int releaseIndex = 11;   // "releaseT", 0 to 20 s
    std::vector<char> chunk;

    {
        Vst2Host host (plugin.modulePath());
        ASSERT_TRUE (host.isLoaded()) << host.getError();
        auto* effect = host.getEffect();
        host.start (sampleRate, blockSize);

        ASSERT_EQ (effect->numPrograms, 3);
        EXPECT_EQ (host.getString (effGetProgramNameIndexed, 0), "Sine");
        EXPECT_EQ (host.getString (effGetProgramNameIndexed, 1), "Sine up");
        EXPECT_EQ (host.getString (effGetProgramNameIndexed, 2), "Sine long");
        EXPECT_EQ (host.dispatch (effGetProgram), 0);

        const auto atCentre = playKey (host, 69);
        const auto fifthUp = playKey (host, 76);
        EXPECT_GT (peakOf (atCentre), 0.1f);
        EXPECT_NEAR (frequencyOf (atCentre), expectedHz (69, 0), 1.0);
        EXPECT_NEAR (frequencyOf (fifthUp), expectedHz (76, 0), 1.5);

        host.dispatch (effSetProgram, 0, 1);
        EXPECT_EQ (host.dispatch (effGetProgram), 1);
        EXPECT_EQ (host.getString (effGetProgramName), "Sine up");
        const auto octaveUp = playKey (host, 69);
        EXPECT_NEAR (frequencyOf (octaveUp), expectedHz (69, 1), 2.0);

        RecordProperty ("program0_key69_hz", std::to_string (frequencyOf (atCentre)));
        RecordProperty ("program0_key69_peak", std::to_string (peakOf (atCentre)));
        RecordProperty ("program0_key76_hz", std::to_string (frequencyOf (fifthUp)));
        RecordProperty ("program1_key69_hz", std::to_string (frequencyOf (octaveUp)));

        effect->setParameter (effect, releaseIndex, 0.0125f);   // 0.25 s
        chunk = host.getChunk();
    }

    ASSERT_GT (chunk.size(), 9u);
    EXPECT_EQ (std::string (chunk.data(), 4), std::string ("\x56\x43\x32\x21", 4));
    const auto text = std::string (chunk.data() + 8, chunk.size() - 9);
    EXPECT_EQ (text.rfind ("<MYPLUGINSETTINGS patch=\"Sine up\" gain=\"", 0), 0u) << text.substr (0, 80);
    EXPECT_NE (text.find (" releaseT=\"0.012500000186264514923\" "), std::string::npos);
    EXPECT_EQ (chunk.back(), '\0');

    Vst2Host second (plugin.modulePath());
    ASSERT_TRUE (second.isLoaded()) << second.getError();
    auto* effect = second.getEffect();
    second.start (sampleRate, blockSize);
    ASSERT_EQ (second.dispatch (effGetProgram), 0);
    EXPECT_NE (effect->getParameter (effect, releaseIndex), 0.0125f);

    second.setChunk (chunk);

    EXPECT_EQ (second.dispatch (effGetProgram), 1);
    EXPECT_EQ (second.getString (effGetProgramName), "Sine up");
    EXPECT_EQ (effect->getParameter (effect, releaseIndex), 0.0125f);
    const auto restored = playKey (second, 69);
    EXPECT_NEAR (frequencyOf (restored), expectedHz (69, 1), 2.0);
    RecordProperty ("chunk_bytes", std::to_string (chunk.size()));
    RecordProperty ("restored_key69_hz", std::to_string (frequencyOf (restored)));
}
