// The launcher's settings without a display: settings files in, the game's
// command line and the stored keys out.
#include "core/launch_settings.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>

namespace
{

// The game path every case uses unless it names its own; the expected command line starts with it,
// bare, because it holds no blank.
const char kGame[] = "/opt/games/tharnax";

// The 22 keys in the order a first store writes them (the same order as the text pinned in the
// second test), so both sides of a comparison list the same keys in the same order.
const char *const kKeys[] = {
    "execmode",    "renderer",       "dedicatedcfg",   "cdpath",   "gspyfilepath", "gllibrarypath",
    "framecap",    "rocknrideport",  "deadzoneval",    "nosound",  "nointro",      "nocdrom",
    "nomousegrab", "rocknride",      "cdrom",          "deadzone", "gspyfile",     "gllibrary",
    "windowed",    "nomultitexture", "nopackedpixels", "glfog"};

// Every key with its default, as the settings table gives them (the texts
// themselves are pinned once, by what a first store writes).
std::map<std::string, std::string> table_defaults()
{
    // Built from launch_setting_table, not kKeys: a key in kKeys that the table lacks makes
    // values.at throw in keys_of, so the two lists cannot drift apart unnoticed.
    std::map<std::string, std::string> values;
    for (int i = 0; i < LAUNCH_SETTING_COUNT; i++)
        values[launch_setting_table[i].key] = launch_setting_table[i].default_value;
    return values;
}

// "key=value\n" for every setting key, as a file holds them.
std::string keys_of(IniFile *file)
{
    std::string text;
    for (const char *key : kKeys) {
        const char *value = vorn_getinistring(file, "tharnax", key);
        text += std::string(key) + "=" + (value ? value : "<none>") + "\n";
    }
    return text;
}

// The expected side of the comparison, in the same key order as the file overload.
std::string keys_of(const std::map<std::string, std::string> &values)
{
    std::string text;
    for (const char *key : kKeys)
        text += std::string(key) + "=" + values.at(key) + "\n";
    return text;
}

// Renders the command line, or "<too long>" when build_launch_command reports that it does not
// fit; the cases expect that marker in place of any cut-off command.
std::string command_for(const LaunchSettings &settings, const char *game = kGame)
{
    char command[LAUNCH_COMMAND_SIZE];
    return build_launch_command(&settings, game, command, sizeof command) ? command : "<too long>";
}

// A settings file of its own, removed with the test.
struct SettingsFile {
    // Each instance makes a fresh directory, so no case sees another's file; the destructor
    // removes it even when an ASSERT leaves the loop body early.
    std::string dir = make_temp_dir();
    std::string path = dir + "/.tharnaxlaunch";
    ~SettingsFile()
    {
        remove_tree(dir);
    }
};

} // namespace

