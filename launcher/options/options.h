// The player's settings in use, and the options dialog that shows them and
// reads them back.
#pragma once

#include "core/launch_settings.h"

// The settings in use: read from the settings file at start-up, replaced
// only by the options dialog's OK.
const LaunchSettings *current_settings(void);
void read_current_settings(void);
void replace_current_settings(const LaunchSettings *settings);

// Shows the dialog, filled from the settings in use.
void open_options_dialog(void);
