/*
 * One thread plays the host and writes five parameters in a loop while the test's own thread ticks
 * the timer shared by five controls and drains the message queue. Nothing is compared while the
 * two overlap. The checks come after the writer is joined and a last tick has carried the final
 * values to the controls.
 */
#include "EditorTestSupport.h"

#include "editor/DBParameterSlider.h"
#include "editor/ParameterFloatSlider.h"
#include "editor/ParameterIntSlider.h"
#include "editor/ParameterKeyRangeMidiKeyboardComponent.h"
#include "editor/ParameterToggleButton.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The host automates parameters on its own threads while the editor's timer reads them on the
// message thread: each value is read and written whole, without a lock.
TEST (EditorConcurrent, HostWritesWhileTheTimerRefreshes)
{
    TempFolder folder;
    TestProcessor processor { folder.getFolder() };
    auto& p = processor->getPluginParameters();

    UIUpdateTimer timer;
    DBParameterSlider gain (timer, *p.gain, 0.25);
    ParameterFloatSlider attack (timer, *p.attackT, " s", 0.25);
    ParameterIntSlider tuneSt (timer, *p.tuneSt, " st", 1.0);
    ParameterToggleButton mono (timer, *p.monoMode);
    ParameterKeyRangeMidiKeyboardComponent keyboard (timer, processor->getKeyboardState(), *p.plRangeShift, *p.ksRangeShift);

    // The timer counts only visible controls as listeners, so hidden ones would leave the ticks
    // with nothing to read.
    for (auto* c : std::initializer_list<juce::Component*> { &gain, &attack, &tuneSt, &mono, &keyboard })
        c->setVisible (true);

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        // Relaxed order is enough here because the flag carries no data: the join orders the
        // host's last writes before the final reads.
        for (int i = 0; ! done.load (std::memory_order_relaxed); ++i)
        {
            // x climbs from 0.00 to 0.99 and wraps, so mono is off up to i = 50 and on from 51 to
            // 99.
            const auto x = (float) (i % 100) / 100.0f;
            p.gain->setValueNotifyingHost (x);
            p.attackT->setValueNotifyingHost (1.0f - x);
            p.tuneSt->setValueNotifyingHost (x);
            p.monoMode->setValueNotifyingHost (x > 0.5f ? 1.0f : 0.0f);
            p.plRangeShift->setValueNotifyingHost (x);
        }
    });

    for (int tick = 0; tick < 300; ++tick)
    {
        timer.timerCallback();
        editortest::runPendingMessages();
    }

    done = true;
    host.join();

    // Once the writes stop, one more tick shows the last values.
    timer.timerCallback();
    editortest::runPendingMessages();
    EXPECT_FLOAT_EQ ((float) attack.getValue(), p.attackT->get());
    EXPECT_EQ ((int) tuneSt.getValue(), p.tuneSt->get());
    EXPECT_EQ (mono.getToggleState(), p.monoMode->get());
    EXPECT_EQ (keyboard.getPlayRangeShift(), p.plRangeShift->get());
}
