// Play: the game, or a dedicated server in a terminal window, started with
// the settings in use. The window hides while the game starts and the
// launcher ends once it is under way; a game that ends at once brings the
// window back with its last words.
#pragma once

// Starts the game with the settings in use; on any failure the launcher
// stays open and says so.
void launch_game(void);

// Runs command (one shell line) as the game (system/game_run.h) with the
// window hidden meanwhile. name says what the child is, for the player
// ("Tharnax").
//
// Does not return when the child ends with status 0 or is still running
// after the watch: the launcher ends with 0 and the game goes on. Returns 1
// when the child ended at once with a failure (the window is back and the
// player has been told) or when a game is being watched already; 0 when the
// child could not be started at all.
int run_game(const char *command, const char *name);
