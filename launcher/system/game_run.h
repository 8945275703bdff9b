// Starting the game and watching its first seconds, so that a game that dies
// at once brings the launcher back with what it said instead of leaving the
// player with nothing. The launcher's window is the caller's: it hides it
// while the game starts, and shows it again, with the report, when the
// game ended at once.
#pragma once

#include <stddef.h>

enum {
    // The preference path (at most 4095 characters), "/", the log's name
    // and ".1".
    GAME_LOG_PATH_SIZE = 4096 + 16,
};

// A game being started.
struct GameRun {
    int pid;
    int log_fd;                        // -1: its output goes to standard error
    char log_path[GAME_LOG_PATH_SIZE]; // "" without a log
    int wait_status;                   // how it ended, as waitpid says
};

// How its first seconds went.
enum GameStart {
    GAME_UNDER_WAY,     // still running after the watch, or ended with status 0
    GAME_ENDED_AT_ONCE, // ended with a failure within the watch
};

// Runs command (one shell line) with /bin/sh -c as a child of the launcher in
// a session of its own, standard input from /dev/null, standard output and
// standard error in "last-run.log" in the preferences directory (the log
// before kept as "last-run.log.1"). name says what the child is, for the
// player ("Tharnax"). Returns 1 once the child runs; 0 when it could not be
// started at all, said on standard error.
int start_game(const char *command, const char *name, GameRun *run);

// Waits a few seconds for the child with the main loop turning, so that the
// launcher stays alive (its window hidden, its dialogs working).
GameStart watch_game(GameRun *run);

// What to tell the player of a game that ended at once: how it ended, its
// last lines, where its whole output is; valid UTF-8, its lines meant to be
// shown as lines. Said in a line on standard error as well. Closes the log.
// Free the text with g_free.
char *report_early_end(GameRun *run, const char *name);
