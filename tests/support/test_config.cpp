// The configuration from profile files and the command line, the typed
// getters, writing the configuration, and the standard options with their
// usage and version texts. A small C game (config_probe) plays the program.
#include "test_util.h"
#include "vorn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Paths of one test's temporary tree: root is removed at the end, home becomes HOME, data becomes
// THARNAX_DATA, and prefs is the per-game directory under home/.vorn where profiles are read and
// written.
struct Home {
    std::string root, home, data, prefs;
};

// A home with ~/.vorn/tharnax; the data directory is given by THARNAX_DATA.
Home make_home()
{
    Home h;
    h.root = make_temp_dir();
    h.home = h.root + "/home";
    h.data = h.root + "/data";
    h.prefs = h.home + "/.vorn/tharnax";
    // Each parent comes before its child in this list, so every mkdir finds its parent. The
    // tharnax_demo directory serves runs with PROBE_NAME=tharnax_demo. Failures are not checked
    // here; a missing directory shows up later as a wrong probe output.
    for (const std::string &d :
         {h.home, h.data, h.home + "/.vorn", h.prefs, h.home + "/.vorn/tharnax_demo"})
        mkdir(d.c_str(), 0700);
    return h;
}

EnvChanges home_env(const Home &h)
{
    // PATH is cut down to the system directories, so the probe sees only what the test sets up.
    return {"HOME=" + h.home, "THARNAX_DATA=" + h.data, "PATH=/usr/bin:/bin"};
}

// argv[0] is the probe's own path, which the usage text reduces to "config_probe". The test's
// extra variables are appended after the home's three.
ChildResult run_probe(const Home &h, const std::vector<std::string> &args, EnvChanges env = {})
{
    std::vector<std::string> argv = {CONFIG_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    EnvChanges all = home_env(h);
    all.insert(all.end(), env.begin(), env.end());
    return run_program(argv, all);
}

// Banner and support lines open the full game's usage. The demo prints only the banner, followed
// by its own support sentence.
const std::string kBanner = "Linux version by Vorn Entertainment Software\n"
                            "http://www.vorn.example.com/\n";
const std::string kSupport = "Support - FAQ: http://faq.vorn.example.com/\n"
                             "          Web: http://bugs.vorn.example.com/\n"
                             "          E-mail: support@vorn.example.com\n"
                             "          Phone:  +1 555 0142 (Mon-Fri, 9am-5pm Pacific time)\n";
// The option texts start in one column. The column is set by the longest "[-x | --name]" part, so
// a longer registered option moves it.
const std::string kStandardOptions = "     [-h | --help]           Display this help message\n"
                                     "     [-v | --version]        Display the game version\n"
                                     "     [-f | --fullscreen]     Run the game fullscreen\n"
                                     "     [-w | --windowed]       Run the game in a window\n"
                                     "     [-s | --nosound]        Do not access the soundcard\n";
// These options appear only in the full game's usage. The demo's usage lacks them, and its parser
// rejects them.
const std::string kFullOnlyOptions =
    "     [-c | --nocdrom]        Do not access the CD-ROM\n"
    "     [-u | --update]         Run the Vorn auto-update tool\n"
    "     [-t | --trovek]         Run the Vorn Trovek support tool\n";

} // namespace

