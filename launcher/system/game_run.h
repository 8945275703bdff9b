// Starting the game and watching its first seconds, so that a game that dies
// at once brings the launcher back with what it said instead of leaving the
// player with nothing.
#pragma once

// Runs command (one shell line) with /bin/sh -c as a child of the launcher in
// a session of its own, standard input from /dev/null, standard output and
// standard error in "last-run.log" in the preferences directory, and hides
// the launcher's window. name says what the child is, for the player
// ("Tharnax").
//
// Does not return when the child ends with status 0 or is still running
// after the watch: the launcher ends with 0 and the game goes on. Returns 1
// when the child ended at once with a failure (the window is back and the
// player has been told) or when a game is being watched already; 0 when the
// child could not be started at all.
int run_game(const char *command, const char *name);
