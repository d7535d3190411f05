/*
 * Builds small containers, by hand or through SampleBinWriter, and checks what SampleBin makes of
 * their directory: which entries are stored, which are skipped, and when the container counts as
 * ready. The cases sit in a table of make and check functions; a loop writes the made bytes to a
 * temporary file, opens it, reads the directory and hands the SampleBin to check. Ready means that
 * the samples entry was reached and read, even with a count of 0, and is separate from the file
 * having been opened. Two more tests cover the paths given to open.
 */
#include "ContainerFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct DirectoryCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    // Returns void because the ASSERT macros need that; a failed one leaves just this function,
    // and the loop goes on to the next case.
    std::function<void (SampleBin&)> check;
};

// The reader stops at the samples entry, so whatever `before` adds has to come ahead of it to be
// seen. The sample that follows makes the container ready.
juce::MemoryBlock oneSampleContainer (std::function<void (zp::SampleBinWriter&)> before)
{
    zp::SampleBinWriter w;
    before (w);
    w.addSample ("s", 44100, 16, { 0.5f, -0.5f });
    return w.toMemoryBlock();
}

std::vector<DirectoryCase> directoryCases()
{
    return {
        { "entries in order: text, background, named picture, samples",
          [] {
              zp::SampleBinWriter w;
              w.addEntry ("setup.xml", std::string ("<Instrument/>"));
              // This exact name selects the background; the other picture goes into the list of
              // images under its key.
              w.addEntry ("background.png", pngBytes (5, 4));
              w.addEntry ("knob.png", pngBytes (2, 3));
              w.addSample ("a", 44100, 16, { 0.5f });
              return w.toMemoryBlock();
          },
          [] (SampleBin& bin) {
              EXPECT_TRUE (bin.isReady());
              EXPECT_EQ (bin.getConfigurationText(), "<Instrument/>");
              EXPECT_EQ (bin.getBackgroundImage().getWidth(), 5);
              ASSERT_NE (bin.findImage ("knob"), nullptr);
              EXPECT_EQ (bin.findImage ("knob")->getHeight(), 3);
              // The background is kept apart from the named pictures, so knob is the one image
              // counted.
              EXPECT_EQ (bin.getImages().size(), 1u);
              ASSERT_EQ (bin.getSamples().size(), 1u);
              EXPECT_EQ (bin.getSamples()[0].name, "a");
          } },
        { "Background.png is a named picture, not the background",
          [] { return oneSampleContainer ([] (zp::SampleBinWriter& w) { w.addEntry ("Background.png", pngBytes (2, 2)); }); },
          [] (SampleBin& bin) {
              // Names are compared with case, so the capital B makes this an ordinary picture.
              EXPECT_TRUE (bin.getBackgroundImage().isNull());
              ASSERT_NE (bin.findImage ("Background"), nullptr);
              EXPECT_TRUE (bin.findImage ("Background")->isValid());
          } },
        { "key is the name up to the first .png",
          [] { return oneSampleContainer ([] (zp::SampleBinWriter& w) { w.addEntry ("icons/dial.png.old", pngBytes (2, 2)); }); },
          [] (SampleBin& bin) {
              // The key keeps the folder part and loses everything from the first .png on, here
              // ".png.old".
              EXPECT_NE (bin.findImage ("icons/dial"), nullptr);
              EXPECT_EQ (bin.getImages().size(), 1u);
          } },
        { "a 3-byte name png is skipped",
          [] { return oneSampleContainer ([] (zp::SampleBinWriter& w) { w.addEntry ("png", pngBytes (2, 2)); }); },
          [] (SampleBin& bin) {
              // The name has no dot, so there is no .png to cut at and the entry is not stored.
              EXPECT_TRUE (bin.getImages().empty());
              // The reader still has to step over the skipped payload, or it would not find the
              // samples entry behind it.
              EXPECT_TRUE (bin.isReady());
          } },
        { "later picture and later text replace earlier ones",
          [] {
              return oneSampleContainer ([] (zp::SampleBinWriter& w) {
                  // The widths 2 and 7 tell which of the two pictures was kept.
                  w.addEntry ("knob.png", pngBytes (2, 2));
                  w.addEntry ("setup.xml", std::string ("first"));
                  w.addEntry ("knob.png", pngBytes (7, 7));
                  w.addEntry ("setup.xml", std::string ("second"));
              });
          },
          [] (SampleBin& bin) {
              ASSERT_NE (bin.findImage ("knob"), nullptr);
              EXPECT_EQ (bin.findImage ("knob")->getWidth(), 7);
              EXPECT_EQ (bin.getConfigurationText(), "second");
          } },
        { "entries after samples are never read",
          [] {
              auto block = oneSampleContainer ([] (zp::SampleBinWriter&) {});
              // Encoded twice to get both the pointer and the size; the temporary blocks live
              // until the append call has finished.
              block.append (zp::SampleBinWriter::encodeEntry ("setup.xml", juce::MemoryBlock ("late", 4)).getData(),
                            zp::SampleBinWriter::encodeEntry ("setup.xml", juce::MemoryBlock ("late", 4)).getSize());
              return block;
          },
          [] (SampleBin& bin) {
              EXPECT_TRUE (bin.isReady());
              // The appended text is a well-formed entry, so its absence shows that reading ended
              // at samples.
              EXPECT_TRUE (bin.getConfigurationText().empty());
          } },
        { "count 0 is ready with no samples",
          [] { zp::SampleBinWriter w; w.addEntry ("setup.xml", std::string ("x")); return w.toMemoryBlock(); },
          [] (SampleBin& bin) {
              EXPECT_TRUE (bin.isReady());
              EXPECT_TRUE (bin.getSamples().empty());
          } },
        { "duplicate sample names: the earlier record is found",
          [] {
              zp::SampleBinWriter w;
              // The rates differ so that the check can tell the two records apart: 44100 marks the
              // earlier one.
              w.addSample ("dup", 44100, 16, { 0.1f, 0.2f });
              w.addSample ("dup", 48000, 16, { 0.1f, 0.2f, 0.3f });
              return w.toMemoryBlock();
          },
          [] (SampleBin& bin) {
              ASSERT_NE (bin.findSample ("dup"), nullptr);
              EXPECT_EQ (bin.findSample ("dup")->sampleRate, 44100);
              // The lookup by name minds case too.
              EXPECT_EQ (bin.findSample ("Dup"), nullptr);
          } },
        { "a zero byte inside setup.xml ends the text",
          [] {
              return oneSampleContainer ([] (zp::SampleBinWriter& w) {
                  // The size is given because the text holds a zero byte: three letters, the zero
                  // and three letters make 7.
                  w.addEntry ("setup.xml", juce::MemoryBlock ("abc\0def", 7));
              });
          },
          [] (SampleBin& bin) { EXPECT_EQ (bin.getConfigurationText(), "abc"); } },
        { "a zero byte inside an entry name cuts the name",
          [] {
              return oneSampleContainer ([] (zp::SampleBinWriter& w) {
                  // The explicit length keeps the zero byte in the string: 9 + 1 + 4 = 14. Without
                  // it the string would end at setup.xml and the case would test nothing.
                  w.addEntry (std::string ("setup.xml\0junk", 14), std::string ("cut"));
              });
          },
          [] (SampleBin& bin) { EXPECT_EQ (bin.getConfigurationText(), "cut"); } },
        { "size-0 entries store nothing and keep earlier values",
          [] {
              return oneSampleContainer ([] (zp::SampleBinWriter& w) {
                  w.addEntry ("setup.xml", std::string ("kept"));
                  w.addEntry ("knob.png", pngBytes (3, 3));
                  // An empty payload under an unknown name must not stop the reader from reaching
                  // the entries behind it.
                  w.addEntry ("unknown", juce::MemoryBlock());
                  // Comes after the text it could overwrite. A later entry with content does
                  // replace an earlier one; an empty one does not.
                  w.addEntry ("setup.xml", juce::MemoryBlock());
                  w.addEntry ("knob.png", juce::MemoryBlock());
              });
          },
          [] (SampleBin& bin) {
              EXPECT_TRUE (bin.isReady());
              EXPECT_EQ (bin.getConfigurationText(), "kept");
              ASSERT_NE (bin.findImage ("knob"), nullptr);
              EXPECT_EQ (bin.findImage ("knob")->getWidth(), 3);
          } },
        { "a picture that does not decode is a null image",
          [] {
              return oneSampleContainer ([] (zp::SampleBinWriter& w) {
                  w.addEntry ("background.png", std::string ("not a picture"));
                  w.addEntry ("knob.png", std::string ("neither"));
              });
          },
          [] (SampleBin& bin) {
              EXPECT_TRUE (bin.getBackgroundImage().isNull());
              // The key is present even though decoding failed, so a caller has to test the image
              // as well as the pointer.
              ASSERT_NE (bin.findImage ("knob"), nullptr);
              EXPECT_TRUE (bin.findImage ("knob")->isNull());
          } },
        { "the 15-byte file: ready, nothing in it",
          [] { return testsupport::Bytes().bytes ({ 7, 0, 0, 0, 's', 'a', 'm', 'p', 'l', 'e', 's', 0, 0, 0, 0 }).get(); },
          [] (SampleBin& bin) {
              // The bytes are a name length (4), the name (7) and a count (4); unlike other
              // entries, samples has no payload size after its name.
              EXPECT_TRUE (bin.isReady());
              EXPECT_TRUE (bin.getSamples().empty());
              EXPECT_TRUE (bin.getConfigurationText().empty());
              EXPECT_TRUE (bin.getImages().empty());
              EXPECT_TRUE (bin.getBackgroundImage().isNull());
          } },
        { "the given record bytes",
          [] {
              auto block = testsupport::Bytes().bytes ({ 7, 0, 0, 0, 's', 'a', 'm', 'p', 'l', 'e', 's', 1, 0, 0, 0,
                                      0x01, 0x00, 0x00, 0x00, 0x41, 0x44, 0xAC, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00,
                                      0x10, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00 }).get();
              // The checks below expect an offset of 1000 and 100 frames of 2 bytes, so 1000 + 200
              // = 1200 is the exact end of the audio. In a shorter file the reader would bound the
              // frame count below 100. The added bytes are zeroed.
              block.setSize (1200, true);   // the data the record points at
              return block;
          },
          [] (SampleBin& bin) {
              EXPECT_TRUE (bin.isReady());
              ASSERT_EQ (bin.getSamples().size(), 1u);
              const auto& s = bin.getSamples()[0];
              EXPECT_EQ (s.name, "A");
              EXPECT_EQ (s.sampleRate, 44100);
              EXPECT_EQ (s.lengthInFrames, 100);
              EXPECT_EQ (s.bitsPerSample, 16);
              // Counted from the start of the file, not from the end of the directory.
              EXPECT_EQ (s.dataOffset, 1000);
              // The record stores no channel count, so this is the value the reader starts with.
              EXPECT_EQ (s.numChannels, 1);
              // Reading the directory loads no audio; that is left to loadSample.
              EXPECT_EQ (s.buffer, nullptr);
          } },
        { "an empty file is not ready",
          [] { return juce::MemoryBlock(); },
          [] (SampleBin& bin) { EXPECT_FALSE (bin.isReady()); } },
        { "a first name length of 0 is not ready",
          [] { return testsupport::Bytes().bytes ({ 0, 0, 0, 0, 's', 'a', 'm', 'p', 'l', 'e', 's', 0, 0, 0, 0 }).get(); },
          [] (SampleBin& bin) { EXPECT_FALSE (bin.isReady()); } },
        { "no samples entry is not ready, but the text is read",
          [] { return zp::SampleBinWriter::encodeEntry ("setup.xml", juce::MemoryBlock ("t", 1)); },
          [] (SampleBin& bin) {
              // Entries are stored as they are met, so the text is available although the
              // container did not become ready.
              EXPECT_FALSE (bin.isReady());
              EXPECT_EQ (bin.getConfigurationText(), "t");
          } },
    };
}
}

