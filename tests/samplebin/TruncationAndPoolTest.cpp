/*
 * Checks the container reader on files cut at every length, the pool of ring buffers behind
 * streaming, and configuration and background files loaded from disk on their own. The cut test
 * writes a growing prefix of one container and loads whatever the directory still lists, with
 * streaming off and then on. The pool test is one long sequence: each step relies on which rings
 * the steps before it left held or free, so its parts cannot be reordered.
 */
#include "ContainerFixture.h"

#include <gtest/gtest.h>

using zp::SampleBinWriter;

TEST (ContainerTruncation, EveryCutOpensSafely)
{
    SampleBinWriter w;
    w.addEntry ("setup.xml", std::string ("<Instrument/>"));
    w.addEntry ("background.png", pngBytes (2, 2));
    w.addEntry ("knob.png", pngBytes (1, 1));
    w.addEntry ("other", std::string ("zz"));
    w.addSample ("a", 44100, 16, ramp (40));
    w.addSample ("b", 44100, 8, ramp (3100));   // long enough to stream with the smallest settings
    const auto whole = w.toMemoryBlock();
    // Sample data comes last: 40 frames of 2 bytes and 3100 of 1 byte, 3180 bytes in all. What
    // lies before it is the entries and the directory.
    const auto directoryEnd = whole.getSize() - 40 * 2 - 3100;

    TempFolder folder;
    const auto file = folder.getChildFile ("cut.bin");

    // Runs from an empty file to the complete one, both included.
    for (size_t cut = 0; cut <= whole.getSize(); ++cut)
    {
        SCOPED_TRACE (cut);
        writeBytes (file, whole.getData(), cut);

        SampleBin bin;
        ASSERT_TRUE (bin.open (file.getFullPathName().toStdString()));
        bin.readDirectory();
        // Missing sample data does not matter here; the bin is ready as soon as the directory is
        // complete.
        ASSERT_EQ (bin.isReady(), cut >= directoryEnd);

        for (bool streaming : { false, true })
        {
            // Entries loaded in the round before are dropped first, so each is loaded anew under
            // the settings that follow.
            bin.unloadSamples();
            bin.setStreamingSettings (streaming, 1, 1024, 1024, 512);

            // Runs for a cut directory too, where the records that were still complete are listed.
            for (auto& entry : bin.getSamples())
            {
                bin.loadSample (entry);
                ASSERT_NE (entry.buffer, nullptr);
                // A streamed entry holds just its preload. The length is read after loading, which
                // may have shortened it.
                ASSERT_EQ (entry.buffer->getNumSamples(), entry.streamed ? 1024 : entry.lengthInFrames);
            }
        }

        if (bin.isReady())
        {
            // The last frame of "b" is there only in the whole file.
            const auto& b = *bin.findSample ("b");
            // The last round above had streaming on, so this is its outcome. A frame of "b" is one
            // byte, and losing that one byte is enough for it not to be streamed.
            EXPECT_EQ (b.streamed, cut == whole.getSize());
        }
    }
}