TEST(Usage, ExactTextsAndExitStatus)
{
    Home h = make_home();
    // The full usage is the banner, the support lines, a blank line, the usage line, every option,
    // and then the probe's extra text "1.4.0".
    const std::string full_usage = kBanner + kSupport + "\nUsage: config_probe [options]\n" +
                                   kStandardOptions + kFullOnlyOptions + "1.4.0\n";
    struct Case {
        const char *what;
        std::vector<std::string> args;
        EnvChanges env;
        std::string out;
    } cases[] = {
        {"help", {"--help"}, {}, full_usage},
        {"short help, one dash long names", {"-h"}, {}, full_usage},
        {"unknown option", {"--bogus"}, {}, full_usage},
        {"null extra text",
         {"-help"},
         {"PROBE_NULL_EXTRA=1"},
         full_usage.substr(0, full_usage.size() - 6) + "\n"},
        {"demo",
         {"--help"},
         {"PROBE_NAME=tharnax_demo"},
         kBanner +
             "Technical support is only available with the full game\n\n"
             "Usage: config_probe [options]\n" +
             kStandardOptions + "1.4.0\n"},
        {"demo knows no -u", {"-u"}, {"PROBE_NAME=tharnax_demo"}, ""},
        {"own longer option moves the column",
         {"--help"},
         {"PROBE_OWN_OPTIONS=1"},
         kBanner + kSupport + "\nUsage: config_probe [options]\n" +
             "     [-h | --help]                Display this help message\n"
             "     [-v | --version]             Display the game version\n"
             "     [-f | --fullscreen]          Run the game fullscreen\n"
             "     [-w | --windowed]            Run the game in a window\n"
             "     [-s | --nosound]             Do not access the soundcard\n"
             "     [-c | --nocdrom]             Do not access the CD-ROM\n"
             "     [-u | --update]              Run the Vorn auto-update tool\n"
             "     [-t | --trovek]              Run the Vorn Trovek support tool\n"
             "     [-r | --resolution]          Screen resolution, as WIDTHxHEIGHT\n"
             "     [-j | --joystick-device]     Use a joystick (device optional)\n"
             "1.4.0\n"},
        {"version",
         {"--version"},
         {},
         "Tharnax launcher for Linux 1.4.0\nBuilt with glibc-2.1 on x86\n"},
    };
    // The cases are taken by reference so an empty expectation can be filled in place. The demo
    // case must keep its index of 4, because the later demo case reads cases[4].out.
    for (Case &c : cases) {
        if (c.out.empty()) // same as the demo's usage
            c.out = cases[4].out;
        ChildResult r = run_probe(h, c.args, c.env);
        // Every case ends with status 0, even an unknown option. Nothing goes to standard error.
        EXPECT_EQ(r.exit_code, 0) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }
    remove_tree(h.root);
}

TEST(CommandLine, OptionsBecomeConfigurationPairs)
{
    Home h = make_home();
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {"-f -w: the later one wins",
         {"-f", "-w", "map1"},
         "fullscreen: str=[] bool=0 int=0 float=0 optstr=0\n"
         "windowed: str=[1] bool=1 int=1 float=1 optstr=1\nargs: <map1>\n",
         ""},
        {"-w -f",
         {"-w", "-f"},
         "fullscreen: str=[1] bool=1 int=1 float=1 optstr=1\n"
         "windowed: str=[] bool=0 int=0 float=0 optstr=0\nargs:\n",
         ""},
        {"kind 1 and kind 2 with arguments, options after non-options",
         {"map", "--resolution", "640x480", "-j", "/dev/js0", "--nosound"},
         "resolution: str=[640x480] bool=1 int=640 float=640 optstr=1\n"
         "joystick-device: str=[/dev/js0] bool=1 int=0 float=0 optstr=1\n"
         "nosound: str=[1] bool=1 int=1 float=1 optstr=1\nargs: <map>\n",
         ""},
        {"kind 2 without its argument is recorded without value",
         {"-s", "--joystick-device"},
         "resolution: str=[] bool=0 int=0 float=0 optstr=0\n"
         "joystick-device: str=null bool=0 int=0 float=0 optstr=1\n"
         "nosound: str=[1] bool=1 int=1 float=1 optstr=1\nargs:\n",
         ""},
        {"kind 1 without its argument is an error, start-up goes on",
         {"-s", "map", "-r"},
         "resolution: str=[] bool=0 int=0 float=0 optstr=0\n"
         "joystick-device: str=[] bool=0 int=0 float=0 optstr=0\n"
         "nosound: str=[1] bool=1 int=1 float=1 optstr=1\nargs: <map>\n",
         "ERROR: Missing argument for option -r\n"},
    };
    for (const Case &c : cases) {
        // Expectations naming "resolution" need the probe to register its own options. The other
        // cases print only the standard fullscreen and windowed keys.
        bool own = c.out.find("resolution") != std::string::npos;
        EnvChanges env = {own ? "PROBE_KEYS=resolution,joystick-device,nosound"
                              : "PROBE_KEYS=fullscreen,windowed"};
        if (own)
            env.push_back("PROBE_OWN_OPTIONS=1");
        // The probe prints one line per key: the string in brackets (or null), then bool, int,
        // float, and whether the key is present. A final "args:" line lists what was not an
        // option.
        ChildResult r = run_probe(h, c.args, env);
        EXPECT_EQ(r.exit_code, 0) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
    remove_tree(h.root);
}

