/* The library's start-up, the process-wide configuration of key/value pairs
 * (from the userprofile.txt files and the command line), the registered
 * command-line options with their parser and usage text. */
#include "vorn.h"
#include "vorn_index.h"
#include "vorn_ini_internal.h"
#include "vorn_maker.h"

#include <errno.h>
#include <ctype.h>
#include <getopt.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

enum {
    PATH_SIZE = 4096,
    OPTION_SLOTS = 256, // the last slot always stays zero: the parser's end marker
    MAX_OPTIONS = OPTION_SLOTS - 1,
    SHORT_OPTIONS_SIZE = 512,
    /* An option without a short letter carries this plus its slot as the code
     * the parser reports, above every character, so that each option is told
     * apart by its own entry (a missing argument included). */
    FIRST_LETTERLESS_CODE = 256,
};

struct ConfigEntry {
    char *key;
    char *value;
    ConfigEntry *next; /* in the order first set */
    ConfigEntry *prev;
    size_t key_length;
    uint32_t hash; /* of the key */
};

/* Inserting either key of a pair removes the other. */
static const char *const exclusive_pairs[][2] = {
    {"fullscreen", "windowed"},
};

static ConfigEntry *config_list;
static ConfigEntry *config_last;
static VornIndex config_index; /* every entry, by its key */
static char *default_value;

static struct option option_table[OPTION_SLOTS];
static int takes_optional_argument[OPTION_SLOTS];
static const char *option_description[OPTION_SLOTS];
static int option_count;
static char **remaining_arguments;

/* ---- the configuration list ---- */

struct Key {
    const char *text;
    size_t length;
    uint32_t hash;
};

static Key key_of(const char *text)
{
    size_t length = strlen(text);
    Key key = {text, length, vorn_name_hash(text, length)};
    return key;
}

/* 1 when two keys are equal ignoring case. */
static int same_key(const Key *a, const Key *b)
{
    return a->length == b->length && vorn_name_equal(a->text, b->text, a->length);
}

static int entry_has_key(const void *record, const void *wanted)
{
    const ConfigEntry *entry = (const ConfigEntry *)record;
    const Key *key = (const Key *)wanted;
    return entry->key_length == key->length && vorn_name_equal(entry->key, key->text, key->length);
}

/* The entry whose key equals key ignoring case, or none. */
static ConfigEntry *find_entry(const Key *key)
{
    return (ConfigEntry *)vorn_index_find(&config_index, key->hash, entry_has_key, key);
}

/* A new entry that cannot be allocated ends the program as a failed
 * assertion of the expression, in the words of the C library's assert, naming
 * this file, the line and the function where it failed. Unlike assert it
 * stays in a build without checks (NDEBUG). */
[[noreturn]] static void allocation_failed(const char *expression, const char *file,
                                           unsigned int line, const char *function)
{
    fprintf(stderr, "%s: %s:%u: %s: Assertion `%s' failed.\n", program_invocation_short_name, file,
            line, function, expression);
    abort();
}

