// Reading XPM files for GDK's data loader: well-formed pictures come back as
// their strings, anything that would make the loader read past them is refused.
#include "test_util.h"
#include "system/xpm_file.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

const std::string kHead = "/* XPM */\nstatic char *p[] = {\n/* width height colours cpp */\n";

// Writes the text to the same p.xpm on every call, so each case overwrites the last. A refused
// read comes back as the single string "<refused>", so accepted and refused results can both be
// compared as vectors.
std::vector<std::string> read_strings(const std::string &dir, const std::string &text)
{
    std::string path = dir + "/p.xpm";
    write_file(path, text);
    char **strings = read_xpm_strings(path.c_str());
    std::vector<std::string> result;
    if (!strings)
        return {"<refused>"};
    // The returned array ends at a null pointer. Its strings are copied out before
    // free_xpm_strings releases them.
    for (char **s = strings; *s; s++)
        result.push_back(*s);
    free_xpm_strings(strings);
    return result;
}

} // namespace

TEST(XpmFile, WellFormedAndRefused)
{
    std::string dir = make_temp_dir();
    // The header "3 2 2 1" gives width 3, height 2, 2 colours and 1 character per pixel, so a full
    // picture is 1 + 2 + 2 = 5 strings. Each row must be 3 × 1 = 3 characters long, which is why
    // "ba" and "babb" are refused below.
    const std::vector<std::string> picture = {"3 2 2 1", "a c #000000", "b c #FFFFFF", "aba",
                                              "bab"};
    struct Case {
        const char *what;
        std::string text;
        bool accepted;
    } cases[] = {
        {"well formed",
         kHead + "\"3 2 2 1\",\n\"a c #000000\",\n\"b c #FFFFFF\",\n\"aba\",\n\"bab\"};\n", true},
        {"all on one line, comments between",
         "\"3 2 2 1\" /* \"not a string\" */ \"a c #000000\"\"b c #FFFFFF\",\"aba\",\"bab\"", true},
        {"a row too short", kHead + "\"3 2 2 1\",\"a c #000000\",\"b c #FFFFFF\",\"aba\",\"ba\"};",
         false},
        {"a row too long", kHead + "\"3 2 2 1\",\"a c #000000\",\"b c #FFFFFF\",\"aba\",\"babb\"};",
         false},
        {"a row missing", kHead + "\"3 2 2 1\",\"a c #000000\",\"b c #FFFFFF\",\"aba\"};", false},
        {"a colour missing", kHead + "\"3 2 2 1\",\"a c #000000\",\"aba\",\"bab\"};", false},
        {"unfinished string", kHead + "\"3 2 2 1\",\"a c #000000\",\"b c #FFFFFF\",\"aba\",\"bab",
         false},
        {"header not numbers",
         kHead + "\"x 2 2 1\",\"a c #000000\",\"b c #FFFFFF\",\"aba\",\"bab\"", false},
        {"negative size", kHead + "\"-3 2 2 1\",\"a\",\"b\",\"aba\",\"bab\"", false},
        {"huge size", kHead + "\"100000 100000 1 1\",\"a c #000000\"", false},
        {"too many characters per pixel", kHead + "\"1 1 1 32\"", false},
        {"empty file", "", false},
    };
    // The second case has neither kHead nor a closing "};" and hides a quoted string inside a
    // comment, yet it must still yield the same five strings. So only quoted text outside comments
    // counts.
    for (const Case &c : cases) {
        std::vector<std::string> got = read_strings(dir, c.text);
        if (c.accepted)
            EXPECT_EQ(got, picture) << c.what;
        else
            EXPECT_EQ(got, std::vector<std::string>{"<refused>"}) << c.what;
    }
    // A missing file is checked directly, because read_strings would turn its null into
    // "<refused>".
    EXPECT_EQ(read_xpm_strings((dir + "/missing.xpm").c_str()), nullptr);
    remove_tree(dir);
}

// A picture's name may stand for anything: only a regular file of a sane
// size is read, and nothing else is waited on or read without end.
TEST(XpmFile, OnlyARegularFileOfASaneSizeIsRead)
{
    std::string dir = make_temp_dir();
    const std::string good = dir + "/good.xpm";
    write_file(good, kHead + "\"1 1 1 1\",\"a c #000000\",\"a\"};\n");
    struct Case {
        const char *what;
        std::string path;
        bool accepted;
    } cases[] = {
        {"a link to a picture", dir + "/link.xpm", true},
        {"a pipe", dir + "/pipe.xpm", false},
        {"a link to an endless device", dir + "/zero.xpm", false},
        {"a directory", dir, false},
        {"larger than any picture of ours", dir + "/huge.xpm", false},
    };
    // These entries are made only after the case table is declared, and their paths must match the
    // table's. Each must succeed before any read is tried.
    ASSERT_EQ(symlink(good.c_str(), (dir + "/link.xpm").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.xpm").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.xpm").c_str()), 0);
    write_file(dir + "/huge.xpm", kHead + "\"1 1 1 1\",\"a c #000000\",\"a\"};\n");
    // The file keeps a valid picture at its start, so it can be refused only because of its size
    // of 64 MiB plus one byte.
    ASSERT_EQ(truncate((dir + "/huge.xpm").c_str(), 64 * 1024 * 1024 + 1), 0); // sparse
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A pipe with no writer would block and /dev/zero never ends, so each read runs in a child
        // with a limit of 5. The outcome is passed back through its standard output.
        ChildResult r = run_in_child(
            [&] {
                char **strings = read_xpm_strings(c.path.c_str());
                printf("%s\n", strings ? "read" : "refused");
                free_xpm_strings(strings);
            },
            {}, 5);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, c.accepted ? "read\n" : "refused\n");
    }
    remove_tree(dir);
}

