// Web pages in the browser: Netscape when it is in PATH, else the desktop's
// xdg-open, in the background.
#pragma once

// Opens url without waiting for the browser. Returns 0, or -1 when there is
// no browser, the command cannot hold the address, or the shell refused it;
// the reason is said on standard error, and the caller tells the player.
int open_url(const char *url);
