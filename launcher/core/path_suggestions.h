// Paths offered above the on-screen keyboard for the options dialog's path
// fields: the media mounted for the CD-ROM path, the libGL.so files of the
// system for the GL library, the .cfg files of the game's directory for the
// GameSpy and the dedicated server's configuration files. Plain file system
// work, without the toolkit.
#pragma once

#include "core/launch_settings.h" // the kinds of path field, PathField

enum { MAX_PATH_SUGGESTIONS = 6, PATH_SUGGESTION_SIZE = 512 };

struct PathSuggestions {
    int count;
    char paths[MAX_PATH_SUGGESTIONS][PATH_SUGGESTION_SIZE];
};

// Where to look. root is put before the system's library directories ("" for
// the system itself); mount_table is read with getmntent; user names the
// directory of /run/media/<user>; game_dir ends in "/".
struct SuggestionPlaces {
    const char *root;
    const char *mount_table;
    const char *user;
    const char *game_dir;
};

// The kind of an options dialog entry, by its widget name: what the
// settings' table says of it; the library field's is the renderer's
// library, OpenGL's or Glide's.
PathField path_field_of(const char *entry_name, int opengl);

// Up to MAX_PATH_SUGGESTIONS paths for a field: the first of all that are
// found, sorted, without repeats. Paths too long for a suggestion, not in
// UTF-8 or holding control characters (a line break) are left out.
//  - CD-ROM: the mount points of the table below /media/, /mnt/ and
//    /run/media/<user>/.
//  - GL library: libGL.so* files in /usr/local/lib and one level below it,
//    /usr/lib and up to three levels below it (the multiarch directory and
//    drivers' own, such as x86_64-linux-gnu/nvidia/current), /usr/lib64;
//    the Glide library: libGlide* and libglide* files there.
//  - game configuration: the names of the *.cfg files in the game's
//    directory, which the game finds there by name alone.
void find_path_suggestions(PathField field, const SuggestionPlaces *places,
                           PathSuggestions *out);

// The places of this system: no root, the kernel's mount table, the
// player's login name and the game's directory (null before it is found).
SuggestionPlaces system_suggestion_places(void);
