// Finding the game, the executable "tharnax" in the directories of PATH,
// and the other programs the launcher runs.
#pragma once

enum { GAME_EXE_NAME_SIZE = 4096 };
extern char *game_dir; // absolute, ends in "/"; null until the game is found
extern char game_exe_name[GAME_EXE_NAME_SIZE];

// Fills in game_dir and game_exe_name once and returns game_dir: the last
// directory of PATH that holds the game wins, an empty element meaning
// "/". Null when PATH holds no game; the caller says so.
char *find_game(void);
// 1 when path names an executable regular file; path becomes its real path
// (the caller's buffer holds PATH_MAX bytes).
int test_exec_file(char *path);
// 1 when PATH holds program as a regular executable file, as the shell
// would find it (the first directory that has it; an empty element is the
// current directory).
int is_in_path(const char *program);
