#pragma once

// What the suite does and sees on the X display itself, past any host's framework: a click of the
// pointer, and the windows that modules leave on the screen.

#include <string>

namespace displayProbe
{
/** Moves the pointer to a point of the screen and clicks the left button there, through the X
    test extension. False when there is no display or it lacks the extension. */
bool click (int screenX, int screenY);

/** The shown top-level windows whose title is the given text or ends with it. */
int countWindowsTitled (const std::string& titleOrEnding);
} // namespace displayProbe