// Profiles are read from home/.vorn, then the data directory, then prefs. A later source overrides
// an earlier one, and the command line overrides all of them.
TEST(Profiles, PrecedenceExclusionAndSections)
{
    struct Case {
        const char *what;
        std::string home_file, data_file, pref_file;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"later files win", "k=home\n", "k=data\n", "k=prefs\n", {}, "k: str=[prefs]"},
        {"data over home", "k=home\n", "k=data\n", "", {}, "k: str=[data]"},
        {"command line over files", "", "", "NoSound=0\n", {"--nosound"}, "nosound: str=[1]"},
        {"fullscreen in home, windowed in prefs",
         "fullscreen=1\n",
         "",
         "windowed=1\n",
         {},
         "fullscreen: str=[] bool=0 int=0 float=0 optstr=0\nwindowed: str=[1]"},
        {"both in one file: the later, even as 0",
         "fullscreen=1\nwindowed=0\n",
         "",
         "",
         {},
         "fullscreen: str=[] bool=0 int=0 float=0 optstr=0\nwindowed: str=[0]"},
        {"keys under a header are ignored",
         "a=1\n[video]\nb=2\n",
         "",
         "",
         {},
         "a: str=[1] bool=1 int=1 float=1 optstr=1\nb: str=[] bool=0"},
        {"a rejected file is skipped", "a=1\nbroken line\n", "", "", {}, "a: str=[] bool=0"},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh tree so that no profile from an earlier case is read.
        Home h = make_home();
        // An empty text means no file at all, not an empty file.
        if (!c.home_file.empty())
            write_file(h.home + "/.vorn/userprofile.txt", c.home_file);
        if (!c.data_file.empty())
            write_file(h.data + "/userprofile.txt", c.data_file);
        if (!c.pref_file.empty())
            write_file(h.prefs + "/userprofile.txt", c.pref_file);
        // The key asked for is the expectation's text before its first colon, for example "k" from
        // "k: str=[prefs]".
        std::string key = c.out.substr(0, c.out.find(':'));
        // Pairs that the expectation shows together are asked together: fullscreen with windowed,
        // and a with b.
        std::string keys = key == "fullscreen" ? "fullscreen,windowed" : key == "a" ? "a,b" : key;
        ChildResult r = run_probe(h, c.args, {"PROBE_KEYS=" + keys});
        // Only the first c.out.size() characters of the output are compared, so the rest of each
        // line and the args line are not checked.
        EXPECT_EQ(r.out.compare(0, c.out.size(), c.out), 0) << c.what << "\n" << r.out;
        remove_tree(h.root);
    }
}

