// Where the launcher's layers are joined: what the lower ones announce and
// call back is installed here, in one place, so that none of them needs to
// know the ones above it.
#pragma once

// Installs every callback: a pressed button runs its action, the game
// controllers drive the windows and their legend, the focused button's
// tooltip follows the focus and goes when a dialog shows, the focus asks
// whether a screen reader listens.
void wire_launcher(void);
