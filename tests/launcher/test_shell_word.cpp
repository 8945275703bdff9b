// Shell words: what the shell gets back is exactly the text, and a word that
// does not fit leaves the command as it was.
#include "core/shell_word.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ShellWord, QuotesOnlyWhatNeedsIt)
{
    struct Case {
        const char *text, *word;
    } cases[] = {
        {"/usr/games/tharnax", "/usr/games/tharnax"},
        {"a_b.c/d:e@f%g+h=i,j-k", "a_b.c/d:e@f%g+h=i,j-k"},
        {"", "''"},
        {"my games", "'my games'"},
        {"it's", "'it'\\''s'"},
        {"$(reboot);`x`|&\\\"*?~#\n", "'$(reboot);`x`|&\\\"*?~#\n'"},
    };
    for (const Case &c : cases) {
        char buf[64] = "cmd ";
        ASSERT_TRUE(append_shell_word(buf, sizeof buf, c.text)) << c.text;
        EXPECT_STREQ(buf + 4, c.word);
        // The shell hands the word back unchanged.
        ChildResult r = run_program({"sh", "-c", std::string("printf %s ") + (buf + 4)});
        EXPECT_EQ(r.out, c.text);
    }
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