TEST (ContainerDirectory, EdgeCases)
{
    // The returned vector is a temporary, which the range-based loop keeps alive until it ends.
    for (const auto& c : directoryCases())
    {
        SCOPED_TRACE (c.name);
        OpenContainer container (c.make());
        // Holds for the 0-byte file too: opening it succeeds, and its content is judged by
        // readDirectory.
        ASSERT_TRUE (container.opened);
        c.check (container.bin);
    }
}

TEST (ContainerDirectory, OpenFailsForEmptyMissingOrFolderPaths)
{
    TempFolder folder;
    SampleBin bin;

    EXPECT_FALSE (bin.open (""));
    EXPECT_FALSE (bin.open (folder.getChildFile ("missing.bin").getFullPathName().toStdString()));
    EXPECT_FALSE (bin.open (folder.getFolder().getFullPathName().toStdString()));
    // Nothing is open after the three failures; the call has to return and leave the object not
    // ready.
    bin.readDirectory();
    EXPECT_FALSE (bin.isReady());
}

TEST (ContainerDirectory, RelativePathResolvesAgainstTheWorkingFolder)
{
    TempFolder folder;
    zp::SampleBinWriter w;
    w.addSample ("a", 44100, 16, { 0.0f });
    // A fatal check can stand here because the working folder has not been changed yet.
    ASSERT_TRUE (w.writeTo (folder.getChildFile ("rel.bin")));

    // The working folder belongs to the whole process, so it is saved here and put back at the end
    // for the tests that run later.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.getFolder().setAsCurrentWorkingDirectory();

    SampleBin bin;
    // From here on the checks are EXPECT, since a failed ASSERT would return before the working
    // folder is restored.
    EXPECT_TRUE (bin.open ("rel.bin"));
    bin.readDirectory();
    EXPECT_TRUE (bin.isReady());

    previous.setAsCurrentWorkingDirectory();
}