TEST(Configuration, DefaultValueAndTypedGetters)
{
    Home h = make_home();
    ChildResult r = run_in_child(
        [] {
            // Before vorn_initconfig there is no default, so a missing key reads as a null string.
            printf("before: %s\n", vorn_getconfig_str("missing") ? "text" : "null");
            vorn_initconfig();
            const char *value = "junk";
            // value starts as "junk" to show that the call overwrites it. A missing key leaves
            // value null and returns 0, even though the default now gives "" to the string getter.
            int present = vorn_getconfig_optstr("missing", &value);
            printf("after: [%s] %d %d %g %d %s\n", vorn_getconfig_str("missing"),
                   vorn_getconfig_bool("missing"), vorn_getconfig_int("missing"),
                   vorn_getconfig_float("missing"), present, value ? value : "null");
            // Bool reads false only for false words in any case, "0" and the empty string. " 0"
            // with its leading space, "none" and "yes" read true. Int stops at the first
            // non-digit: " -42x" gives -42 and "2.5e1" gives 2, while float reads "2.5e1" as 25.
            struct {
                const char *text;
                int boolean, integer;
                double number;
            } cases[] = {
                {"FALSE", 0, 0, 0},     {"Off", 0, 0, 0},    {"no", 0, 0, 0},    {"0", 0, 0, 0},
                {"", 0, 0, 0},          {" 0", 1, 0, 0},     {"none", 1, 0, 0},  {"yes", 1, 0, 0},
                {" -42x", 1, -42, -42}, {"2.5e1", 1, 2, 25}, {"0.1", 1, 0, 0.1}, {"+7", 1, 7, 7},
            };
            for (const auto &c : cases) {
                // The key is stored as "Key" and then read back as KEY, key and kEy, so lookups
                // ignore case. Only a mismatch prints, so the expected output has no "wrong" line.
                vorn_insertconfig("Key", c.text);
                if (vorn_getconfig_bool("KEY") != c.boolean ||
                    vorn_getconfig_int("key") != c.integer ||
                    vorn_getconfig_float("kEy") != c.number)
                    printf("wrong for [%s]\n", c.text);
            }
            // Passing nullptr removes the default set by vorn_initconfig, so a missing key is null
            // again.
            vorn_configdefault(nullptr);
            printf("no default: %s\n", vorn_getconfig_str("missing") ? "text" : "null");
        },
        {"HOME=" + h.home, "THARNAX_DATA=" + h.data});
    EXPECT_EQ(r.out, "before: null\nafter: [] 0 0 0 0 null\nno default: null\n");
    remove_tree(h.root);
}

// A pipe or a device where a profile is expected is passed over at once,
// with a line naming it; the other profiles still count.
TEST(Profiles, ANameThatIsNoFileIsNeverWaitedOn)
{
    Home h = make_home();
    // A FIFO with no writer would block an ordinary open or read. The link to /dev/zero would give
    // endless bytes.
    ASSERT_EQ(mkfifo((h.home + "/.vorn/userprofile.txt").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (h.data + "/userprofile.txt").c_str()), 0);
    write_file(h.prefs + "/userprofile.txt", "speed=3\n");
    // The last argument bounds the run, so a probe that waits on the FIFO shows up as timed_out
    // instead of hanging the suite.
    ChildResult r = run_program({CONFIG_PROBE}, [&] {
        EnvChanges env = home_env(h);
        env.push_back("PROBE_KEYS=speed");
        return env;
    }(), "", 5);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "speed: str=[3] bool=1 int=3 float=3 optstr=1\nargs:\n");
    // One line per rejected name, in reading order, home first and then data. The prefs profile
    // still gives speed=3.
    EXPECT_EQ(r.err, "INI: cannot read " + h.home + "/.vorn/userprofile.txt: Not a regular file\n" +
                         "INI: cannot read " + h.data + "/userprofile.txt: Not a regular file\n");
    remove_tree(h.root);
}

// A game that takes the player's locale, German here, reads the numbers of
// its profile as they are written, with a decimal point.
TEST(Configuration, NumbersReadTheSameInEveryLocale)
{
    Home h = make_home();
    // make_locales builds the German locale into the build tree and returns an empty text on
    // success. LOCPATH points the C library there.
    const std::string locales = BINARY_DIR "/test-locales";
    ASSERT_EQ(make_locales(locales, {"de_DE"}), "");
    write_file(h.home + "/.vorn/userprofile.txt", "gamma=2.2\n");
    ChildResult r = run_probe(
        h, {}, {"PROBE_LOCALE=1", "PROBE_KEYS=gamma", "LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"});
    // The probe prints in the game's locale: a decimal comma.
    EXPECT_EQ(r.out, "gamma: str=[2.2] bool=1 int=2 float=2,2 optstr=1\nargs:\n") << r.err;
    remove_tree(h.root);
}