namespace
{

// The colour of every pixel, as a pixmap made of the picture shows it: a
// transparent pixel, which GDK decodes as black, shows black.
std::vector<unsigned> rgb_pixels(GdkPixbuf *picture)
{
    std::vector<unsigned> pixels;
    int channels = gdk_pixbuf_get_n_channels(picture);
    for (int y = 0; y < gdk_pixbuf_get_height(picture); y++)
        for (int x = 0; x < gdk_pixbuf_get_width(picture); x++) {
            // Rows are rowstride bytes apart, which can be more than width × channels. Within a
            // row, pixels are channels bytes apart.
            const guchar *p = gdk_pixbuf_get_pixels(picture) +
                              y * gdk_pixbuf_get_rowstride(picture) + x * channels;
            // Packs red, green and blue as 0xRRGGBB and ignores any alpha. For example, bytes
            // 0x12, 0xab, 0x9c become 0x12ab9c.
            pixels.push_back(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
        }
    return pixels;
}

// Compares read_xpm_picture with GDK's own file loader on one file.
void expect_decoded_as_gdk_does(const std::string &path)
{
    GdkPixbuf *ours = read_xpm_picture(path.c_str());
    GdkPixbuf *gdks = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    ASSERT_NE(gdks, nullptr);
    ASSERT_NE(ours, nullptr);
    // Our picture has no alpha channel, so only the RGB values from rgb_pixels can be compared
    // with GDK's.
    EXPECT_FALSE(gdk_pixbuf_get_has_alpha(ours));
    EXPECT_EQ(gdk_pixbuf_get_width(ours), gdk_pixbuf_get_width(gdks));
    EXPECT_EQ(gdk_pixbuf_get_height(ours), gdk_pixbuf_get_height(gdks));
    // Equal size and equal packed colours at every position mean the two decodings show the same
    // picture.
    EXPECT_TRUE(rgb_pixels(ours) == rgb_pixels(gdks));
    g_object_unref(ours);
    g_object_unref(gdks);
}

} // namespace

TEST(XpmFile, PicturesDecodeAsGdkDecodesThem)
{
    std::string dir = make_temp_dir();
    struct Case {
        const char *what;
        std::vector<std::string> strings;
    } cases[] = {
        {"two characters per pixel",
         {"3 2 3 2", "aa c #000000", "ab c #FFfFfF", "ba c #12ab9C", "aaabba", "babaab"}},
        {"one character per pixel", {"3 2 2 1", "a c #102030", "b c #A0B0C0", "aba", "bab"}},
        {"blanks in codes and around colours",
         {"2 1 2 2", "   c #0000FF ", " x\tc\t#00FF00", "   x"}},
        {"a code defined twice", {"2 1 3 1", "a c #FF0000", "b c #00FF00", "a c #0000FF", "ab"}},
        {"a code not defined", {"2 1 2 1", "a c #FF0000", "b c #00FF00", "bz"}},
        {"a named colour", {"2 1 2 1", "a c red", "b c #00FF00", "ab"}},
        {"a transparent colour", {"2 1 2 1", "a c None", "b c #00FF00", "ab"}},
        {"other keys beside c", {"2 1 2 1", "a m white c #336699", "b c #00FF00 s green", "ab"}},
        {"other lengths of hex", {"2 1 2 1", "a c #F80", "b c #FFFF80800000", "ab"}},
        {"not hex", {"2 1 2 1", "a c #GG0000", "b c #00FF00", "ab"}},
        {"three characters per pixel", {"2 1 2 3", "a.a c #FF0000", "b.b c #00FF00", "a.ab.b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case's strings are quoted, followed by a comma and closed with "};". The cases
        // therefore only need to agree with GDK, whatever colour it picks for a duplicate,
        // undefined, named or malformed code.
        std::string text = kHead;
        for (const std::string &s : c.strings)
            text += "\"" + s + "\",\n";
        write_file(dir + "/p.xpm", text + "};\n");
        expect_decoded_as_gdk_does(dir + "/p.xpm");
    }
    remove_tree(dir);
}

TEST(XpmFile, TheLaunchersPicturesDecodeAsGdkDecodesThem)
{
    // "" is the base pixmap directory and "2x/" is its subdirectory; both are checked the same
    // way.
    for (const char *set : {"", "2x/"}) {
        std::string dir = std::string(SOURCE_DIR "/data/pixmaps/") + set;
        GDir *listing = g_dir_open(dir.c_str(), 0, nullptr);
        ASSERT_NE(listing, nullptr) << dir;
        int count = 0;
        for (const gchar *name = g_dir_read_name(listing); name; name = g_dir_read_name(listing))
            if (g_str_has_suffix(name, ".xpm")) {
                SCOPED_TRACE(dir + name);
                expect_decoded_as_gdk_does(dir + name);
                count++;
            }
        g_dir_close(listing);
        // Requiring exactly 42 pictures in each set keeps the test from passing on an empty or
        // wrong listing.
        EXPECT_EQ(count, 42) << dir;
    }
}
