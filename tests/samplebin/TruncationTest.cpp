/*
 * Checks how a container opens at each possible length, and how loose configuration and picture
 * files are loaded. The first test writes growing prefixes of one container to the same file,
 * reads the directory and loads what it lists, first without streaming and then with it. The
 * second uses a single SampleBin for a run of files, so its steps depend on their order: later
 * checks look at what earlier loads left behind.
 */
#include "ContainerFixture.h"

#include <gtest/gtest.h>

TEST (ContainerTruncation, EveryCutOpensSafely)
{
    zp::SampleBinWriter w;
    w.addEntry ("setup.xml", std::string ("<Instrument/>"));
    w.addEntry ("background.png", pngBytes (2, 2));
    w.addEntry ("knob.png", pngBytes (1, 1));
    w.addEntry ("other", std::string ("zz"));
    w.addSample ("a", 44100, 16, ramp (40));
    w.addSample ("b", 44100, 8, ramp (3100));   // long enough to stream with the smallest settings
    const auto whole = w.toMemoryBlock();
    // The audio comes last: 40 frames of two bytes and 3100 of one byte, 3180 bytes in all. From
    // this length on the directory is complete, however much audio is missing.
    const auto directoryEnd = whole.getSize() - 40 * 2 - 3100;

    TempFolder folder;
    const auto file = folder.getChildFile ("cut.bin");

    for (size_t cut = 0; cut <= whole.getSize(); ++cut)
    {
        SCOPED_TRACE (cut);
        writeBytes (file, whole.getData(), cut);

        SampleBin bin;
        ASSERT_TRUE (bin.open (file.getFullPathName().toStdString()));
        bin.readDirectory();
        ASSERT_EQ (bin.isReady(), cut >= directoryEnd);

        for (bool streaming : { false, true })
        {
            // Dropped first so that the loads below start afresh under the new mode.
            bin.unloadSamples();
            bin.setStreamedLoading (streaming ? std::optional<zp::StreamedLoading> ({ 1024, 1024 }) : std::nullopt);

            for (auto& entry : bin.getSamples())
            {
                bin.loadSample (entry);
                ASSERT_NE (entry.buffer, nullptr);
                // A streamed entry holds only its first 1024 frames in memory, any other its full
                // length, even where the audio is cut off.
                ASSERT_EQ (entry.buffer->getNumSamples(), entry.streamed ? 1024 : entry.lengthInFrames);
            }
        }

        if (bin.isReady())
        {
            // The last frame of "b" is there only in the whole file.
            const auto& b = *bin.findSample ("b");
            // Relies on streaming being the last mode tried above. A frame of "b" is one byte, so
            // a file one byte short already lacks its last frame and must not stream.
            EXPECT_EQ (b.streamed, cut == whole.getSize());
        }
    }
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
    // writeShort puts the low byte first, giving the mark FF FE.
    out.writeShort ((short) 0xfeff);
    for (auto c : juce::String::fromUTF8 ("<I a=\"\xc3\xa9\"/>"))
        out.writeShort ((short) c);
    utf16.replaceWithData (out.getData(), out.getDataSize());
    EXPECT_TRUE (bin.loadConfigurationFromFile (utf16.getFullPathName().toStdString()));
    EXPECT_EQ (bin.getConfigurationText(), "<I a=\"\xc3\xa9\"/>");

    const auto empty = folder.getChildFile ("empty.xml");
    empty.create();
    EXPECT_FALSE (bin.loadConfigurationFromFile (empty.getFullPathName().toStdString()));
    EXPECT_FALSE (bin.loadConfigurationFromFile (folder.getChildFile ("none.xml").getFullPathName().toStdString()));
    // Neither the empty file nor the missing one has replaced the text loaded before.
    EXPECT_EQ (bin.getConfigurationText(), "<I a=\"\xc3\xa9\"/>");

    EXPECT_FALSE (bin.loadBackgroundFromFile (folder.getChildFile ("none.png").getFullPathName().toStdString()));
    EXPECT_FALSE (bin.loadBackgroundFromFile (folder.getFolder().getFullPathName().toStdString()));

    const auto png = folder.getChildFile ("bg.png");
    const auto bytes = pngBytes (6, 5);
    png.replaceWithData (bytes.getData(), bytes.getSize());
    EXPECT_TRUE (bin.loadBackgroundFromFile (png.getFullPathName().toStdString()));
    EXPECT_EQ (bin.getBackgroundImage().getWidth(), 6);

    // The result tells that the file could be read, not that it held a picture: the XML text
    // succeeds and replaces the earlier background with a null image.
    EXPECT_TRUE (bin.loadBackgroundFromFile (utf8.getFullPathName().toStdString()));
    EXPECT_TRUE (bin.getBackgroundImage().isNull());
}