TEST(Configuration, WriteAndReadBack)
{
    Home h = make_home();
    // The existing profile spells the key NoSound. After --nosound the written file still uses
    // that spelling.
    write_file(h.prefs + "/userprofile.txt", "NoSound=1\n");
    // The written file has each entry as "key=value " with a space before the line end. fullscreen
    // never appears, because only -w was given.
    ChildResult r = run_probe(h, {"--nosound", "--resolution", "800x600", "-w", "-j"},
                              {"PROBE_OWN_OPTIONS=1", "PROBE_WRITE=1"});
    EXPECT_EQ(r.out, "written: 1\nargs:\n");
    // One entry per key, in insertion order, keeping the first spelling.
    EXPECT_EQ(read_file(h.prefs + "/userprofile.txt"),
              "NoSound=1 \nresolution=800x600 \nwindowed=1 \njoystick-device= \n");

    // The trailing space is gone on reading back, giving [1], not [1 ]. joystick-device was stored
    // without a value but comes back as an empty string that is present: the file cannot tell null
    // from empty.
    r = run_probe(h, {}, {"PROBE_KEYS=nosound,resolution,windowed,joystick-device"});
    EXPECT_EQ(r.out, "nosound: str=[1] bool=1 int=1 float=1 optstr=1\n"
                     "resolution: str=[800x600] bool=1 int=800 float=800 optstr=1\n"
                     "windowed: str=[1] bool=1 int=1 float=1 optstr=1\n"
                     "joystick-device: str=[] bool=0 int=0 float=0 optstr=1\nargs:\n");

    ChildResult bad = run_in_child([] {
        vorn_insertconfig("a", "b");
        // A path in a directory that does not exist, and a 5000-character path, both make
        // vorn_writeconfig return 0.
        printf("%d %d", vorn_writeconfig("/no/such/dir/userprofile.txt"),
               vorn_writeconfig(std::string(5000, 'p').c_str()));
    });
    EXPECT_EQ(bad.out, "0 0");
    remove_tree(h.root);
}

TEST(Configuration, ManyKeysKeepTheOrderTheyWereFirstSetIn)
{
    Home h = make_home();
    const std::string profile = h.root + "/profile.txt";
    ChildResult r = run_in_child([&] {
        // 3000 keys are inserted, and every even one is deleted through an upper-case spelling.
        // Key1, Key3, …, Key2999 remain, in their first order.
        for (int i = 0; i < 3000; i++)
            vorn_insertconfig(("Key" + std::to_string(i)).c_str(), std::to_string(i).c_str());
        for (int i = 0; i < 3000; i += 2)
            vorn_deleteconfig(("KEY" + std::to_string(i)).c_str());
        vorn_insertconfig("key1", "one"); // keeps its place and its first spelling
        // key0 was deleted, so inserting it again appends it at the end. That is the "last entry"
        // the next line removes.
        vorn_insertconfig("key0", "again");
        vorn_deleteconfig("KEY0"); // the last entry goes
        vorn_insertconfig("last", nullptr);
        // fullscreen and windowed exclude each other: setting windowed removes the fullscreen
        // entry, as with -f -w on the command line.
        vorn_insertconfig("fullscreen", "1");
        vorn_insertconfig("windowed", "1"); // the last entry goes for it
        const char *value = "kept";
        // key2 was deleted, so the call returns 0 and sets value to null in place of "kept".
        int present = vorn_getconfig_optstr("key2", &value);
        printf("%d %d %s %s\n", vorn_writeconfig(profile.c_str()), present, value ? value : "null",
               vorn_getconfig_str("KEY2999"));
    });
    EXPECT_EQ(r.out, "1 0 null 2999\n");
    // Key1 keeps its first place and spelling with the value "one". The odd keys follow from Key3,
    // then "last= " for the null value, then windowed.
    std::string expected = "Key1=one \n";
    for (int i = 3; i < 3000; i += 2)
        expected += "Key" + std::to_string(i) + "=" + std::to_string(i) + " \n";
    expected += "last= \nwindowed=1 \n";
    EXPECT_EQ(read_file(profile), expected);
    remove_tree(h.root);
}

