// Loads the built VST2 module as a host does and checks what a host sees of it.

#include "Vst2Host.h"

#include <gtest/gtest.h>

namespace
{
// The first character lands in the top byte, so fourCC ('Q', 'X', 'R', 'V') gives 0x51585256.
constexpr int fourCC (char a, char b, char c, char d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}
} // namespace

TEST (Vst2Binary, IdentityAndCapabilitiesAsAHostSeesThem)
{
    Vst2Host host (ZP_VST2_MODULE);
    // Has to be an ASSERT: after a failed load getEffect() is null, and start() would dereference
    // it.
    ASSERT_TRUE (host.isLoaded()) << host.getError();

    auto* effect = host.getEffect();
    host.start (44100.0, 512);

    EXPECT_EQ (host.getString (effGetEffectName), "Zantor_Perkal");
    EXPECT_EQ (host.getString (effGetProductString), "Zantor_Perkal");
    EXPECT_EQ (host.getString (effGetVendorString), "Lirmesound");
    EXPECT_EQ (effect->uniqueID, fourCC ('Q', 'X', 'R', 'V'));
    EXPECT_EQ (effect->version, 90);
    EXPECT_EQ (host.dispatch (effGetVendorVersion), 90);
    EXPECT_EQ (host.dispatch (effGetPlugCategory), kPlugCategSynth);

    EXPECT_EQ (effect->numParams, 107);
    EXPECT_GE (effect->numPrograms, 1);
    EXPECT_EQ (effect->numInputs, 0);
    EXPECT_EQ (effect->numOutputs, 2);

    const auto flags = effect->flags;
    EXPECT_TRUE (flags & effFlagsHasEditor);
    EXPECT_TRUE (flags & effFlagsCanReplacing);
    EXPECT_TRUE (flags & effFlagsProgramChunks);
    EXPECT_TRUE (flags & effFlagsIsSynth);
    EXPECT_FALSE (flags & effFlagsCanDoubleReplacing);

    // Compares four characters only, so anything the module puts after "Gain" in the name is
    // accepted.
    EXPECT_EQ (host.getString (effGetParamName, 0).substr (0, 4), "Gain");
}

TEST (Vst2Binary, WithoutAContainerANoteRendersSilence)
{
    Vst2Host host (ZP_VST2_MODULE);
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    host.start (44100.0, 256);
    EXPECT_EQ (host.getEffect()->numPrograms, 1);

    // Note on, channel 1, key 60, velocity 100, at frame 0. It must be sent before process(),
    // which renders the block the event belongs to.
    host.sendMidi ({ { 0x90, 60, 100, 0 } });
    std::vector<float> left, right;
    host.process (left, right, 256);

    for (size_t i = 0; i < left.size(); ++i)
    {
        // An exact comparison, since even a tiny residue is not silence. ASSERT stops at the first
        // bad sample rather than reporting up to 512 of them.
        ASSERT_EQ (left[i], 0.0f);
        ASSERT_EQ (right[i], 0.0f);
    }
}
