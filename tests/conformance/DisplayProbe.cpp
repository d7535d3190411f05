// Plain Xlib in a file of its own: its names (Window, Display, None, Bool) clash with JUCE's.

#include "DisplayProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace
{
struct DisplayCloser
{
    // unique_ptr skips its deleter for a null pointer, so a failed XOpenDisplay never reaches
    // XCloseDisplay.
    void operator() (Display* d) const { XCloseDisplay (d); }
};

using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

bool endsWith (const std::string& text, const std::string& ending)
{
    // The size test must come first: with a shorter text the unsigned subtraction would wrap
    // round. An empty ending matches every text.
    return text.size() >= ending.size() && text.compare (text.size() - ending.size(), ending.size(), ending) == 0;
}
} // namespace

namespace displayProbe
{
bool click (int screenX, int screenY)
{
    const DisplayConnection display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (display.get(), &eventBase, &errorBase, &major, &minor))
        return false;

    // Screen -1 means the one the pointer is on. The last argument of these calls is a delay, and
    // CurrentTime is 0, so nothing waits. The motion comes first so that the press lands on the
    // target.
    XTestFakeMotionEvent (display.get(), -1, screenX, screenY, CurrentTime);
    XTestFakeButtonEvent (display.get(), 1, True, CurrentTime);
    XTestFakeButtonEvent (display.get(), 1, False, CurrentTime);
    // Sends the queued requests and waits until the server has processed them. The application
    // clicked on may still have to handle the events.
    XSync (display.get(), False);
    return true;
}

int countWindowsTitled (const std::string& titleOrEnding)
{
    const DisplayConnection display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return 0;

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    // Lists only the direct children of the root window; windows nested deeper are not searched.
    if (XQueryTree (display.get(), DefaultRootWindow (display.get()), &root, &parent, &children, &numChildren) == 0)
        return 0;

    int count = 0;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes;

        if (XGetWindowAttributes (display.get(), children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        // Taken as bytes whatever its type (JUCE writes it as UTF-8, not Latin-1).
        XTextProperty name {};

        if (XGetWMName (display.get(), children[i], &name) != 0 && name.value != nullptr)
        {
            // The length comes from nitems, not from a terminating zero.
            if (endsWith (std::string (reinterpret_cast<const char*> (name.value), name.nitems), titleOrEnding))
                ++count;

            XFree (name.value);
        }
    }

    // Xlib leaves the list null when the root has no children.
    if (children != nullptr)
        XFree (children);

    return count;
}
} // namespace displayProbe
