/*
 * Joins the layers by installing their callbacks in one place; launcher_start_up calls
 * wire_launcher before the interface is loaded, so every hook is set before any event arrives.
 */
#include "app/wiring.h"
#include "app/actions.h"
#include "look/controller_legend.h"
#include "look/dialogs.h"
#include "system/controller.h"
#include "system/screen_reader.h"
#include "window/focus.h"
#include "window/focus_tooltip.h"
#include "window/hotspots.h"
#include "window/navigation.h"

static void run_button_action(int index)
{
    // A negative index such as -1 becomes a huge unsigned value, which run_action treats as
    // outside the table and ends the launcher.
    run_action((unsigned int)index);
}

// In the window that waits for the player (navigation.h); the legend shows
// what they do.
static const ControllerActions controller_actions = {
    .move = navigate,
    .press_a = navigate_press,
    .release_a = navigate_release,
    .drop_a = navigate_cancel,
    .press_b = navigate_back,
    .press_start = navigate_start,
    .press_back = navigate_select,
    .press_x = navigate_delete,
    .press_y = navigate_space,
    .connected = legend_controllers_changed,
    .used = legend_controller_used,
};

void wire_launcher(void)
{
    set_button_press_handler(run_button_action);
    set_controller_actions(&controller_actions);
    install_focus_tooltip();
    // Each dialog that shows hides the focused button's tooltip, so it does not linger over the
    // dialog.
    set_dialog_shown_hook(hide_focus_tooltip);
    set_screen_reader_query(screen_reader_listens);
}