TEST(Configuration, WritingThatCannotBeWholeKeepsTheOldFile)
{
    Home h = make_home();
    const std::string profile = h.prefs + "/userprofile.txt", old_text = "NoSound=1\n";
    struct Case {
        const char *what, *key, *value;
        bool full_disk;
        std::string err;
    } cases[] = {
        {"a full disk", "resolution", "800x600", true, "INI fwrite: File too large\n"},
        {"a value the file cannot hold", "name", "two\nlines", false,
         "INI: key \"name\" not stored: the file cannot hold its value\n"},
    };
    // In both cases the write returns 0, names the failure on standard error, and leaves old_text
    // in the profile.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(profile, old_text);
        ChildResult r = run_in_child([&] {
            vorn_insertconfig(c.key, c.value);
            // The 500 extra entries take more than 4096 bytes: "key0=a value \n" alone is 14
            // bytes, so 500 such lines exceed 7000. With RLIMIT_FSIZE at 4096 the write fails with
            // EFBIG. Ignoring SIGXFSZ keeps the signal from killing the child first.
            if (c.full_disk) {
                for (int i = 0; i < 500; i++)
                    vorn_insertconfig(("key" + std::to_string(i)).c_str(), "a value");
                struct rlimit limit = {4096, 4096};
                signal(SIGXFSZ, SIG_IGN);
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            printf("%d", vorn_writeconfig(profile.c_str()));
        });
        EXPECT_EQ(r.out, "0");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(profile), old_text);
    }
    remove_tree(h.root);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// An entry that cannot be allocated ends the program as a failed assertion
// that names the line of the check in vorn_config.cpp, whatever moves there.
TEST(Configuration, AnEntryWithoutMemoryFailsAnAssertionAtItsLine)
{
    ChildResult r = run_in_child([] {
        // no more address space, and what malloc still holds taken
        struct rlimit none = {0, 0};
        // With the address-space limit at zero, no new mapping can be made. Status 77 marks a
        // system that refuses the limit, and the test then stops.
        if (setrlimit(RLIMIT_AS, &none) != 0)
            _exit(77);
        void *volatile taken = nullptr;
        // Sizes halve from 1 MiB down to 1 byte, and each size is allocated until malloc fails.
        // This drains what the heap still holds, so the insert's allocation fails. The volatile
        // pointer keeps the stores in the loop.
        for (size_t size = 1 << 20; size > 0; size /= 2)
            for (void *block = malloc(size); block; block = malloc(size))
                taken = block;
        (void)taken;
        vorn_insertconfig("NewKey", "value");
        _exit(0);
    });
    ASSERT_NE(r.exit_code, 77) << "cannot limit the address space";
    EXPECT_EQ(r.signal, SIGABRT);
    std::smatch found;
    // The first group captures the line number of the failed check. The second captures the
    // asserted expression, which begins with "pip".
    std::regex assertion(": vorn_config\\.cpp:([0-9]+): vorn_insertconfig: Assertion `(pip[^']*)' "
                         "failed\\.\n$");
    ASSERT_TRUE(std::regex_search(r.err, found, assertion)) << r.err;
    std::ifstream source(SOURCE_DIR "/support/vorn_config.cpp");
    std::string line;
    // Reads the source up to the reported line, leaving that line's text in line, and then expects
    // ASSERT_ALLOCATED with the same expression there.
    for (int number = std::stoi(found[1]); number > 0 && std::getline(source, line); number--)
        ;
    EXPECT_NE(line.find("ASSERT_ALLOCATED(" + found[2].str() + ")"), std::string::npos) << line;
}
#endif

