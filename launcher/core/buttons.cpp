// The buttons' table, and the checks that keep it whole: one row per id, in
// the ids' order, each loaded once.
#include "core/buttons.h"
#include "core/i18n.h"
#include "core/web_addresses.h"

#include <iterator>

// tools/make-pixmaps reads the pictures' names and rectangles from these
// rows, which therefore begin with the id, the pictures and the rectangle.
constexpr Button button_table[] = {
    // id, pictures, rectangle, tooltip, name, action, page, load rank
    {BUTTON_PLAY, "play", {48, 102, 170, 48}, N_("Start the game with the options from the dialog"),
     N_("Play"), ACTION_PLAY, nullptr, 0},
    {BUTTON_SETUP, "setup", {48, 153, 170, 48}, N_("Open the options dialog"), N_("Setup"),
     ACTION_SETUP, nullptr, 1},
    {BUTTON_UPDATES, "updates", {48, 203, 170, 48},
     N_("Open the game's product page on the Vorn web site"), N_("Updates"), ACTION_OPEN_PAGE,
     PRODUCT_PAGE_URL, 2},
    {BUTTON_README, "readme", {341, 102, 170, 48}, N_("Open the game's README in the browser"),
     N_("Readme"), ACTION_README, nullptr, 3},
    {BUTTON_FAQ, "faq", {340, 153, 170, 48}, N_("Open the game's page on the Vorn FAQ server"),
     N_("FAQ"), ACTION_OPEN_PAGE, FAQ_PAGE_URL, 4},
    {BUTTON_UNINSTALL, "uninstall", {340, 203, 170, 48},
     N_("Uninstall the game (you are asked twice first)"), N_("Uninstall"), ACTION_UNINSTALL,
     nullptr, 5},
    // The names on the crests and the seal are names: never translated.
    {BUTTON_OMBRIX, "ombrix", {54, 262, 173, 112},
     N_("Open the web site of Ombrix, the game's developer"), "Ombrix", ACTION_OPEN_PAGE,
     DEVELOPER_HOME_URL, 7},
    {BUTTON_VORN, "vorn", {251, 310, 57, 57}, N_("Open the web site of Vorn, the game's maker"),
     "Vorn", ACTION_OPEN_PAGE, MAKER_HOME_URL, 6},
    {BUTTON_YVREL, "yvrel", {332, 262, 173, 112},
     N_("Open the web site of Yvrel, the online game service"), "Yvrel", ACTION_OPEN_PAGE,
     GAME_SERVICE_HOME_URL, 8},
    {BUTTON_QUIT, "power", {410, 385, 120, 33}, N_("Quit the launcher"), N_("Quit"), ACTION_QUIT,
     nullptr, 9},
};

static_assert(std::size(button_table) == BUTTON_COUNT, "one row for every ButtonId");

constexpr bool rows_in_id_order()
{
    for (int i = 0; i < BUTTON_COUNT; i++)
        if (button_table[i].id != i)
            return false;
    return true;
}
static_assert(rows_in_id_order(), "row i is the button of id i");

constexpr bool each_loaded_once()
{
    for (int rank = 0; rank < BUTTON_COUNT; rank++) {
        int rows = 0;
        for (const Button &b : button_table)
            rows += b.load_rank == rank;
        if (rows != 1)
            return false;
    }
    return true;
}
static_assert(each_loaded_once(), "the load ranks are 0 to BUTTON_COUNT - 1, each once");

constexpr bool every_row_complete()
{
    for (const Button &b : button_table)
        if (!b.pictures || !b.tooltip || !b.name || b.rect.width <= 0 || b.rect.height <= 0 ||
            (b.action == ACTION_OPEN_PAGE) != (b.page != nullptr))
            return false;
    return true;
}
static_assert(every_row_complete(), "pictures, a rectangle, a tooltip, a name; a page to open");

const char *button_tooltip(int index)
{
    return index >= 0 && index < BUTTON_COUNT ? _(button_table[index].tooltip) : nullptr;
}

const char *button_name(int index)
{
    return index >= 0 && index < BUTTON_COUNT ? _(button_table[index].name) : nullptr;
}

ButtonId button_loaded(int rank)
{
    for (const Button &b : button_table)
        if (b.load_rank == rank)
            return b.id;
    return BUTTON_PLAY;
}
