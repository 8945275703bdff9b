// The launcher's start-up: its identity, the support library, the settings
// file and the interface description with its handlers.
#pragma once

// Sets the identity, starts the support library (which may end the process
// for its own options), opens the settings file and reads the settings.
void init_launcher(int argc, char **argv);
// Builds the interface and connects its handlers; ends with 34 on failure.
void load_interface(void);