// Today's table of stored settings and command lines, and more: both modes,
// both renderers, every switch, numbers out of range, and texts that need
// quoting or are not UTF-8. Reading changes nothing; storing what was read
// gives every key, each as it was or as its default.
TEST(LaunchSettings, SettingsFilesGiveTheirCommandLinesAndStoreBack)
{
    // Every switch on, with values other than the defaults for the texts and numbers the switches
    // govern; used as is for the game and, with execmode added, for the server.
    const std::map<std::string, std::string> kEverythingOn = {
        {"renderer", "opengl"},     {"nosound", "y"},
        {"nointro", "y"},           {"nocdrom", "y"},
        {"nomousegrab", "y"},       {"rocknride", "y"},
        {"rocknrideport", "27910"}, {"cdrom", "y"},
        {"cdpath", "/mnt/cdrom"},   {"deadzone", "y"},
        {"deadzoneval", "2.5"},     {"gspyfile", "y"},
        {"gllibrary", "y"},         {"gllibrarypath", "/usr/lib/libGL.so.1"},
        {"windowed", "y"},          {"nomultitexture", "y"},
        {"nopackedpixels", "y"},    {"glfog", "y"}};
    // With the same switches, the server's command must leave out the renderer, library, window,
    // fog and texture switches, while the store still keeps every one of them.
    std::map<std::string, std::string> server_everything_on = kEverythingOn;
    server_everything_on["execmode"] = "dedicated";
    struct Case {
        const char *what;
        // Keys missing from this map are missing from the file; an empty map gives an empty file.
        std::map<std::string, std::string> file; // the settings file
        std::string options;                     // the command line after the game's path
        // The expected keys are the table defaults overlaid with this map, so values clamped or
        // cut on reading appear here in their stored form: framecap 5000 becomes 1000, and a
        // 1500-character config name becomes 1023 characters.
        std::map<std::string, std::string> keys; // what differs from the defaults once stored
        const char *game = kGame;
    } cases[] = {
        {"empty file", {}, " --rend_glide", {}},
        {"dedicated",
         {{"execmode", "dedicated"}},
         " --dedicated Dedicated.cfg --framecap 30",
         {{"execmode", "dedicated"}}},
        {"OpenGL with windowed and fog",
         {{"renderer", "opengl"}, {"windowed", "y"}, {"glfog", "y"}},
         " --rend_opengl --windowed --glfog",
         {{"renderer", "opengl"}, {"windowed", "y"}, {"glfog", "y"}}},
        {"Glide ignores the OpenGL switches but keeps them",
         {{"windowed", "y"}, {"glfog", "y"}},
         " --rend_glide",
         {{"windowed", "y"}, {"glfog", "y"}}},
        {"Glide takes a library of its own",
         {{"gllibrary", "y"}, {"gllibrarypath", "/opt/glide3x.so"}},
         " --rend_glide --gllibrary /opt/glide3x.so",
         {{"gllibrary", "y"}, {"gllibrarypath", "/opt/glide3x.so"}}},
        {"dedicated stores the library but does not pass it",
         {{"execmode", "dedicated"}, {"gllibrary", "y"}, {"gllibrarypath", "/opt/gl.so"}},
         " --dedicated Dedicated.cfg --framecap 30",
         {{"execmode", "dedicated"}, {"gllibrary", "y"}, {"gllibrarypath", "/opt/gl.so"}}},
        {"switches of both modes follow the frame cap",
         {{"execmode", "dedicated"}, {"nosound", "y"}, {"rocknride", "y"}, {"framecap", "60"}},
         " --dedicated Dedicated.cfg --framecap 60 --nosound --rocknride 0",
         {{"execmode", "dedicated"}, {"nosound", "y"}, {"rocknride", "y"}, {"framecap", "60"}}},
        {"a server with every switch on leaves out the game's", server_everything_on,
         " --dedicated Dedicated.cfg --framecap 30 --nosound --nocdrom --nomousegrab --nointro "
         "--rocknride 27910 --cdrom /mnt/cdrom --deadzone0 2.5 --gspyfile gamespy.cfg",
         server_everything_on},
        {"trailing blanks are trimmed, other spellings are off",
         {{"nosound", "y  "}, {"nointro", "Y"}, {"nocdrom", "yes"}, {"glfog", " y"}},
         " --nosound --rend_glide",
         {{"nosound", "y"}}},
        {"truncated frame cap, one-decimal dead zone",
         {{"execmode", "dedicated"},
          {"framecap", "29.9"},
          {"deadzone", "y"},
          {"deadzoneval", "1.5"}},
         " --dedicated Dedicated.cfg --framecap 29 --deadzone0 1.5",
         {{"execmode", "dedicated"},
          {"framecap", "29"},
          {"deadzone", "y"},
          {"deadzoneval", "1.5"}}},
        // The spin buttons' ranges and single precision: 2.55 is 2.5499999.
        {"numbers are held within their fields' ranges",
         {{"execmode", "dedicated"},
          {"framecap", "5000"},
          {"rocknride", "y"},
          {"rocknrideport", "-4"},
          {"deadzone", "y"},
          {"deadzoneval", "2.55"}},
         " --dedicated Dedicated.cfg --framecap 1000 --rocknride 0 --deadzone0 2.5",
         {{"execmode", "dedicated"},
          {"framecap", "1000"},
          {"rocknride", "y"},
          {"rocknrideport", "0"},
          {"deadzone", "y"},
          {"deadzoneval", "2.5"}}},
        {"text that is not a number is 0",
         {{"deadzone", "y"}, {"deadzoneval", "half"}},
         " --deadzone0 0.0 --rend_glide",
         {{"deadzone", "y"}}},
        {"an empty CD-ROM path is still one word",
         {{"cdrom", "y"}},
         " --cdrom '' --rend_glide",
         {{"cdrom", "y"}}},
        {"a value switched off keeps its old value",
         {{"cdrom", "n"}, {"cdpath", "/mnt/old"}},
         " --rend_glide",
         {{"cdpath", "/mnt/old"}}},
        {"everything on, in order", kEverythingOn,
         " --nosound --nocdrom --nomousegrab --nointro --rocknride 27910 --cdrom /mnt/cdrom "
         "--deadzone0 2.5 --gspyfile gamespy.cfg --rend_opengl --gllibrary /usr/lib/libGL.so.1 "
         "--windowed --glfog --nomultitexture --nopackedpixels",
         kEverythingOn},
        {"texts with blanks, quotes and shell syntax are one word each",
         {{"execmode", "dedicated"},
          {"dedicatedcfg", "My Server.cfg"},
          {"cdrom", "y"},
          {"cdpath", "/mnt/it's here; touch x"},
          {"gspyfile", "y"},
          {"gspyfilepath", "\"$HOME\" `x`"}},
         " --dedicated 'My Server.cfg' --framecap 30 --cdrom '/mnt/it'\\''s here; touch x' "
         "--gspyfile '\"$HOME\" `x`'",
         {{"execmode", "dedicated"},
          {"dedicatedcfg", "My Server.cfg"},
          {"cdrom", "y"},
          {"cdpath", "/mnt/it's here; touch x"},
          {"gspyfile", "y"},
          {"gspyfilepath", "\"$HOME\" `x`"}}},
        {"bytes that are not UTF-8 reach the game and the file as they are",
         {{"cdrom", "y"},
          {"cdpath", "/media/caf\351"},
          {"gllibrary", "y"},
          {"gllibrarypath", "/opt/\xff\xfe/gl.so"}},
         " --cdrom '/media/caf\351' --rend_glide --gllibrary '/opt/\xff\xfe/gl.so'",
         {{"cdrom", "y"},
          {"cdpath", "/media/caf\351"},
          {"gllibrary", "y"},
          {"gllibrarypath", "/opt/\xff\xfe/gl.so"}}},
        {"a game path with a blank", {}, " --rend_glide", {}, "/home/me/my games/tharnax"},
        {"a command line too long for its buffer is not cut",
         {{"execmode", "dedicated"}, {"dedicatedcfg", std::string(1500, 'c')}},
         "<too long>",
         {{"execmode", "dedicated"}, {"dedicatedcfg", std::string(1023, 'c')}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFile f;
        // ini_section_text is skipped for an empty map, so the "empty file" case really gets an
        // empty file rather than a lone section header.
        const std::string text = c.file.empty() ? "" : ini_section_text("tharnax", c.file);
        write_file(f.path, text);
        IniFile *file = vorn_openinifile(f.path.c_str());
        ASSERT_NE(file, nullptr);
        LaunchSettings settings;
        settings_read(file, &settings);
        // Reading may clamp, trim or reject values but must not touch the file; only the store may
        // change it.
        EXPECT_FALSE(vorn_inihaschanged(file)) << "reading never writes";

        // The expected game path is wrapped in single quotes only when it holds a blank:
        // "/home/me/my games/tharnax" becomes '/home/me/my games/tharnax', while kGame stays bare.
        std::string game = std::string(c.game).find(' ') == std::string::npos
                               ? c.game
                               : "'" + std::string(c.game) + "'";
        // For the too-long case, the whole result must be the marker, with no game path in front
        // of it.
        EXPECT_EQ(command_for(settings, c.game),
                  c.options == "<too long>" ? c.options : game + c.options);

        // A null result means the store took every value; a refused value makes it return that
        // value's key, as a later test shows.
        EXPECT_EQ(settings_store(file, &settings), nullptr);
        // Writing, closing and reopening checks what actually reached the disk, not just the file
        // held in memory.
        ASSERT_TRUE(vorn_writeinifile(file, nullptr));
        vorn_closeinifile(file);
        // Starting from every default means the check fails unless the store wrote all the keys,
        // not only those the file held.
        std::map<std::string, std::string> keys = table_defaults();
        for (const auto &[key, value] : c.keys)
            keys[key] = value;
        IniFile *saved = vorn_openinifile(f.path.c_str());
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(keys_of(saved), keys_of(keys));
        vorn_closeinifile(saved);
    }
}

// A first store writes every key in the table's order; a later one changes
// only what differs.
TEST(LaunchSettings, AFirstStoreWritesEveryKeyInOrderALaterOneOnlyWhatDiffers)
{
    SettingsFile f;
    write_file(f.path, "");
    IniFile *file = vorn_openinifile(f.path.c_str());
    LaunchSettings settings;
    settings_read(file, &settings);
    EXPECT_EQ(settings_store(file, &settings), nullptr);
    vorn_writeinifile(file, nullptr);
    vorn_closeinifile(file);
    // Every value is followed by one blank in the file, yet keys read back without it, as the
    // comparison in the first test relies on.
    EXPECT_EQ(read_file(f.path), "[tharnax]\nexecmode=game \nrenderer=glide \n"
                                 "dedicatedcfg=Dedicated.cfg \ncdpath= \n"
                                 "gspyfilepath=gamespy.cfg \ngllibrarypath=/usr/lib/libGL.so \n"
                                 "framecap=30 \nrocknrideport=0 \ndeadzoneval=0.0 \nnosound=n \n"
                                 "nointro=n \nnocdrom=n \nnomousegrab=n \nrocknride=n \n"
                                 "cdrom=n \ndeadzone=n \ngspyfile=n \ngllibrary=n \n"
                                 "windowed=n \nnomultitexture=n \nnopackedpixels=n \nglfog=n \n");

    // Read back, nothing differs; one change is one key.
    file = vorn_openinifile(f.path.c_str());
    // Reading overwrites the whole struct from the file, so reusing it here carries nothing over
    // from the first store.
    settings_read(file, &settings);
    EXPECT_EQ(settings_store(file, &settings), nullptr);
    // Storing exactly what was read marks nothing changed, so settings that are unchanged do not
    // rewrite the file.
    EXPECT_FALSE(vorn_inihaschanged(file)) << "nothing to change";
    // One field changed gives one changed key; the flag is stored as "y".
    settings.nointro = 1;
    EXPECT_EQ(settings_store(file, &settings), nullptr);
    EXPECT_TRUE(vorn_inihaschanged(file));
    EXPECT_STREQ(vorn_getinistring(file, "tharnax", "nointro"), "y");
    vorn_closeinifile(file);
}

// nosound is switched on before any case, so a store that went ahead would change nosound;
// checking that it is still "n" shows that the refusal wrote nothing.
TEST(LaunchSettings, AStoreThatRefusesAValueNamesItsKeyAndChangesNothing)
{
    SettingsFile f;
    write_file(f.path, "[tharnax]\nnosound=n\n");
    IniFile *file = vorn_openinifile(f.path.c_str());
    LaunchSettings settings;
    settings_read(file, &settings);
    settings.nosound = 1;
    struct Case {
        const char *what;
        const char *cd_path, *gspy_file_path;
        // The key of the first refused value in table order: with both texts bad ("/mnt/cd\t" and
        // "x "), cdpath comes before gspyfilepath and is the key named.
        const char *refused;
    } cases[] = {
        {"a line break", "/mnt/a\nb", "gamespy.cfg", "cdpath"},
        {"a trailing tab, the first of two", "/mnt/cd\t", "x ", "cdpath"},
        {"a trailing space", "/mnt/cd", "gamespy.cfg ", "gspyfilepath"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Copied with the field's own size, so a text longer than the field is cut instead of
        // overflowing.
        snprintf(settings.cd_path, sizeof settings.cd_path, "%s", c.cd_path);
        snprintf(settings.gspy_file_path, sizeof settings.gspy_file_path, "%s", c.gspy_file_path);
        const char *refused = settings_store(file, &settings);
        EXPECT_STREQ(refused, c.refused);
        EXPECT_FALSE(vorn_inihaschanged(file));
        EXPECT_STREQ(vorn_getinistring(file, "tharnax", "nosound"), "n");
    }
    vorn_closeinifile(file);
}

// A hand-edited pair: the first text, said once on reading; the next store
// puts it in the file.
TEST(LaunchSettings, APairHoldingNeitherTextReadsAsTheFirstAndSaysSo)
{
    // Texts that differ only in case match neither value: reading takes the first and warns once
    // on stderr but marks nothing changed; the store then writes the lowercase text.
    SettingsFile f;
    write_file(f.path, "[tharnax]\nexecmode=Game\nrenderer=OpenGL\n");
    // Run in a child so the warnings can be caught on their own and compared exactly against
    // r.err.
    ChildResult r = run_in_child([&] {
        IniFile *file = vorn_openinifile(f.path.c_str());
        LaunchSettings settings;
        settings_read(file, &settings);
        printf("dedicated=%d opengl=%d changed=%d\n", settings.dedicated, settings.opengl,
               vorn_inihaschanged(file));
        settings_store(file, &settings);
        printf("%s %s\n", vorn_getinistring(file, "tharnax", "execmode"),
               vorn_getinistring(file, "tharnax", "renderer"));
    });
    // changed=0 shows that reading left the hand-edited pair alone; "game glide" shows that the
    // store replaced it.
    EXPECT_EQ(r.out, "dedicated=0 opengl=0 changed=0\ngame glide\n");
    EXPECT_EQ(r.err, "tharnaxlaunch: the setting execmode=Game is neither \"game\" nor "
                     "\"dedicated\"; using \"game\"\n"
                     "tharnaxlaunch: the setting renderer=OpenGL is neither \"glide\" nor "
                     "\"opengl\"; using \"glide\"\n");
}

// The launcher runs in the player's locale (for the toolkit); the dead zone
// keeps its dot in the file and on the command line all the same.
TEST(LaunchSettings, TheDeadZoneKeepsItsDotInALocaleWithADecimalComma)
{
    SettingsFile f;
    // The locale is built into the build tree; an empty result means it was made.
    std::string locales = BINARY_DIR "/test-locales";
    ASSERT_EQ(make_locales(locales, {"de_DE"}), "");
    write_file(f.path, "[tharnax]\ndeadzone=y\ndeadzoneval=1.5\n");
    ChildResult r = run_in_child(
        [&] {
            // The locale is set only in the child, so the test process keeps its own; a missing
            // locale prints "no locale" and fails the expected output instead of passing
            // unchecked.
            if (!setlocale(LC_ALL, "de_DE.UTF-8")) {
                printf("no locale\n");
                return;
            }
            char comma[16];
            // 0.5 printed as "0,5" proves that the locale really uses a decimal comma, so the dots
            // that follow test something.
            snprintf(comma, sizeof comma, "%.1f", 0.5);
            IniFile *file = vorn_openinifile(f.path.c_str());
            LaunchSettings settings;
            settings_read(file, &settings);
            printf("%s:%s\n", comma, command_for(settings).c_str());
            // Five tenths is 0.5; the store must write "0.5", not "0,5", whatever the locale.
            settings.dead_zone_tenths = 5;
            settings_store(file, &settings);
            printf("%s\n", vorn_getinistring(file, "tharnax", "deadzoneval"));
        },
        {"LOCPATH=" + locales});
    EXPECT_EQ(r.out, std::string("0,5:") + kGame + " --deadzone0 1.5 --rend_glide\n0.5\n") << r.err;
}
