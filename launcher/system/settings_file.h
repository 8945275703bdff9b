// The launcher's settings file, ".tharnaxlaunch" in the preferences
// directory, kept open in ini_file (launcher.h).
#pragma once

#include "vorn.h"

IniFile *open_ini_file(void);    // opens, recovers, or falls back to memory; never ends
int write_settings_file(void);   // 0 when the settings could not be saved
void show_settings_notice(void); // tells the player what became of the settings file
