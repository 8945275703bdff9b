// The buttons' table, and the checks that keep it whole: one row per id, in
// the ids' order, each loaded once.
#include "core/buttons.h"
#include "core/i18n.h"
#include "core/web_addresses.h"

#include <iterator>

// tools/make-pixmaps reads the pictures' names, the rectangles and the
// names it paints from these rows, which therefore begin with the id, the
// pictures and the rectangle, and have the name after the tooltip.
constexpr Button button_table[] = {
    {.id = BUTTON_PLAY,
     .pictures = "play",
     .rect = {48, 102, 170, 48},
     .tooltip = N_("Start the game with the options from the dialog"),
     // TRANSLATORS: a button's name, as screen readers say it and as it is
     // painted in capitals on its plaque (make pixmaps): one word for both,
     // short enough for the plaque, as are the names of the buttons after it.
     .name = N_("Play"),
     .action = ACTION_PLAY,
     .load_rank = 0},
    {.id = BUTTON_SETUP,
     .pictures = "setup",
     .rect = {48, 153, 170, 48},
     .tooltip = N_("Open the options dialog"),
     .name = N_("Setup"),
     .action = ACTION_SETUP,
     .load_rank = 1},
    {.id = BUTTON_UPDATES,
     .pictures = "updates",
     .rect = {48, 203, 170, 48},
     .tooltip = N_("Open the game's product page on the Vorn web site"),
     .name = N_("Updates"),
     .action = ACTION_OPEN_PAGE,
     .page = PRODUCT_PAGE_URL,
     .load_rank = 2},
    {.id = BUTTON_README,
     .pictures = "readme",
     .rect = {341, 102, 170, 48},
     .tooltip = N_("Open the game's README in the browser"),
     .name = N_("Readme"),
     .action = ACTION_README,
     .load_rank = 3},
    {.id = BUTTON_FAQ,
     .pictures = "faq",
     .rect = {340, 153, 170, 48},
     .tooltip = N_("Open the game's page on the Vorn FAQ server"),
     .name = N_("FAQ"),
     .action = ACTION_OPEN_PAGE,
     .page = FAQ_PAGE_URL,
     .load_rank = 4},
    {.id = BUTTON_UNINSTALL,
     .pictures = "uninstall",
     .rect = {340, 203, 170, 48},
     .tooltip = N_("Uninstall the game (you are asked twice first)"),
     .name = N_("Uninstall"),
     .action = ACTION_UNINSTALL,
     .load_rank = 5},
    // The names on the crests and the seal are names: never translated.
    {.id = BUTTON_OMBRIX,
     .pictures = "ombrix",
     .rect = {54, 262, 173, 112},
     .tooltip = N_("Open the web site of Ombrix, the game's developer"),
     .name = "Ombrix",
     .action = ACTION_OPEN_PAGE,
     .page = DEVELOPER_HOME_URL,
     .load_rank = 7},
    // Its pictures are loaded before the crest on its left.
    {.id = BUTTON_VORN,
     .pictures = "vorn",
     .rect = {251, 310, 57, 57},
     .tooltip = N_("Open the web site of Vorn, the game's maker"),
     .name = "Vorn",
     .action = ACTION_OPEN_PAGE,
     .page = MAKER_HOME_URL,
     .load_rank = 6},
    {.id = BUTTON_YVREL,
     .pictures = "yvrel",
     .rect = {332, 262, 173, 112},
     .tooltip = N_("Open the web site of Yvrel, the online game service"),
     .name = "Yvrel",
     .action = ACTION_OPEN_PAGE,
     .page = GAME_SERVICE_HOME_URL,
     .load_rank = 8},
    {.id = BUTTON_QUIT,
     .pictures = "power",
     .rect = {410, 385, 120, 33},
     .tooltip = N_("Quit the launcher"),
     // TRANSLATORS: painted beside the power symbol, with very little room:
     // a word of at most about six letters.
     .name = N_("Quit"),
     .action = ACTION_QUIT,
     .load_rank = 9},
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
