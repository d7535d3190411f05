/*
 * Paints the editor's pictures with JUCE graphics: strips of knob and toggle frames, and a
 * background that follows an EditorLayout. The strips stack their frames downwards, each drawn by
 * one call to a local helper. The background is painted from back to front, wood first, then
 * header, panels, captions and the keyboard's surround, so the order of its steps decides what
 * stays visible. toPng() turns any of these images into bytes.
 */
#include "EditorPictures.h"

namespace zp
{

namespace
{
const juce::Colour ivory (0xffece4d2), ink (0xff2e241c), brass (0xffe8a33d), walnutLight (0xff4a3425), walnutDark (0xff20150d);

juce::Font font (float height, bool bold)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

// proportion runs from 0 to 1. Angles are radians clockwise from straight up, so the knob sweeps
// 270 degrees, from -135 to 135, and a proportion of 0.5 points straight up.
void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion)
{
    const auto centre = area.getCentre();
    const auto radius = area.getWidth() * 0.5f - 1.5f;
    const auto start = -2.356f, end = 2.356f;
    const auto angle = start + proportion * (end - start);
    // A 48-pixel knob has radius 22.5 and an arc 3.15 wide; at 28 pixels the result would be 1.75,
    // so the minimum of 2 applies.
    const auto arcWidth = juce::jmax (2.0f, radius * 0.14f);

    juce::Path track;
    // The path runs half a stroke inside the radius, so the stroke's outer edge lands on it and
    // stays within the frame.
    track.addCentredArc (centre.x, centre.y, radius - arcWidth * 0.5f, radius - arcWidth * 0.5f, 0.0f, start, end, true);
    g.setColour (juce::Colour (0xffc9bea6));
    g.strokePath (track, juce::PathStrokeType (arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // At the lowest position only the bare track shows.
    if (proportion > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, radius - arcWidth * 0.5f, radius - arcWidth * 0.5f, 0.0f, start, angle, true);
        g.setColour (brass);
        g.strokePath (value, juce::PathStrokeType (arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto body = radius * 0.74f;
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    // The shadow goes first and 1.5 pixels lower, so the body covers all but its lower rim.
    g.fillEllipse (centre.x - body, centre.y - body + 1.5f, body * 2.0f, body * 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4d4640), centre.x, centre.y - body,
                                             juce::Colour (0xff1b1816), centre.x, centre.y + body, false));
    g.fillEllipse (centre.x - body, centre.y - body, body * 2.0f, body * 2.0f);
    g.setColour (juce::Colour (0xff6b625a));
    g.drawEllipse (centre.x - body, centre.y - body, body * 2.0f, body * 2.0f, 1.0f);

    juce::Path pointer;
    // Built pointing up around the origin, because the rotation turns about that point; only then
    // is it moved to the knob's centre. Moving it first would swing it around the image's corner.
    pointer.addRoundedRectangle (-arcWidth * 0.45f, -body * 0.92f, arcWidth * 0.9f, body * 0.55f, arcWidth * 0.45f);
    g.setColour (ivory);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre.x, centre.y));
}

void drawToggle (juce::Graphics& g, juce::Rectangle<float> area, bool on)
{
    const auto box = area.reduced (2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4d4640), box.getX(), box.getY(),
                                             juce::Colour (0xff1b1816), box.getX(), box.getBottom(), false));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colour (0xff6b625a));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    // For a 24-pixel frame the box is 20 wide and the lamp 8, since 6 are taken off each side.
    const auto led = box.reduced (box.getWidth() * 0.3f);

    if (on)
    {
        g.setColour (brass.withAlpha (0.35f));
        g.fillEllipse (led.expanded (2.5f));
        // This colour is for the lamp itself, which the shared fill after the branches draws over
        // the glow.
        g.setColour (brass.brighter (0.3f));
    }
    else
    {
        g.setColour (juce::Colour (0xff57504a));
    }

    g.fillEllipse (led);
}
} // namespace

juce::Image EditorPictures::knobStrip (int size, int frames)
{
    // The image starts transparent, so the background shows through around the round knob.
    juce::Image image (juce::Image::ARGB, size, size * frames, true);
    juce::Graphics g (image);

    // Frame i starts at y = i * size. With 64 frames, frame 0 is at 0 and frame 63 at exactly 1; a
    // single frame gets 0, which avoids dividing by zero.
    for (int i = 0; i < frames; ++i)
        drawKnob (g, juce::Rectangle<float> (0.0f, (float) (i * size), (float) size, (float) size),
                  frames > 1 ? (float) i / (float) (frames - 1) : 0.0f);

    return image;
}

