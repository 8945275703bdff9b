#include "core/i18n.h"
#include "core/join_path.h"
#include "vorn.h"

#include <string.h>

enum { LOCALE_DIR_SIZE = 4096, LANGUAGE_SIZE = 16 };

void init_translations(void)
{
    char dir[LOCALE_DIR_SIZE];
    if (!join_path(dir, sizeof dir, vorn_getdatapath(), "locale"))
        return; // no catalogues found: English
    bindtextdomain(TRANSLATION_DOMAIN, dir);
    // GTK+ takes UTF-8 whatever the locale's character set.
    bind_textdomain_codeset(TRANSLATION_DOMAIN, "UTF-8");
    textdomain(TRANSLATION_DOMAIN);
}

/* The catalogue's header is its translation of the empty text; its
 * "Language:" line is the language gettext settled on, after LANGUAGE's
 * list and the locale's fallbacks (de_AT finds de). */
const char *translation_language(void)
{
    static char language[LANGUAGE_SIZE];
    static bool known;
    if (known)
        return language;
    known = true;
    static const char HEADER_ENTRY[] = ""; // not a text to translate
    const char *header = gettext(HEADER_ENTRY);
    const char *field = strstr(header, "Language: ");
    if (!field || (field != header && field[-1] != '\n'))
        return language;
    field += strlen("Language: ");
    // A code such as "de" or "pt_BR" names a directory: nothing else is taken.
    size_t length = strspn(field, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_@");
    if (length > 0 && length < sizeof language && (field[length] == '\n' || !field[length]))
        memcpy(language, field, length);
    return language;
}