#define ASSERT_ALLOCATED(pointer)                                                                  \
    do {                                                                                           \
        if (!(pointer))                                                                            \
            allocation_failed(#pointer, __FILE_NAME__, __LINE__, __func__);                        \
    } while (0)

static void set_entry_value(ConfigEntry *entry, const char *value)
{
    if (!value) {
        free(entry->value);
        entry->value = NULL;
        return;
    }
    char *text = (char *)realloc(entry->value, strlen(value) + 1);
    if (!text) {
        perror("vorn_insertconfig"); // the entry keeps its old value
        return;
    }
    strcpy(text, value);
    entry->value = text;
}

static void delete_entry(const Key *key)
{
    ConfigEntry *entry = find_entry(key);
    if (!entry)
        return;
    vorn_index_remove(&config_index, entry, entry->hash);
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        config_list = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        config_last = entry->prev;
    free(entry->key);
    free(entry->value);
    free(entry);
}

void vorn_insertconfig(const char *key_text, const char *value)
{
    if (!key_text)
        return;
    Key key = key_of(key_text);
    for (const auto &pair : exclusive_pairs) {
        Key first = key_of(pair[0]), second = key_of(pair[1]);
        if (same_key(&key, &first))
            delete_entry(&second);
        else if (same_key(&key, &second))
            delete_entry(&first);
    }

    ConfigEntry *entry = find_entry(&key);
    if (entry) {
        set_entry_value(entry, value);
        return;
    }

    // Room in the index first: an entry that cannot be found is as good as
    // one that cannot be allocated.
    ConfigEntry *pip =
        vorn_index_make_room(&config_index, 1) ? (ConfigEntry *)malloc(sizeof *pip) : NULL;
    ASSERT_ALLOCATED(pip);
    pip->key = strdup(key_text);
    ASSERT_ALLOCATED(pip->key);
    pip->value = NULL;
    if (value) {
        pip->value = strdup(value);
        ASSERT_ALLOCATED(pip->value);
    }
    pip->key_length = key.length;
    pip->hash = key.hash;
    pip->next = NULL;
    pip->prev = config_last;
    if (config_last)
        config_last->next = pip;
    else
        config_list = pip;
    config_last = pip;
    vorn_index_add(&config_index, pip, pip->hash);
}

void vorn_deleteconfig(const char *key_text)
{
    if (!key_text)
        return;
    Key key = key_of(key_text);
    delete_entry(&key);
}

void vorn_configdefault(const char *value)
{
    free(default_value);
    default_value = value ? strdup(value) : NULL;
}

/* ---- typed lookups ---- */

/* The entry of a key, or none; none for a null key. */
static ConfigEntry *entry_of(const char *key_text)
{
    if (!key_text)
        return NULL;
    Key key = key_of(key_text);
    return find_entry(&key);
}

const char *vorn_getconfig_str(const char *key)
{
    ConfigEntry *entry = entry_of(key);
    return entry ? entry->value : default_value;
}

int vorn_getconfig_bool(const char *key)
{
    static const char *const false_words[] = {"false", "no", "off", "0", ""};
    const char *text = vorn_getconfig_str(key);
    if (!text)
        return 0;
    for (const char *word : false_words)
        if (strcasecmp(text, word) == 0)
            return 0;
    return 1;
}

int vorn_getconfig_int(const char *key)
{
    const char *text = vorn_getconfig_str(key);
    return text ? (int)strtol(text, NULL, 10) : 0;
}

/* Numbers in files and on command lines are written with a decimal point,
 * whatever locale the game has chosen for its own texts. */
double vorn_getconfig_float(const char *key)
{
    static locale_t c_numbers;
    const char *text = vorn_getconfig_str(key);
    if (!text)
        return 0.0;
    if (!c_numbers)
        c_numbers = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return c_numbers ? strtod_l(text, NULL, c_numbers) : strtod(text, NULL);
}

int vorn_getconfig_optstr(const char *key, const char **value)
{
    ConfigEntry *entry = entry_of(key);
    if (value)
        *value = entry ? entry->value : NULL;
    return entry != NULL;
}

/* ---- the userprofile.txt files ---- */

/* Loads the key lines before the first section header of one profile file;
 * a missing or rejected file is skipped. */
static void load_profile(const char *name)
{
    IniFile *file = vorn_openinifile_internal(name, 1);
    if (!file)
        return;
    IniLineIterator *it = vorn_begin_iniline(file, NULL);
    const char *key, *value;
    while (vorn_get_iniline(it, &key, &value)) {
        vorn_insertconfig(key, value);
        vorn_next_iniline(it);
    }
    vorn_free_iniline(it);
    vorn_closeinifile(file);
}

/* "<dir>/<name>" into a path buffer; 0 when it does not fit. */
static int compose_profile_name(char *buf, const char *format, const char *dir, const char *name)
{
    int n = snprintf(buf, PATH_SIZE, format, dir, name);
    return n >= 0 && n < PATH_SIZE;
}

void vorn_initconfig(void)
{
    char name[PATH_SIZE];
    vorn_configdefault("");
    // Later files win: the home's, then the data directory's, then the game's.
    if (compose_profile_name(name, "%s/.vorn/%s", vorn_gethomedir(), "userprofile.txt"))
        load_profile(name);
    if (compose_profile_name(name, "%s/%s", vorn_getdatapath(), "userprofile.txt"))
        load_profile(name);
    if (compose_profile_name(name, "%s/%s", vorn_getprefpath(), "userprofile.txt"))
        load_profile(name);
}

int vorn_writeconfig(const char *path)
{
    char name[PATH_SIZE];
    if (!path) {
        if (!compose_profile_name(name, "%s/%s", vorn_getprefpath(), "userprofile.txt"))
            return 0;
        path = name;
    } else if (strlen(path) >= PATH_SIZE) {
        return 0;
    }
    // Built in memory and written whole: the old file stays as it was until
    // the new one is complete, and an entry the file cannot hold (its message
    // names it) leaves it so too. The lines stand before any header, where
    // the profile is read from.
    IniFile *file = vorn_ini_new_in_memory(path, 1);
    if (!file)
        return 0;
    int stored = 1;
    for (ConfigEntry *entry = config_list; entry && stored; entry = entry->next)
        stored = vorn_putinistring(file, NULL, entry->key, entry->value);
    int written = stored && vorn_writeinifile(file, path);
    vorn_closeinifile(file);
    return written;
}

/* ---- start-up ---- */

void vorn_initialize_noparse(int argc, char **argv)
{
    vorn_releaseroot();
    vorn_initsignals();
    vorn_initpaths(argc > 0 && argv && argv[0] ? argv[0] : "");
    vorn_initconfig();
}

char **vorn_initialize(int argc, char **argv, const char *extra)
{
    vorn_initialize_noparse(argc, argv);
    vorn_register_stdoptions();
    return vorn_parseargs(argc, argv, extra);
}

/* ---- options ---- */

/* The option's short letter, 0 when it has none. */
static int option_letter(int i)
{
    return option_table[i].val < FIRST_LETTERLESS_CODE ? option_table[i].val : 0;
}

/* The owner of a letter the parser keeps for itself, or none: "?" and ":"
 * are its answers for an unknown option and a missing argument, and the
 * library acts on the standard options' letters whoever registers them. */
static const char *reserved_letter_owner(char letter, const char *name)
{
    static const struct {
        char letter;
        const char *option;
    } library_letters[] = {{'h', "help"}, {'v', "version"}, {'u', "update"}, {'t', "trovek"}};
    if (letter == '?' || letter == ':')
        return "the option parser";
    for (const auto &entry : library_letters)
        if (letter == entry.letter && strcmp(name, entry.option) != 0)
            return entry.option;
    return NULL;
}

/* A name registered before refuses the new option; a letter registered before
 * stays with its first owner and the new option gets none, and so does a
 * letter the parser keeps for itself. */
void vorn_registeroption_as(const char *name, char letter, const char *description, int kind)
{
    if (option_count >= MAX_OPTIONS || !name)
        return;
    int letter_owner = -1;
    for (int i = 0; i < option_count; i++) {
        if (strcmp(option_table[i].name, name) == 0) {
            fprintf(stderr,
                    "WARNING: Option --%s is already registered, the second one is ignored\n",
                    name);
            return;
        }
        if (letter != 0 && option_letter(i) == letter)
            letter_owner = i;
    }
    char *copy = strdup(name);
    if (!copy) {
        perror("vorn_registeroption_as");
        return;
    }
    const char *reserved_for = letter != 0 ? reserved_letter_owner(letter, name) : NULL;
    if (letter_owner >= 0)
        fprintf(stderr, "WARNING: Option -%c already belongs to --%s, --%s has no short form\n",
                letter, option_table[letter_owner].name, name);
    else if (reserved_for && strchr("?:", letter))
        fprintf(stderr, "WARNING: Option -%c already belongs to %s, --%s has no short form\n",
                letter, reserved_for, name);
    else if (reserved_for)
        fprintf(stderr, "WARNING: Option -%c already belongs to --%s, --%s has no short form\n",
                letter, reserved_for, name);
    struct option *slot = &option_table[option_count];
    slot->name = copy;
    slot->has_arg = (kind == 1 || kind == 2) ? 1 : 0;
    slot->flag = NULL;
    int letter_is_free = letter != 0 && letter_owner < 0 && !reserved_for;
    slot->val = letter_is_free ? letter : FIRST_LETTERLESS_CODE + option_count;
    takes_optional_argument[option_count] = kind == 2;
    option_description[option_count] = description;
    option_count++;
    memset(&option_table[option_count], 0, sizeof option_table[option_count]);
}

void vorn_register_stdoptions(void)
{
    static const struct {
        const char *name;
        char letter;
        const char *description;
    } standard_options[] = {
        {"help", 'h', "Display this help message"},
        {"version", 'v', "Display the game version"},
        {"fullscreen", 'f', "Run the game fullscreen"},
        {"windowed", 'w', "Run the game in a window"},
        {"nosound", 's', "Do not access the soundcard"},
        // A demo offers no more than the options above.
        {"nocdrom", 'c', "Do not access the CD-ROM"},
        {"update", 'u', "Run the Vorn auto-update tool"},
        {"trovek", 't', "Run the Vorn Trovek support tool"},
    };
    enum { OPTIONS_IN_DEMO = 5 };
    if (option_count > 0)
        return;
    int count =
        vorn_demo ? OPTIONS_IN_DEMO : (int)(sizeof standard_options / sizeof *standard_options);
    for (int i = 0; i < count; i++)
        vorn_registeroption_as(standard_options[i].name, standard_options[i].letter,
                               standard_options[i].description, 0);
}

/* ":" first, so that a missing argument comes back as ":", then each letter,
 * with ":" when it takes an argument. */
static void build_short_options(char *text, size_t size)
{
    size_t n = 0;
    text[n++] = ':';
    for (int i = 0; i < option_count && n + 2 < size; i++) {
        if (option_letter(i) == 0)
            continue;
        text[n++] = (char)option_letter(i);
        if (option_table[i].has_arg == 1)
            text[n++] = ':';
    }
    text[n] = '\0';
}

/* The option the parser's answer (its letter or its own code) stands for. */
static int find_option(int code)
{
    for (int i = 0; i < option_count; i++)
        if (option_table[i].val == code)
            return i;
    return -1;
}

static void print_version(void)
{
    printf("%s\n", vorn_getgamedescription());
    printf("Built with glibc-%d.%d on %s\n", 2, 1, vorn_getarch());
}

static void report_missing_argument(int code)
{
    int i = find_option(code);
    if (i < 0)
        return;
    if (takes_optional_argument[i])
        vorn_insertconfig(option_table[i].name, NULL);
    else if (option_letter(i))
        fprintf(stderr, "ERROR: Missing argument for option -%c\n", option_letter(i));
    else
        fprintf(stderr, "ERROR: Missing argument for option --%s\n", option_table[i].name);
}

char **vorn_parseargs(int argc, char **argv, const char *extra)
{
    char short_options[SHORT_OPTIONS_SIZE];
    build_short_options(short_options, sizeof short_options);
    opterr = 0;
    optind = 0; // start afresh on this vector, also when called again
    const char *program = argc > 0 && argv[0] ? argv[0] : "";

    for (;;) {
        // A letter, or the code of an option without one.
        int code = getopt_long_only(argc, argv, short_options, option_table, NULL);
        switch (code) {
        case -1: remaining_arguments = argv + optind; return remaining_arguments;
        case 't': vorn_runtrovek(NULL); exit(0);
        case 'u': vorn_runupdate(argc, argv); exit(0);
        case 'h': vorn_printusage(program, extra); exit(0);
        case 'v': print_version(); exit(0);
        case ':': report_missing_argument(optopt); break;
        default: {
            int i = find_option(code);
            if (i < 0) {
                vorn_printusage(program, extra);
                exit(0);
            }
            vorn_insertconfig(option_table[i].name, option_table[i].has_arg ? optarg : "1");
            break;
        }
        }
    }
}

char **vorn_getarguments(void)
{
    return remaining_arguments;
}

void vorn_printusage(const char *program, const char *extra)
{
    program = program ? program : "";
    const char *slash = strrchr(program, '/');
    const char *name = slash ? slash + 1 : program;

    printf("Linux version by Vorn Entertainment Software\n");
    printf("%s\n", VORN_MAKER_WEB_SITE);
    if (vorn_demo) {
        printf("Technical support is only available with the full game\n");
    } else {
        printf("Support - FAQ: %s\n", VORN_SUPPORT_FAQ);
        printf("          Web: %s\n", VORN_PROBLEM_REPORTS);
        printf("          E-mail: %s\n", VORN_SUPPORT_EMAIL);
        printf("          Phone:  %s\n", VORN_SUPPORT_PHONE);
    }
    printf("\n");
    printf("Usage: %s [options]\n", name);

    // Descriptions start in one column, after the longest long name.
    int width = 0;
    for (int i = 0; i < option_count; i++) {
        int length = (int)strlen(option_table[i].name);
        if (length > width)
            width = length;
    }
    width += 4;
    for (int i = 0; i < option_count; i++) {
        const struct option *o = &option_table[i];
        int letter = option_letter(i);
        printf("     [");
        if (letter > 0 && isalpha(letter))
            printf("-%c | ", letter);
        else
            printf("     ");
        printf("--%s]", o->name);
        if (option_description[i])
            printf("%*s%s", width - (int)strlen(o->name) + 1, "", option_description[i]);
        printf("\n");
    }
    if (extra)
        printf("%s", extra);
    printf("\n");
}