TEST(Options, TableLimitAndStandardSetOnlyOnce)
{
    ChildResult r = run_in_child([] {
        // Registering the game's option first makes vorn_register_stdoptions add nothing. So the
        // usage starts with --mine, and -h and the others are not registered.
        vorn_registeroption_as("mine", 'm', "Mine", 0);
        vorn_register_stdoptions(); // registers nothing now
        for (int i = 0; i < 300; i++) {
            char name[16];
            snprintf(name, sizeof name, "opt%d", i);
            // Letters cycle A to Z, so opt25 is the first with 'Z' and takes "-Z z". Later options
            // with the same letters do not take it.
            vorn_registeroption_as(name, (char)('A' + i % 26), nullptr, 1);
        }
        // argc is 5 and excludes the final null. rest[0] is the first argument the parser did not
        // consume.
        const char *argv[] = {"game", "--mine", "-Z", "z", "rest", nullptr};
        char **rest = vorn_parseargs(5, (char **)argv, nullptr);
        printf("%s %s %s\n", vorn_getconfig_str("mine"), vorn_getconfig_str("opt25"), rest[0]);
        vorn_printusage("/usr/games/game", "extra");
    });
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_GT(lines.size(), 10u) << r.err;
    EXPECT_EQ(lines[0], "1 z rest");
    // Eight lines come before the usage line: the value line, two banner lines, four support lines
    // and a blank line.
    EXPECT_EQ(lines[8], "Usage: game [options]");
    int option_lines = 0;
    for (const std::string &line : lines)
        option_lines += line.rfind("     [", 0) == 0;
    // The table holds 255 entries, so opt254 to opt299 are dropped without showing up in the
    // usage.
    EXPECT_EQ(option_lines, 255); // "mine", then opt0 to opt253
    EXPECT_EQ(lines[9], "     [-m | --mine]       Mine");
    EXPECT_EQ(lines.back(), "extra");
}

namespace
{

// A game's options beside the standard set: three without a letter, one whose
// letter belongs to a standard option, and one name registered twice.
void register_game_options()
{
    // The standard options come first, so skill's 's' is already taken by --nosound. A second
    // "skill" is then refused. The last argument is the kind: 0 takes no argument, 1 requires one,
    // and 2 takes one optionally.
    vorn_register_stdoptions();
    vorn_registeroption_as("alpha", 0, "First without a letter", 0);
    vorn_registeroption_as("beta", 0, nullptr, 0);
    vorn_registeroption_as("skill", 's', "Skill level", 1);
    vorn_registeroption_as("gamma", 0, nullptr, 1);
    vorn_registeroption_as("delta", 0, nullptr, 2);
    vorn_registeroption_as("skill", 'k', "Registered twice", 0);
}

} // namespace

