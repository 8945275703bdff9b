// The launcher's exit statuses, one per way out.
#pragma once

enum LauncherExit {
    EXIT_PIXMAP_MISSING = 2,
    EXIT_INTERNAL_ERROR = 7,
    EXIT_GAME_NOT_FOUND = 33,
    EXIT_INTERFACE_BROKEN = 34,
    EXIT_WIDGET_MISSING = 99,
};
