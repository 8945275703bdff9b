#include "window/hotspots.h"
#include "look/dialogs.h"

Hotspot hotspot_table[BUTTON_COUNT];
int pixmaps_loaded;

static void (*button_press_handler)(int index);

void place_hotspots(void)
{
    for (int i = 0; i < BUTTON_COUNT; i++) {
        const Button &button = button_table[i];
        Hotspot *h = &hotspot_table[i];
        h->x = button.rect.x;
        h->y = button.rect.y;
        h->width = button.rect.width;
        h->height = button.rect.height;
        h->state = LOOK_NORMAL;
    }
}

bool is_inside(const Hotspot *h, double px, double py)
{
    return h->x <= px && px <= h->x + h->width && h->y <= py && py <= h->y + h->height;
}

WindowRect hotspot_in_window(int index)
{
    const Hotspot &h = hotspot_table[index];
    return table_to_window(h.x, h.y, h.width, h.height);
}

void set_button_press_handler(void (*run)(int index))
{
    button_press_handler = run;
}

/* While a dialog is open the main window waits for it, whatever presses:
 * a screen reader's action, a key or the controller. */
void press_button(int index)
{
    if (button_press_handler && !dialog_open())
        button_press_handler(index);
}
