// Shell words: what the shell gets back is exactly the text, and a word that
// does not fit leaves the command as it was.
#include "core/shell_word.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

TEST(ShellWord, QuotesOnlyWhatNeedsIt)
{
    struct Case {
        std::string text, word;
    };
    std::vector<Case> cases = {
        {"/usr/games/tharnax", "/usr/games/tharnax"},
        {"a_b.c/d:e@f%g+h=i,j-k", "a_b.c/d:e@f%g+h=i,j-k"},
        {"", "''"},
        {"my games", "'my games'"},
        {"it's", "'it'\\''s'"},
        {"mnt/cd*", "'mnt/cd*'"}, // a glob, which a file in the directory below matches
        {"$(reboot);`x`|&\\\"*?~#\n", "'$(reboot);`x`|&\\\"*?~#\n'"},
    };
    // Each character the shell gives a meaning to, alone, where a blank or a
    // $ beside it cannot be what forces the quotes.
    for (char c : std::string(" \t\n!\"#$&()*;<>?[\\]^`{|}~"))
        cases.push_back({std::string(1, c), "'" + std::string(1, c) + "'"});
    std::string dir = make_temp_dir();
    mkdir((dir + "/mnt").c_str(), 0755);
    for (const char *name : {"mnt/cd1", "x", "[", "~", "{"})
        write_file(dir + "/" + name, "");
    for (const Case &c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        char buf[64] = "cmd ";
        ASSERT_TRUE(append_shell_word(buf, sizeof buf, c.text.c_str()));
        EXPECT_STREQ(buf + 4, c.word.c_str());
        // The shell hands the word back unchanged, in a directory of files
        // that a glob or a tilde would turn it into.
        ChildResult r = run_program({"sh", "-c", std::string("printf %s ") + (buf + 4)},
                                    {"HOME=" + dir + "/x"}, dir);
        EXPECT_EQ(r.out, c.text);
    }
    remove_tree(dir);
}

TEST(ShellWord, NeverCuts)
{
    for (const char *text : {"plainword", "needs quoting", "'''"}) {
        char probe[64] = "cmd ";
        append_shell_word(probe, sizeof probe, text);
        size_t need = strlen(probe) + 1; // the smallest buffer that holds it
        for (size_t size = 5; size <= need; size++) {
            char buf[64] = "cmd ";
            EXPECT_EQ(append_shell_word(buf, size, text), size == need ? 1 : 0) << text << size;
            if (size < need) {
                EXPECT_STREQ(buf, "cmd ") << text << size;
            }
        }
    }
    char buf[8] = "1234";
    EXPECT_EQ(append_text(buf, sizeof buf, "567"), 1);
    EXPECT_EQ(append_text(buf, sizeof buf, "8"), 0);
    EXPECT_STREQ(buf, "1234567");
}