// "?" and ":" are the parser's answers for an unknown option and a missing
// argument, and the library acts on -h, -v, -u and -t whoever registered
// them: a game's option asking for one keeps its long name only.
TEST(Options, TheParsersOwnLettersStayItsOwn)
{
    auto register_options = [] {
        vorn_registeroption_as("query", '?', nullptr, 0);
        vorn_registeroption_as("colon", ':', nullptr, 0);
        vorn_registeroption_as("hint", 'h', nullptr, 0);
        vorn_registeroption_as("verbose", 'v', nullptr, 0);
        vorn_registeroption_as("undo", 'u', nullptr, 0);
        vorn_registeroption_as("turbo", 't', nullptr, 0);
    };
    // args is copied into the lambda, so prepending argv[0] and appending the null changes only
    // this call's copy.
    auto parse = [&](std::vector<const char *> args) {
        return run_in_child([&] {
            register_options();
            args.insert(args.begin(), "game");
            args.push_back(nullptr);
            vorn_parseargs((int)args.size() - 1, (char **)args.data(), nullptr);
            // A null value pointer asks only whether the key is present.
            for (const char *key : {"query", "colon", "hint", "verbose", "undo", "turbo"})
                if (vorn_getconfig_optstr(key, nullptr))
                    printf("%s ", key);
            printf("parsed\n");
        });
    };
    ChildResult all = parse({"--query", "--colon", "--hint", "--verbose", "--undo", "--turbo"});
    EXPECT_EQ(all.exit_code, 0);
    // Every long name still works, and each letter that is taken gets its own warning in
    // registration order.
    EXPECT_EQ(all.out, "query colon hint verbose undo turbo parsed\n");
    EXPECT_EQ(all.err,
              "WARNING: Option -? already belongs to the option parser, --query has no short form\n"
              "WARNING: Option -: already belongs to the option parser, --colon has no short form\n"
              "WARNING: Option -h already belongs to --help, --hint has no short form\n"
              "WARNING: Option -v already belongs to --version, --verbose has no short form\n"
              "WARNING: Option -u already belongs to --update, --undo has no short form\n"
              "WARNING: Option -t already belongs to --trovek, --turbo has no short form\n");
    // An unknown option is one, and ends in the usage text.
    ChildResult unknown = parse({"--bogus"});
    EXPECT_EQ(unknown.exit_code, 0);
    EXPECT_NE(unknown.out.find("Usage: game [options]\n"), std::string::npos) << unknown.out;
    // An unknown option prints the usage and ends the child with status 0 before control returns
    // to the probe, so "parsed" never appears.
    EXPECT_EQ(unknown.out.find("parsed"), std::string::npos) << unknown.out;
}

TEST(Options, EachOptionIsToldApartByItsOwnEntry)
{
    ChildResult registered = run_in_child([] {
        register_game_options();
        vorn_printusage("game", nullptr);
    });
    // The first warning drops skill's letter; the second drops the duplicate name.
    EXPECT_EQ(registered.err,
              "WARNING: Option -s already belongs to --nosound, --skill has no short form\n"
              "WARNING: Option --skill is already registered, the second one is ignored\n");
    // Options without a letter keep the descriptions' column.
    EXPECT_NE(registered.out.find(kFullOnlyOptions +
                                  "     [     --alpha]          First without a letter\n"
                                  "     [     --beta]\n"
                                  "     [     --skill]          Skill level\n"
                                  "     [     --gamma]\n"
                                  "     [     --delta]\n\n"),
              std::string::npos)
        << registered.out;

    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {{"--beta"}, "beta=[1] ", ""},
        {{"-alpha", "--skill", "3", "-s"}, "alpha=[1] skill=[3] nosound=[1] ", ""},
        {{"--delta"}, "delta=null ", ""},
        {{"--beta", "--gamma"}, "beta=[1] ", "ERROR: Missing argument for option --gamma\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = run_in_child([&] {
            register_game_options();
            // The argv pointers point into c.args, which outlives the child's use of them.
            std::vector<char *> argv = {(char *)"game"};
            for (const std::string &a : c.args)
                argv.push_back((char *)a.c_str());
            argv.push_back(nullptr);
            vorn_parseargs((int)argv.size() - 1, argv.data(), nullptr);
            for (const char *key : {"alpha", "beta", "skill", "nosound", "gamma", "delta"}) {
                const char *value;
                // value is read only when the key is present; a present key without a value gives
                // null, printed bare.
                if (vorn_getconfig_optstr(key, &value))
                    printf("%s=%s%s%s ", key, value ? "[" : "", value ? value : "null",
                           value ? "]" : "");
            }
        });
        EXPECT_EQ(r.out, c.out) << c.args[0];
        // After the registration warnings checked above.
        EXPECT_EQ(r.err.substr(registered.err.size()), c.err) << c.args[0];
    }
}
