// Whether a screen reader listens to the launcher: a client of the
// accessibility bus (AT-SPI) that has asked for the focus's events. The
// accessibility bridge keeps such a list to send only what someone hears,
// but does not share it; the registry it comes from does, and says when a
// listener comes or goes.
#pragma once

// Starts watching in the background, where the accessibility bridge is
// loaded into the launcher (a desktop with accessibility on); elsewhere it
// does nothing, and nobody listens. Once is enough: after the window's
// first paint, which need not wait for it.
void watch_screen_readers(void);

// Whether a reader listens now, as the registry said last. Costs nothing.
bool screen_reader_listens(void);
