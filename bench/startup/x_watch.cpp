// Looks at the X server as a client of its own: one round trip per question,
// nothing drawn, no events selected, so the watched program is left alone.
#include "x_watch.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

// The watched program may close its windows at any moment; a BadWindow or
// BadMatch reply then just means "not there".
static int ignore_x_error(Display *, XErrorEvent *)
{
    return 0;
}

Display *open_watch_display(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display)
        return NULL;
    XSetErrorHandler(ignore_x_error);
    // The watched programs are started from this process; they get no share
    // of its connection.
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    return display;
}

Window find_top_level(Display *display, const char *title)
{
    Window root_return, parent, *children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; i++) {
        char *name = NULL;
        if (XFetchName(display, children[i], &name) && name) {
            if (strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

pid_t x_server_pid(Display *display)
{
    struct ucred peer;
    socklen_t size = sizeof peer;
    if (getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.pid <= 0)
        return -1;
    return peer.pid;
}

// 0xRRGGBB pixels: then a pixel value is its colour.
static bool is_rgb24(const Visual *visual)
{
    return visual->red_mask == 0xff0000 && visual->green_mask == 0x00ff00 &&
           visual->blue_mask == 0x0000ff;
}

bool display_is_rgb24(Display *display)
{
    return is_rgb24(DefaultVisual(display, DefaultScreen(display)));
}

bool window_shows(Display *display, Window window, const PixelProbe *probes, int count)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        !is_rgb24(attributes.visual))
        return false;
    for (int i = 0; i < count; i++) {
        XImage *image =
            XGetImage(display, window, probes[i].x, probes[i].y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        if ((pixel & 0xffffffUL) != probes[i].rgb)
            return false;
    }
    return true;
}

bool wait_until_gone(Display *display, const char *title, int timeout_ms)
{
    const struct timespec pause = {0, 1000000};
    for (int waited = 0; waited < timeout_ms; waited++) {
        if (find_top_level(display, title) == None)
            return true;
        nanosleep(&pause, NULL);
    }
    return false;
}
