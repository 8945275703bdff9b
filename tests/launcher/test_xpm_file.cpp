// Reading XPM files for GDK's data loader: well-formed pictures come back as
// their strings, anything that would make the loader read past them is refused.
#include "test_util.h"
#include "xpm_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const std::string kHead = "/* XPM */\nstatic char *p[] = {\n/* width height colours cpp */\n";

std::vector<std::string> read_strings(const std::string &dir, const std::string &text)
{
    std::string path = dir + "/p.xpm";
    write_file(path, text);
    char **strings = read_xpm_strings(path.c_str());
    std::vector<std::string> result;
    if (!strings)
        return {"<refused>"};
    for (char **s = strings; *s; s++)
        result.push_back(*s);
    free_xpm_strings(strings);
    return result;
}

} // namespace

TEST(XpmFile, WellFormedAndRefused)
{
    std::string dir = make_temp_dir();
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
    for (const Case &c : cases) {
        std::vector<std::string> got = read_strings(dir, c.text);
        if (c.accepted)
            EXPECT_EQ(got, picture) << c.what;
        else
            EXPECT_EQ(got, std::vector<std::string>{"<refused>"}) << c.what;
    }
    EXPECT_EQ(read_xpm_strings((dir + "/missing.xpm").c_str()), nullptr);
    remove_tree(dir);
}
