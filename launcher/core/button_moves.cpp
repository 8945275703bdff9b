/*
 * Picks the button a focus move reaches using only the rectangles in button_table. Tab and
 * Shift+Tab step through the table's order. An arrow scores each button lying beyond the focused
 * one's edge on that side, and keeps the lowest score.
 */
#include "core/button_moves.h"
#include "core/buttons.h"

struct Span {
    double low, high;
};

/* How far span b lies from span a: 0 when they overlap or touch. */
static double gap_between(Span a, Span b)
{
    if (b.low > a.high)
        return b.low - a.high;
    if (a.low > b.high)
        return a.low - b.high;
    return 0;
}

int button_for_move(int from, FocusMove move)
{
    if (from < 0 || from >= BUTTON_COUNT)
        return -1;
    if (move == FOCUS_NEXT)
        return (from + 1) % BUTTON_COUNT;
    if (move == FOCUS_PREVIOUS)
        return (from + BUTTON_COUNT - 1) % BUTTON_COUNT;
    const ButtonRect &a = button_table[from].rect;
    int best = -1;
    double best_score = 0;
    for (int i = 0; i < BUTTON_COUNT; i++) {
        const ButtonRect &b = button_table[i].rect;
        Span ax = {(double)a.x, (double)a.x + a.width}, ay = {(double)a.y, (double)a.y + a.height};
        Span bx = {(double)b.x, (double)b.x + b.width}, by = {(double)b.y, (double)b.y + b.height};
        double ahead, sideways;
        switch (move) {
        case FOCUS_LEFT: ahead = ax.low - bx.high, sideways = gap_between(ay, by); break;
        case FOCUS_RIGHT: ahead = bx.low - ax.high, sideways = gap_between(ay, by); break;
        case FOCUS_UP: ahead = ay.low - by.high, sideways = gap_between(ax, bx); break;
        case FOCUS_DOWN: ahead = by.low - ay.high, sideways = gap_between(ax, bx); break;
        // FOCUS_NONE lands here on the first row, so no button is chosen.
        default: return -1;
        }
        // A negative ahead means b starts before a's edge; zero (touching) still counts.
        if (i == from || ahead < 0)
            continue;
        // Moving right from Play (x 48..218, y 102..150): Readme scores 123 + 2*0 = 123, while FAQ
        // scores 122 + 2*3 = 128, so Readme wins.
        double score = ahead + 2 * sideways;
        // Strict < keeps the earlier row on a tie.
        if (best < 0 || score < best_score)
            best = i, best_score = score;
    }
    return best;
}
