// Finding the game: the executable "tharnax" in the directories of PATH.
#pragma once

enum { GAME_EXE_NAME_SIZE = 4096 };
extern char *game_dir; // absolute, ends in "/"
extern char game_exe_name[GAME_EXE_NAME_SIZE];

// Fills in game_dir and game_exe_name once; ends with 33 when there is no game.
char *determine_tharnax_path(void);
// 1 when path names an executable regular file; path becomes its real path
// (the caller's buffer holds PATH_MAX bytes).
int test_exec_file(char *path);
