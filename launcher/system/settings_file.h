// The launcher's settings file, ".tharnaxlaunch" in the preferences
// directory, kept open in ini_file.
#pragma once

#include "vorn.h"

#include <stddef.h>

// Two paths in the preferences directory and the words around them.
enum { SETTINGS_NOTICE_SIZE = 9 * 1024 };

extern "C" {
extern IniFile *ini_file; // the open settings file, or defaults held in memory
}

// The settings file's path; 0 when it does not fit the buffer.
int settings_file_path(char *buf, size_t size);
IniFile *open_ini_file(void);  // opens, recovers, or falls back to memory; never ends
int write_settings_file(void); // 0 when the settings could not be saved
// What became of the settings file that the player has yet to be told, into
// text (SETTINGS_NOTICE_SIZE holds it whole); 0 when there is nothing to
// tell. Told once: the notice is gone afterwards.
int take_settings_notice(char *text, size_t size);
