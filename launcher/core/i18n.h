// The launcher's translations: gettext catalogues in the data directory's
// "locale/", chosen from the player's locale (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG); without one the texts stay English. The support library's own
// texts are never translated: games and tools read them.
#pragma once

#include <libintl.h>

#define TRANSLATION_DOMAIN "tharnaxlaunch"

// A text of the launcher in the player's language.
#define _(text) gettext(text)
// Marks a text for translation where it is defined; _() translates it where
// it is shown.
#define N_(text) text

// Binds the launcher's catalogues once the data directory is known, before
// the first text the player sees (the locale itself is set by GTK+).
void init_translations(void);

// The language of the catalogue in use, as its header names it ("de"), or
// "" when the launcher speaks English.
const char *translation_language(void);