TEST (RingPool, SettingsAndAcquireRelease)
{
    SampleBin bin;
    EXPECT_FALSE (bin.isStreamingEnabled());
    // -1 stands for no preload limit in force, as streaming is off.
    EXPECT_EQ (bin.getPreloadFrames(), -1);
    EXPECT_EQ (bin.getLoadFrames(), 0);
    EXPECT_EQ (bin.acquireRingBuffer(), nullptr);

    bin.setStreamingSettings (true, 4, 100, 100, 100);
    EXPECT_TRUE (bin.isStreamingEnabled());
    // Values of 100 are raised to the minimum: 1024 for preload and load, 512 for the point of the
    // next load.
    EXPECT_EQ (bin.getPreloadFrames(), 1024);
    EXPECT_EQ (bin.getLoadFrames(), 1024);
    EXPECT_EQ (bin.getLoadAtFramesLeft(), 512);
    EXPECT_EQ (bin.getNumRingBuffers(), 4);
    EXPECT_EQ (bin.getPoolSize(), 4);

    // Free rings large enough are reused: activating again does not grow the pool.
    bin.setStreamingSettings (true, 4, 100, 100, 100);
    EXPECT_EQ (bin.getPoolSize(), 4);

    std::vector<DfdRingBuffer*> held;

    // Takes rings until the pool is empty; the pool then gives null and does not grow.
    while (auto* ring = bin.acquireRingBuffer())
    {
        EXPECT_EQ (ring->getAudio().getNumSamples(), 2048);
        EXPECT_EQ (ring->getAudio().getNumChannels(), 1);
        EXPECT_EQ (ring->getFrames(), ring->getAudio().getReadPointer (0));
        EXPECT_FALSE (ring->isFree());
        held.push_back (ring);
    }

    ASSERT_EQ (held.size(), 4u);
    EXPECT_EQ (bin.acquireRingBuffer(), nullptr);

    // A half counts as held only for the generation it was published under, and releasing the ring
    // ends that.
    const auto holder = held[2]->getGeneration();
    held[2]->publish (1, holder, 0);
    ASSERT_TRUE (held[2]->holds (1, holder, 0));
    bin.releaseRingBuffer (*held[2]);
    EXPECT_TRUE (held[2]->isFree());

    for (const auto half : { 0, 1 })
        EXPECT_FALSE (held[2]->holds (half, holder, 0)) << "a released ring holds no half";

    // A ring a load of its earlier holder is still on its way to comes after every idle ring,
    // but a note gets it rather than none; its generation moves on, so that load is stale.
    bin.releaseRingBuffer (*held[3]);
    held[2]->loadQueued();
    // Both rings are free and held[2] comes first in the pool, yet its pending load puts it behind
    // held[3].
    EXPECT_EQ (bin.acquireRingBuffer(), held[3]);
    const auto generation = held[2]->getGeneration();
    EXPECT_EQ (bin.acquireRingBuffer(), held[2]);
    EXPECT_NE (held[2]->getGeneration(), generation);
    EXPECT_EQ (bin.acquireRingBuffer(), nullptr);
    held[2]->loadDone();
    bin.releaseRingBuffer (*held[2]);
    EXPECT_EQ (bin.acquireRingBuffer(), held[2]);   // first free in pool order

    // Only the shortfall is allocated: one ring free, three more wanted.
    bin.releaseRingBuffer (*held[0]);
    // Rings 1, 2 and 3 are held and only ring 0 is free, so three are added to the four.
    bin.setStreamingSettings (true, 4, 100, 100, 100);
    EXPECT_EQ (bin.getPoolSize(), 7);

    // Larger loads: free rings too small are dropped, held ones stay.
    for (auto* ring : held)
        if (! ring->isFree())
            bin.releaseRingBuffer (*ring);

    // Now one ring is held and six are free. Loads of 4096 frames need rings of 8192, so the six
    // of 2048 go, two new ones come and the held one stays: three. The other pointers in held must
    // not be used after this.
    held[1]->acquire();
    bin.setStreamingSettings (true, 2, 100, 4096, 100);
    EXPECT_EQ (bin.getPoolSize(), 3);
    bin.releaseRingBuffer (*held[1]);

    // Switching off resets the settings but leaves the allocated rings in the pool.
    bin.setStreamingSettings (false, 4, 50000, 50000, 50000);
    EXPECT_FALSE (bin.isStreamingEnabled());
    EXPECT_EQ (bin.getPreloadFrames(), -1);
    EXPECT_EQ (bin.getLoadFrames(), 0);
    EXPECT_EQ (bin.getNumRingBuffers(), 0);
    EXPECT_EQ (bin.getLoadAtFramesLeft(), 0);
    EXPECT_EQ (bin.getPoolSize(), 3);
}

TEST (LooseFiles, ConfigurationTextAndBackground)
{
    TempFolder folder;
    SampleBin bin;

    const auto utf8 = folder.getChildFile ("a.xml");
    const std::string text ("<Instrument name=\"\xc3\xa9\"/>");
    writeBytes (utf8, text.data(), text.size());
    EXPECT_TRUE (bin.loadConfigurationFromFile (utf8.getFullPathName().toStdString()));
    EXPECT_EQ (bin.getConfigurationText(), "<Instrument name=\"\xc3\xa9\"/>");

    // UTF-16 little-endian with a byte-order mark.
    const auto utf16 = folder.getChildFile ("b.xml");
    juce::MemoryOutputStream out;
    // Written low byte first, so the file begins with FF FE.
    out.writeShort ((short) 0xfeff);
    for (auto c : juce::String::fromUTF8 ("<I a=\"\xc3\xa9\"/>"))
        out.writeShort ((short) c);
    utf16.replaceWithData (out.getData(), out.getDataSize());
    EXPECT_TRUE (bin.loadConfigurationFromFile (utf16.getFullPathName().toStdString()));
    EXPECT_EQ (bin.getConfigurationText(), "<I a=\"\xc3\xa9\"/>");

    const auto empty = folder.getChildFile ("empty.xml");
    empty.create();
    // An empty file and a missing one both fail, and the text of the last successful load stays.
    EXPECT_FALSE (bin.loadConfigurationFromFile (empty.getFullPathName().toStdString()));
    EXPECT_FALSE (bin.loadConfigurationFromFile (folder.getChildFile ("none.xml").getFullPathName().toStdString()));
    EXPECT_EQ (bin.getConfigurationText(), "<I a=\"\xc3\xa9\"/>");

    EXPECT_FALSE (bin.loadBackgroundFromFile (folder.getChildFile ("none.png").getFullPathName().toStdString()));
    EXPECT_FALSE (bin.loadBackgroundFromFile (folder.getFolder().getFullPathName().toStdString()));

    const auto png = folder.getChildFile ("bg.png");
    const auto bytes = pngBytes (6, 5);
    png.replaceWithData (bytes.getData(), bytes.getSize());
    EXPECT_TRUE (bin.loadBackgroundFromFile (png.getFullPathName().toStdString()));
    EXPECT_EQ (bin.getBackgroundImage().getWidth(), 6);

    // An XML file can be read but is no picture: the call reports success, and the earlier
    // background gives way to a null image.
    EXPECT_TRUE (bin.loadBackgroundFromFile (utf8.getFullPathName().toStdString()));
    EXPECT_TRUE (bin.getBackgroundImage().isNull());
}