juce::Image EditorPictures::toggleStrip (int size)
{
    juce::Image image (juce::Image::ARGB, size, size * 2, true);
    juce::Graphics g (image);
    drawToggle (g, juce::Rectangle<float> (0.0f, 0.0f, (float) size, (float) size), false);
    // The second frame starts one size down, which fills the double-height image exactly.
    drawToggle (g, juce::Rectangle<float> (0.0f, (float) size, (float) size, (float) size), true);
    return image;
}

juce::Image EditorPictures::background (const EditorLayout& layout, int scale)
{
    // Drawn in layout pixels: a larger scale draws the same picture sharper, not a resampled one.
    juce::Image image (juce::Image::RGB, layout.width * scale, layout.height * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    const auto w = (float) layout.width, h = (float) layout.height;

    g.setGradientFill (juce::ColourGradient (walnutLight, 0.0f, 0.0f, walnutDark, 0.0f, h, false));
    g.fillAll();

    // Grain: long, gently waving lines, a little lighter or darker than the wood.
    juce::Random rng (4242);

    // The fixed seed repeats the same grain on each run. Every line takes five random numbers in a
    // set order, so adding, dropping or moving a call changes the lines that follow.
    for (int i = 0; i < 90; ++i)
    {
        juce::Path grain;
        const auto y0 = rng.nextFloat() * h;
        const auto amplitude = 2.0f + rng.nextFloat() * 6.0f;
        const auto period = 180.0f + rng.nextFloat() * 400.0f;
        grain.startNewSubPath (0.0f, y0);

        // One point every 8 pixels is enough for these long waves, and adding i shifts each line's
        // phase so that neighbours do not run in step.
        for (float x = 8.0f; x <= w; x += 8.0f)
            grain.lineTo (x, y0 + amplitude * std::sin (x / period * juce::MathConstants<float>::twoPi + (float) i));

        g.setColour ((i % 2 == 0 ? juce::Colours::black : juce::Colours::white).withAlpha (0.03f + rng.nextFloat() * 0.04f));
        g.strokePath (grain, juce::PathStrokeType (0.8f + rng.nextFloat() * 1.5f));
    }

    // Header: the reload buttons sit at its left edge, the About button at its right.
    g.setColour (ivory);
    g.setFont (font (26.0f, true));
    g.drawText ("ZANTOR_PERKAL", 160, 8, 400, 32, juce::Justification::centredLeft);
    g.setColour (brass);
    g.setFont (font (14.0f, false));
    g.drawText (layout.subtitle, 400, 14, 300, 22, juce::Justification::centredLeft);
    g.setColour (brass.withAlpha (0.6f));
    g.fillRect (16.0f, 46.0f, w - 32.0f, 1.0f);

    // Each panel's shadow lies 3 pixels lower and is painted before its face, which would
    // otherwise be darkened.
    for (const auto& p : layout.panels)
    {
        const auto r = p.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (r.translated (0.0f, 3.0f), 6.0f);
        g.setGradientFill (juce::ColourGradient (ivory.brighter (0.05f), 0.0f, r.getY(), ivory.darker (0.08f), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (brass.withAlpha (0.7f));
        g.fillRect (r.getX() + 10.0f, r.getY() + 21.0f, r.getWidth() - 20.0f, 1.0f);
    }

    // Must come after the panels, whose opaque faces would cover the text.
    for (const auto& c : layout.captions)
    {
        g.setColour (c.heading ? ink : ink.withAlpha (0.75f));
        g.setFont (font (c.heading ? 12.5f : 11.5f, c.heading));
        g.drawText (c.text, c.bounds, c.heading ? juce::Justification::centredLeft : juce::Justification::centred);
    }

    // Only a dark surround, 4 pixels wider on each side; the keys are a control placed over it.
    const auto keys = layout.keyboardArea.toFloat().expanded (4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (keys, 5.0f);
    return image;
}

juce::MemoryBlock EditorPictures::toPng (const juce::Image& image)
{
    // The picture is encoded in memory, and the returned block holds its own copy of the bytes,
    // independent of the stream.
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

} // namespace zp
