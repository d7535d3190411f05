// Opens the plug-in's editor in a real window on the X display, as a host would, and saves a
// picture of the window taken from the X server.
//
//   zp_editor_shot --out shot.png [--container Zantor_Perkal.bin | --demo] [--wait-ms 1500] [--about]
//                  [--scale 2]
//
// --scale sizes the window to the layout times that (0.5 to 2), as the corner would; above 1.5 the
// container's double-size pictures are drawn. The user's stored scale is not read or changed.
//
// Exit status 0 only when the window opened and the picture holds more than one colour.
// Needs a display (scripts/ci.d/40-gui-window.sh and scripts/screenshot.sh start Xvfb).

#include "DemoContainer.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <iostream>
#include <set>

namespace
{
int maskShift (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++shift; }
    return shift;
}

/** The pixels of a window (or, with window 0, of the screen) as the X server shows them. */
juce::Image grabWindow (unsigned long window, int x0, int y0, int width, int height)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    juce::Image result;
    XSync (display, False);
    const auto drawable = window != 0 ? (Window) window : DefaultRootWindow (display);

    if (auto* xi = XGetImage (display, drawable, x0, y0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, width, height, false);
        const auto rs = maskShift (xi->red_mask), gs = maskShift (xi->green_mask), bs = maskShift (xi->blue_mask);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto p = XGetPixel (xi, x, y);
                result.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p & xi->red_mask) >> rs),
                                                       (juce::uint8) ((p & xi->green_mask) >> gs),
                                                       (juce::uint8) ((p & xi->blue_mask) >> bs)));
            }

        XDestroyImage (xi);
    }

    XCloseDisplay (display);
    return result;
}

int countColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}

/** Waits on the message loop, then takes the picture and ends the loop. */
struct Shot : public juce::Timer
{
    Shot (juce::Component& c, juce::File o, bool screen) : component (c), out (std::move (o)), wholeScreen (screen) {}

    void timerCallback() override
    {
        stopTimer();

        if (auto* peer = component.getPeer())
        {
            // The screen around the window also shows windows on top of it (the About box).
            const auto area = component.getScreenBounds();
            const auto image = wholeScreen ? grabWindow (0, area.getX(), area.getY(), area.getWidth(), area.getHeight())
                                           : grabWindow ((unsigned long) (juce::pointer_sized_int) peer->getNativeHandle(),
                                                         0, 0, area.getWidth(), area.getHeight());
            colours = countColours (image);
            juce::FileOutputStream stream (out);

            if (image.isValid() && stream.openedOk() && stream.setPosition (0) && stream.truncate().wasOk())
                saved = juce::PNGImageFormat().writeImageToStream (image, stream);
        }

        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    juce::Component& component;
    juce::File out;
    bool wholeScreen;
    bool saved = false;
    int colours = 0;
};

struct Options
{
    juce::File out, container;
    bool demo = false, about = false;
    int waitMs = 1500;
    float scale = 1.0f;
};

bool parse (int argc, char** argv, Options& o)
{
    const auto here = juce::File::getCurrentWorkingDirectory();

    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (a == "--out" && hasValue)            o.out = here.getChildFile (argv[++i]);
        else if (a == "--container" && hasValue) o.container = here.getChildFile (argv[++i]);
        else if (a == "--wait-ms" && hasValue)   o.waitMs = juce::String (argv[++i]).getIntValue();
        else if (a == "--scale" && hasValue)     o.scale = juce::String (argv[++i]).getFloatValue();
        else if (a == "--demo")                  o.demo = true;
        else if (a == "--about")                 o.about = true;
        else return false;
    }

    return o.out != juce::File() && o.scale >= SimpleSamplerComponentAudioProcessorEditor::minScale
           && o.scale <= SimpleSamplerComponentAudioProcessorEditor::maxScale;
}

int run (int argc, char** argv)
{
    Options options;

    if (! parse (argc, argv, options))
    {
        std::cerr << "usage: zp_editor_shot --out <file.png> [--container <file> | --demo] [--wait-ms <ms>] [--about] [--scale 0.5..2]\n";
        return 2;
    }

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << "zp_editor_shot: no display (run it under Xvfb)\n";
        return 2;
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zp_shot", "", false);
    folder.createDirectory();
    // The window's scale is the user's setting: a picture neither follows nor changes it.
    setenv ("ZP_SETTINGS_DIR", folder.getChildFile ("settings").getFullPathName().toRawUTF8(), 1);
    const auto container = folder.getChildFile ("Zantor_Perkal.bin");

    if (options.demo)
    {
        if (! writeDemoContainer (container))
        {
            std::cerr << "zp_editor_shot: could not write the demo container\n";
            return 2;
        }
    }
    else if (options.container != juce::File())
    {
        if (! options.container.copyFileTo (container))
        {
            std::cerr << "zp_editor_shot: could not copy " << options.container.getFullPathName() << "\n";
            return 2;
        }
    }

    int status = 1;
    {
        zp::StderrLoadingReporter reporter;
        SimpleSamplerComponentAudioProcessor processor (folder, &reporter);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

        if (auto* e = dynamic_cast<SimpleSamplerComponentAudioProcessorEditor*> (editor.get()))
            e->setLayoutScale (options.scale);

        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);

        if (options.about)
            if (auto* e = dynamic_cast<SimpleSamplerComponentAudioProcessorEditor*> (editor.get()))
                if (auto* about = dynamic_cast<juce::Button*> (e->findControl ("BuAbout")))
                    about->triggerClick();

        Shot shot (*editor, options.out, options.about);
        shot.startTimer (juce::jmax (100, options.waitMs));
        juce::MessageManager::getInstance()->runDispatchLoop();

        std::cout << "window " << (editor->isOnDesktop() ? "opened" : "did not open") << ", "
                  << editor->getWidth() << " x " << editor->getHeight() << ", " << shot.colours << " colours, "
                  << (shot.saved ? "saved " + options.out.getFullPathName() : juce::String ("not saved")) << std::endl;

        if (shot.saved && shot.colours > 1)
            status = 0;

        editor.reset();
    }

    folder.deleteRecursively();
    return status;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return run (argc, argv);
}
