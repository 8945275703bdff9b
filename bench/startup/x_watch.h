// Watching the X server for another program's top-level window: whether it
// is mapped, and whether chosen pixels of it show their expected colours.
#pragma once

#include "xpm_pixel.h"

#include <X11/Xlib.h>
#include <sys/types.h>

// Opens the display named by DISPLAY and makes X errors about windows that
// vanish while being looked at harmless. Null when it cannot be opened.
Display *open_watch_display(void);

// The X server's process id, known when the connection is a local socket;
// else -1.
pid_t x_server_pid(Display *display);

// True when the screen's default visual stores pixels as 0xRRGGBB, the only
// kind that window_shows understands.
bool display_is_rgb24(Display *display);

// The first child of the root window whose name (WM_NAME) is title, or None.
// Without a window manager every top-level window is such a child.
Window find_top_level(Display *display, const char *title);

// True when window is viewable and every probe pixel, in window
// coordinates, shows its colour: the picture has reached the screen.
bool window_shows(Display *display, Window window, const PixelProbe *probes, int count);

// Waits up to timeout_ms until no top-level window is named title any more.
bool wait_until_gone(Display *display, const char *title, int timeout_ms);
