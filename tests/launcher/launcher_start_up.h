// The launcher's start-up as main() does it, for the tests and the idle
// benchmark that run the launcher in their own process.
#pragma once

// GTK+ (which takes its own options out of argv), libglade, the launcher's
// identity and settings, its scale, the interface and the backdrop at that
// scale. The game is not located and the window not shown yet.
void launcher_start_up(int *argc, char ***argv);
