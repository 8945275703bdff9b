// The INI store in memory: parsing, lookups, changes, removal and the walks
// over lines and sections.
#include "test_util.h"
#include "vorn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Runs body with standard error sent to a file and returns what it printed.
std::string capture_stderr(const std::function<void()> &body)
{
    // Flushing before the swap keeps text already buffered for standard error out of the capture.
    // The second flush after body pushes what body printed into the temporary file before
    // descriptor 2 is pointed back.
    fflush(stderr);
    // The duplicate keeps the real standard error open while descriptor 2 is redirected. It is
    // restored and then closed once body returns.
    int saved = dup(2);
    FILE *sink = tmpfile();
    dup2(fileno(sink), 2);
    body();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The offset sits at the end of what body wrote, so the file is rewound before it is read
    // back.
    rewind(sink);
    std::string text = read_stream(sink);
    fclose(sink);
    return text;
}

// Replaces every occurrence of from in text, for example "in {path} on" with {path} as
// "/tmp/d/settings.ini" gives "in /tmp/d/settings.ini on".
std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    // The next search starts after the inserted text, so a replacement that itself contains from
    // is not expanded again and the loop ends.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each test gets its own temporary directory. Every handle that load opens is closed, and the
// directory removed, when the fixture is destroyed, so tests never close what they load.
class Ini : public ::testing::Test
{
  protected:
    // dir is declared before path, so it is already set when path is built from it.
    std::string dir = make_temp_dir();
    std::string path = dir + "/settings.ini";
    // Handles collected by load. Reloading the same path adds a new handle and leaves the earlier
    // ones open until teardown.
    std::vector<IniFile *> opened;

    ~Ini() override
    {
        // Every tracked handle is closed before the directory that holds the files is removed.
        for (IniFile *file : opened)
            vorn_closeinifile(file);
        remove_tree(dir);
    }

    // Opens text as a file; messages go to *messages when given.
    IniFile *load(const std::string &text, int no_sections = 0, std::string *messages = nullptr)
    {
        // Every load writes the same path, so a later load replaces the text an earlier one read.
        write_file(path, text);
        IniFile *file = nullptr;
        // Standard error is captured around the open, so parse messages can be compared as text.
        std::string printed =
            capture_stderr([&] { file = vorn_openinifile_internal(path.c_str(), no_sections); });
        // Without a messages pointer, any printed text fails the test, so cases that expect
        // silence need not say so.
        if (messages)
            *messages = printed;
        else
            EXPECT_EQ(printed, "");
        // A rejected file comes back null and is not tracked, because there is nothing to close.
        if (file)
            opened.push_back(file);
        return file;
    }

    // The bytes the store writes for file.
    std::string written(IniFile *file)
    {
        // The output goes to a second file, so the loaded file's text stays as written. Writing
        // also clears the changed flag, as the put test below shows.
        std::string out = dir + "/written.ini";
        EXPECT_EQ(vorn_writeinifile(file, out.c_str()), 1);
        return read_file(out);
    }
};

// ---- parsing ---------------------------------------------------------------

struct Lookup {
    // A null section asks for no section name at all; in no-sections mode the name is not looked
    // at.
    const char *section;
    std::string key;
    const char *value; // none: not found
};

struct ParseCase {
    const char *name;
    std::string input;
    // Passed as the open flag; 1 lets key lines stand before any header.
    int no_sections;
    const char *written; // none: the file is rejected
    const char *message; // printed on standard error; {path} stands for the path
    // Each lookup is checked in order after a successful parse, before the written form is
    // compared.
    std::vector<Lookup> lookups;
};

// Lets failure messages name a parameter by its case name instead of dumping its fields.
std::ostream &operator<<(std::ostream &out, const ParseCase &c)
{
    return out << c.name;
}

// The written form follows fixed rules that these cases pin down. Blanks before "=" leave the key,
// blanks after it stay in the value, and trailing blanks go. One space is added after each value.
// A comment is written as " ;" and its text, with "#" becoming ";". For example "volume = 5" reads
// as key "volume" with value " 5", written "volume= 5 ".
const ParseCase parse_cases[] = {
    {"EmptyFile", "", 0, "", "", {{"s", "k", nullptr}}},
    {"BlankAfterEqualsStaysInValue",
     "[s]\nvolume = 5\n",
     0,
     "[s]\nvolume= 5 \n",
     "",
     {{"s", "volume", " 5"}}},
    {"ValueWrittenWithOneSpace",
     "[s]\nvolume=5\n",
     0,
     "[s]\nvolume=5 \n",
     "",
     {{"s", "volume", "5"}}},
    {"EmptyAndBlankValuesAreEmpty",
     "[s]\nkey=\nblank=  \t\n",
     0,
     "[s]\nkey= \nblank= \n",
     "",
     {{"s", "key", ""}, {"s", "blank", ""}}},
    {"CommentCharactersInKeysAndValues",
     "[s]\na;b=c\nk=v ;note\nx=a=b#c\n",
     0,
     "[s]\na;b=c \nk=v ;note \nx=a=b#c \n",
     "",
     {{"s", "a;b", "c"}, {"s", "k", "v ;note"}, {"s", "x", "a=b#c"}}},
    {"EqualsStartsAKey", "[s]\n=start=v\n", 0, "[s]\n=start=v \n", "", {{"s", "=start", "v"}}},
    {"EqualsAloneIsALineWithoutValue",
     "[s]\nk=v\n=novalue\n",
     0,
     nullptr,
     "Parse error in {path} on line 3: end of line before rvalue\n",
     {}},
    {"KeyBeforeHeaderRejected",
     "; top\n\nkey=value\n[s]\n",
     0,
     nullptr,
     "Parse error at beginning of {path} INI file (line 3)!\n",
     {}},
    {"KeyBeforeHeaderInNoSectionsMode",
     "; top\n\nkey=value\n[s]\n",
     1,
     " ; top\n\nkey=value \n[s]\n",
     "",
     {{nullptr, "key", "value"}}},
    {"CommentsAndBlanksBeforeHeader",
     "# top\n\n[s]\nk=v\n",
     0,
     " ; top\n\n[s]\nk=v \n",
     "",
     {{"s", "k", "v"}}},
    {"TextAfterHeaderIgnored",
     "[sec]   trailing words\nk=v\n",
     0,
     "[sec]\nk=v \n",
     "",
     {{"sec", "k", "v"}}},
    {"CommentAfterHeaderIsFirstLine",
     "[sec] # note\nk=v\n",
     0,
     "[sec]\n ; note\nk=v \n",
     "",
     {{"sec", "k", "v"}}},
    {"CutOffHeaderWarnsAndKeepsTheRest",
     "[s]\nk=v\n[abc",
     0,
     "[s]\nk=v \n",
     "Parse error in {path}: end of file reached while in section name.\n",
     {{"s", "k", "v"}, {"abc", "k", nullptr}}},
    {"CarriageReturnsDropped",
     "[s]\r\nk=v\r\n;c\r\n\r\n",
     0,
     "[s]\nk=v \n ;c\n\n",
     "",
     {{"s", "k", "v"}}},
    {"CarriageReturnKeptInSectionName",
     "[a\rb]\nk=v\n",
     0,
     "[a\rb]\nk=v \n",
     "",
     {{"a\rb", "k", "v"}, {"ab", "k", nullptr}}},
    {"EmptySectionName", "[]\nk=v\n", 0, "[]\nk=v \n", "", {{"", "k", "v"}}},
    {"ValueAtEndWithoutLineEnd", "[s]\nk=v", 0, "[s]\nk=v \n", "", {{"s", "k", "v"}}},
    {"CommentAtEndWithoutLineEnd", "[s]\n;last", 0, "[s]\n ;last\n", "", {}},
    {"KeyAtEndLeavesAnEmptyLine",
     "[s]\nk=v\nunfinished",
     0,
     "[s]\nk=v \n\n",
     "",
     {{"s", "unfinished", nullptr}}},
    {"LineNumberCountsCommentAndBlankLines",
     "[s] ;c\n\nk=v\n#x\nbad\n",
     0,
     nullptr,
     "Parse error in {path} on line 5: end of line before rvalue\n",
     {}},
    {"LineEndsInSectionNameNotCounted",
     "[a\nb]\nbad\n",
     0,
     nullptr,
     "Parse error in {path} on line 2: end of line before rvalue\n",
     {}},
    {"OnlySpaceAndTabAreBlanks",
     "[s]\n\t k \t= v \t\n\vx = y\v \n",
     0,
     "[s]\nk= v \n\vx= y\v \n",
     "",
     {{"s", "k", " v"}, {"s", "\vx", " y\v"}}},
    {"CommentsAndNamesKeepBlanks",
     "[ s ]\n;  spaced  \n#hash\nk=v\n",
     0,
     "[ s ]\n ;  spaced  \n ;hash\nk=v \n",
     "",
     {{" s ", "k", "v"}, {"s", "k", nullptr}}},
    {"NamesAndKeysIgnoreCase",
     "[Video]\nWidth=640\n",
     0,
     "[Video]\nWidth=640 \n",
     "",
     {{"VIDEO", "width", "640"}}},
    {"NulByteRejectsTheFile",
     std::string("[s]\nk=v\n\0=1\n", 12),
     0,
     nullptr,
     "Parse error in {path} on line 3: NUL byte in the file\n",
     {}},
    {"NulByteInAValueRejectsTheFileInEitherMode",
     std::string("k=v\0w\n", 6),
     1,
     nullptr,
     "Parse error in {path} on line 1: NUL byte in the file\n",
     {}},
    {"OnlyTheLettersAToZIgnoreCase",
     "[\xc4@]\nK\xe9[=1\n",
     0,
     "[\xc4@]\nK\xe9[=1 \n",
     "",
     {{"\xc4@", "k\xe9[", "1"},
      {"\xe4@", "k\xe9[", nullptr},
      {"\xc4`", "k\xe9[", nullptr},
      {"\xc4@", "K\xc9[", nullptr},
      {"\xc4@", "k\xe9{", nullptr}}},
    {"TwinSectionsAreBothSearched",
     "[a]\n[A]\nk=second\n",
     0,
     "[a]\n[A]\nk=second \n",
     "",
     {{"a", "k", "second"}}},
};

// Joins the fixture's temporary directory and load helpers with the case list as parameter.
class IniParse : public Ini, public ::testing::WithParamInterface<ParseCase>
{
};

TEST_P(IniParse, ReadsLooksUpAndWritesBack)
{
    const ParseCase &c = GetParam();
    std::string messages;
    // Messages are requested, so a case that expects a parse error does not fail on the printing.
    IniFile *file = load(c.input, c.no_sections, &messages);
    // Expected messages carry {path} because the real path differs for every test's temporary
    // directory.
    EXPECT_EQ(messages, replace_all(c.message, "{path}", path));
    // A null written form means the whole file is rejected and no handle is returned.
    if (!c.written) {
        EXPECT_EQ(file, nullptr);
        return;
    }
    ASSERT_NE(file, nullptr);
    // A freshly parsed file reports no change, even when parsing warned.
    EXPECT_EQ(vorn_inihaschanged(file), 0);
    for (const Lookup &l : c.lookups) {
        const char *value = vorn_getinistring(file, l.section, l.key.c_str());
        // A null expected value means not found, which differs from an empty string: "key=" reads
        // back as "".
        if (!l.value)
            EXPECT_EQ(value, nullptr) << l.key;
        else
            EXPECT_STREQ(value, l.value) << l.key;
    }
    // Comparing the written bytes checks the rewriting rules as well as what lookups saw.
    EXPECT_EQ(written(file), c.written);
}

// Each generated test is named after its case, so the names must stay unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, IniParse, ::testing::ValuesIn(parse_cases),
                         [](const ::testing::TestParamInfo<ParseCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(Ini, LongTokensKeepTheirFirst1023Characters)
{
    // The name is 1100 characters, the key 1500 and the comment 2000; each is expected to keep its
    // first 1023. The value is exactly 1023 characters followed by "   x", so everything after the
    // limit is dropped and the value keeps its 1023 characters.
    std::string name(1100, 'n'), key(1500, 'k'), value(1023, 'v'), comment(2000, 'c');
    // the value's blanks beyond the limit are dropped before trailing blanks go
    IniFile *file = load("[" + name + "] ;" + comment + "\n" + key + "=" + value + "   x\n");
    ASSERT_NE(file, nullptr);
    // Cut to the lengths the store is expected to keep, so they can be used as lookups and as the
    // expected output.
    name.resize(1023);
    key.resize(1023);
    comment.resize(1023);
    EXPECT_STREQ(vorn_getinistring(file, name.c_str(), key.c_str()), value.c_str());
    EXPECT_EQ(written(file), "[" + name + "]\n ;" + comment + "\n" + key + "=" + value + " \n");
}

TEST_F(Ini, LargeFileReadsTheSameAcrossBufferSeams)
{
    // lines of odd lengths put every kind of token across the seams of reading
    std::string text = "[s]\n", expected = "[s]\n";
    // Rounds continue until the text passes 200000 bytes. Numbers of growing width make line
    // lengths vary, so headers, keys, values, comments and CRLF pairs fall across wherever reading
    // splits the input.
    for (int i = 0; text.size() < 200000; i++) {
        std::string n = std::to_string(i);
        text += "key" + n + " = value " + n + "\r\n;note " + n + "\n[t" + n + "]\n";
        // The expected form of the same round: the carriage return is gone, blanks before "=" are
        // dropped, the value gains a trailing space, and the comment is written with " ;".
        expected += "key" + n + "= value " + n + " \n ;note " + n + "\n[t" + n + "]\n";
    }
    IniFile *file = load(text);
    ASSERT_NE(file, nullptr);
    // key4001 is written in round 4001, right after the header [t4000] that ended round 4000, so
    // it belongs to that section. Its value keeps the blank that followed "=".
    EXPECT_STREQ(vorn_getinistring(file, "t4000", "key4001"), " value 4001");
    EXPECT_EQ(written(file), expected);
}

TEST_F(Ini, WrittenFileReadsBackUnchangedRoundAfterRound)
{
    // Mixes a top comment, a "#" comment, a spaced value, a blank line, a comment after a header
    // and an empty value, so each kind of line must survive rewriting.
    IniFile *file = load("; settings\n[s]\nyes=y\nspaced = a b  \n\n# end\n[t] ;c\nk=\n");
    ASSERT_NE(file, nullptr);
    std::string first = written(file);
    for (int round = 0; round < 3; round++) {
        // Each round reloads the text that was first written, read back from the same path.
        file = load(first);
        ASSERT_NE(file, nullptr);
        EXPECT_STREQ(vorn_getinistring(file, "s", "yes"), "y");
        // The leading blank of the value stays and its two trailing blanks are dropped.
        EXPECT_STREQ(vorn_getinistring(file, "s", "spaced"), " a b");
        EXPECT_STREQ(vorn_getinistring(file, "t", "k"), "");
        // The written form reads back to exactly itself, so rewriting more than once changes
        // nothing.
        EXPECT_EQ(written(file), first);
    }
}

// ---- changes -----------------------------------------------------------------

TEST_F(Ini, PutReplacesTheFirstMatchKeepingKeyAndMarksChanged)
{
    IniFile *file = load("[s]\nKey=old\nkey=other\n");
    ASSERT_NE(file, nullptr);
    // Section and key match ignoring case. Only the first matching line, "Key=old", takes the
    // value, and it keeps its own spelling of the key.
    EXPECT_EQ(vorn_putinistring(file, "S", "KEY", "new"), 1);
    EXPECT_EQ(vorn_inihaschanged(file), 1);
    EXPECT_EQ(written(file), "[s]\nKey=new \nkey=other \n");
    // Writing the file resets the changed flag.
    EXPECT_EQ(vorn_inihaschanged(file), 0);
    // the same value again still counts as a change
    EXPECT_EQ(vorn_putinistring(file, "s", "key", "new"), 1);
    EXPECT_EQ(vorn_inihaschanged(file), 1);
}

TEST_F(Ini, PutAppendsAfterTrailingBlankAndCommentLines)
{
    IniFile *file = load("[a]\nk=v\n\n;c\n[b]\nx=1\n");
    ASSERT_NE(file, nullptr);
    // The new key goes after the blank and comment lines at the end of [a], just before [b]'s
    // header.
    EXPECT_EQ(vorn_putinistring(file, "a", "n", "1"), 1);
    // A section that does not exist yet is appended at the end of the file.
    EXPECT_EQ(vorn_putinistring(file, "new", "k", "v"), 1);
    // A null value stores a key line written as "none= ".
    EXPECT_EQ(vorn_putinistring(file, "b", "none", nullptr), 1);
    EXPECT_EQ(written(file), "[a]\nk=v \n\n ;c\nn=1 \n[b]\nx=1 \nnone= \n[new]\nk=v \n");
    // That line has no value, so a lookup gives null until the file is read again, when it reads
    // as "".
    EXPECT_EQ(vorn_getinistring(file, "b", "none"), nullptr);
}

// What the written form carries back is stored; anything else is refused
// with one line naming the key, and the file stays as it was.
struct StoreCase {
    // Names the case in failure traces.
    const char *what;
    int no_sections;
    const char *section;
    std::string key;
    const char *value;
    // The text expected after "not stored: " in the single message line.
    const char *refusal; // none: stored, and read back the same
};

// Lengths at the limit and one past it: 1023 characters are stored, 1024 are refused.
const std::string k1023(1023, 'k'), k1024(1024, 'k'), v1023(1023, 'v'), v1024(1024, 'v');

// What can be stored: a value must not hold line ends or end in a blank or tab, and must fit in
// 1023 characters. A key must be non-empty and fit in 1023 characters; it must not start with "#",
// ";", "[" or a blank, end in a blank, or hold "=" or a line end. A section name may hold line
// ends but not "]", except in no-sections mode.
const StoreCase store_cases[] = {
    {"quote, semicolon and hash in a value", 0, "s", "cdpath", "/mnt/it's here; #1", nullptr},
    {"leading blanks and equals in a value", 0, "s", "k", " \t a=b", nullptr},
    {"no value comes back empty", 0, "s", "k", nullptr, nullptr},
    {"longest value", 0, "s", "k", v1023.c_str(), nullptr},
    {"equals as a key's first character", 0, "s", "=start", "v", nullptr},
    {"comment and bracket characters inside a key", 0, "s", "a;b#c[d]", "v", nullptr},
    {"longest key", 0, "s", k1023, "v", nullptr},
    {"line ends and brackets in a section name", 0, "a\nb\r[c", "k", "v", nullptr},
    {"empty section name", 0, "", "k", "v", nullptr},
    {"no-sections mode looks at no section name", 1, "a]b", "k", "v", nullptr},
    {"no section in no-sections mode", 1, nullptr, "k", "v", nullptr},
    {"line end in a value", 0, "s", "k", "a\nb", "the file cannot hold its value"},
    {"carriage return in a value", 0, "s", "k", "a\rb", "the file cannot hold its value"},
    {"blank at the end of a value", 0, "s", "k", "v ", "the file cannot hold its value"},
    {"tab at the end of a value", 1, nullptr, "k", "v\t", "the file cannot hold its value"},
    {"value too long", 0, "s", "k", v1024.c_str(), "the file cannot hold its value"},
    {"equals inside a key", 0, "s", "k=x", "v", "the file cannot hold this key"},
    {"hash starts a key", 0, "s", "#k", "v", "the file cannot hold this key"},
    {"semicolon starts a key", 1, nullptr, ";k", "v", "the file cannot hold this key"},
    {"bracket starts a key", 0, "s", "[x", "v", "the file cannot hold this key"},
    {"blank starts a key", 0, "s", " k", "v", "the file cannot hold this key"},
    {"blank ends a key", 0, "s", "k\t", "v", "the file cannot hold this key"},
    {"line end in a key", 0, "s", "a\nb", "v", "the file cannot hold this key"},
    {"empty key", 0, "s", "", "v", "the file cannot hold this key"},
    {"key too long", 0, "s", k1024, "v", "the file cannot hold this key"},
    {"bracket in a section name", 0, "a]b", "k", "v", "the file cannot hold its section name"},
};

TEST_F(Ini, PutStoresWhatReadsBackAndRefusesTheRest)
{
    for (const StoreCase &c : store_cases) {
        SCOPED_TRACE(c.what);
        // A no-sections file starts with a key line outside any header, which only that mode
        // accepts.
        IniFile *file = load(c.no_sections ? "x=1\n" : "[s]\nk=old\n", c.no_sections);
        ASSERT_NE(file, nullptr);
        // Kept so a refusal can be shown to leave the written bytes as they were.
        const std::string before = written(file);
        // Starts at -1, so a put that never ran cannot pass as a refusal.
        int stored = -1;
        std::string messages = capture_stderr(
            [&] { stored = vorn_putinistring(file, c.section, c.key.c_str(), c.value); });
        if (c.refusal) {
            EXPECT_EQ(stored, 0);
            // Exactly one line end means the refusal printed one line.
            EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
            EXPECT_NE(messages.find(std::string("not stored: ") + c.refusal), std::string::npos)
                << messages;
            // A refused put neither marks the file changed nor alters its text.
            EXPECT_EQ(vorn_inihaschanged(file), 0);
            EXPECT_EQ(written(file), before);
            continue;
        }
        EXPECT_EQ(stored, 1);
        EXPECT_EQ(messages, "");
        std::string text = written(file);
        // Reloaded in the same mode, because the store is judged by what a read of the written
        // form gives back.
        IniFile *again = load(text, c.no_sections);
        ASSERT_NE(again, nullptr) << text;
        // A null value comes back as the empty string after the round trip.
        EXPECT_STREQ(vorn_getinistring(again, c.section, c.key.c_str()), c.value ? c.value : "");
        EXPECT_EQ(written(again), text);
    }
}

// A game that stores without a section name in a normal file gets each line
// in an unnamed section of its own, written without a header: read as such
// files are read, in no-sections mode, every line is there.
TEST_F(Ini, NoSectionNameInANormalFileStoresHeaderlessLines)
{
    IniFile *file = load("");
    ASSERT_NE(file, nullptr);
    std::string messages = capture_stderr([&] {
        // Each put without a section name starts a fresh unnamed section. The second "a" is
        // therefore added beside the first, not in place of it.
        EXPECT_EQ(vorn_putinistring(file, nullptr, "a", "1"), 1);
        EXPECT_EQ(vorn_putinistring(file, nullptr, "a", "2"), 1);
        EXPECT_EQ(vorn_putinistring(file, "s", "k", "v"), 1); // a named section still works
        EXPECT_EQ(vorn_putinistring(file, nullptr, "b", nullptr), 1);
    });
    EXPECT_EQ(messages, "");
    EXPECT_EQ(vorn_inihaschanged(file), 1);
    // In a normal file a null section name matches no section, even the unnamed ones just made.
    EXPECT_EQ(vorn_getinistring(file, nullptr, "a"), nullptr); // no name matches no section
    EXPECT_STREQ(vorn_getinistring(file, "s", "k"), "v");
    const std::string text = written(file);
    // The unnamed lines are written without headers. "b= " follows [s]'s line, so a normal read
    // would place it in [s].
    EXPECT_EQ(text, "a=1 \na=2 \n[s]\nk=v \nb= \n");
    // No-sections mode searches every section, so both headerless lines are found again, "b" as an
    // empty value.
    IniFile *again = load(text, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(vorn_getinistring(again, nullptr, "a"), "1");
    EXPECT_STREQ(vorn_getinistring(again, nullptr, "b"), "");
}

TEST_F(Ini, RefusalNamesTheKeyOnOneLine)
{
    IniFile *file = load("[s]\n");
    ASSERT_NE(file, nullptr);
    // The key holds a line end and a quote, followed by 100 k's, to show escaping and cutting.
    std::string key = "a\nb\"" + std::string(100, 'k');
    // The message shows the key's first 80 characters escaped: "a", the line end as \n, "b", the
    // quote as \", and 76 k's. Then comes "..." to mark the cut.
    EXPECT_EQ(capture_stderr([&] { vorn_putinistring(file, "s", key.c_str(), "v"); }),
              "INI: key \"a\\nb\\\"" + std::string(76, 'k') +
                  "...\" not stored: the file cannot hold this key\n");
}

TEST_F(Ini, UpdateThroughWalkRefusesWhatTheFileCannotHold)
{
    IniFile *file = load("[a]\nk=1\n;note\n");
    ASSERT_NE(file, nullptr);
    IniLineIterator *it = vorn_begin_iniline(file, "a");
    // The value holds a line end, so the update is refused and k keeps "1".
    EXPECT_EQ(capture_stderr([&] { EXPECT_EQ(vorn_update_iniline(it, "2\n[b]"), 0); }),
              "INI: key \"k\" not stored: the file cannot hold its value\n");
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "1");
    // after a removal the walk stands on the comment line, which holds no value
    EXPECT_EQ(vorn_remove_current_iniline(it), 1);
    EXPECT_EQ(capture_stderr([&] { EXPECT_EQ(vorn_update_iniline(it, "v"), 0); }),
              "INI: key \"\" not stored: a line without a key holds no value\n");
    vorn_free_iniline(it);
    // The refused updates left the comment line as it was.
    EXPECT_EQ(written(file), "[a]\n ;note\n");
}

TEST_F(Ini, TwinSectionsLookupFindsSecondButPutUsesFirst)
{
    IniFile *file = load("[a]\nother=1\n[a]\nk=second\n");
    ASSERT_NE(file, nullptr);
    // The first [a] has no k, so the lookup goes on to the second [a].
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "second");
    // A put works only on the first matching section, so k is appended to the first [a] and the
    // second keeps "second".
    EXPECT_EQ(vorn_putinistring(file, "a", "k", "first"), 1);
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "first");
    EXPECT_EQ(written(file), "[a]\nother=1 \nk=first \n[a]\nk=second \n");
}

TEST_F(Ini, KeysMatchIgnoringCaseWhateverTheirLength)
{
    // Lengths from 1 to 26 cover keys both shorter and longer than a single load in the name hash
    // and comparison.
    const std::string letters = "aBcDeFgHiJkLmNoPqRsTuVwXyZ"; // every letter, either case first
    for (size_t length = 1; length <= letters.size(); length++) {
        std::string key = letters.substr(0, length), upper = key, lower = key, other = key;
        for (char &c : upper)
            c = (char)toupper((unsigned char)c);
        for (char &c : lower)
            c = (char)tolower((unsigned char)c);
        // Differs from key only in its last character, which must be enough to miss.
        other.back() = '1';
        // The second line's key extends the first, so a prefix match would wrongly answer.
        IniFile *file = load("[s]\n" + key + "=v\n" + key + "x=longer\n");
        ASSERT_NE(file, nullptr);
        SCOPED_TRACE(key);
        EXPECT_STREQ(vorn_getinistring(file, "S", upper.c_str()), "v");
        EXPECT_STREQ(vorn_getinistring(file, "s", lower.c_str()), "v");
        EXPECT_EQ(vorn_getinistring(file, "s", other.c_str()), nullptr);
        // A key missing its first character must not match either.
        EXPECT_EQ(vorn_getinistring(file, "s", key.substr(1).c_str()), nullptr);
        EXPECT_STREQ(vorn_getinistring(file, "s", (lower + "X").c_str()), "longer");
    }
}

// Lookups answer as a walk of the matching sections in file order would,
// also after lines and whole sections have gone and come.
TEST_F(Ini, RepeatedKeysAndSectionsAnswerInFileOrderThroughChanges)
{
    IniFile *file = load("[a]\nk=1\nK=2\nx=0\n[b]\nk=b\n[A]\nk=3\n");
    ASSERT_NE(file, nullptr);
    // The first of the repeated keys in file order answers.
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "1");
    // Removes "k=1" from the first [a], leaving "K=2" as the first match.
    EXPECT_EQ(vorn_remove_iniline(file, "a", "k"), 1);
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "2");
    EXPECT_EQ(vorn_remove_iniline(file, "A", "K"), 1);
    // the first [a] holds no k now: the second answers, but only the first
    // is changed
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "3");
    // Removal searches only the first [a], which no longer holds k, so nothing is removed.
    EXPECT_EQ(vorn_remove_iniline(file, "a", "k"), 0);
    // The put appends to the first [a], after x=0, and that line now answers before [A]'s k=3.
    EXPECT_EQ(vorn_putinistring(file, "a", "k", "4"), 1);
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "4");
    EXPECT_EQ(written(file), "[a]\nx=0 \nk=4 \n[b]\nk=b \n[A]\nk=3 \n");

    // emptying the first [a] makes the second one first
    EXPECT_EQ(vorn_remove_iniline(file, "a", "x"), 1);
    EXPECT_EQ(vorn_remove_iniline(file, "a", "k"), 1);
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "3");
    // j goes into [A], now the first matching section.
    EXPECT_EQ(vorn_putinistring(file, "a", "j", "5"), 1);
    EXPECT_EQ(vorn_remove_iniline(file, "a", "k"), 1);
    EXPECT_EQ(vorn_getinistring(file, "a", "k"), nullptr);
    // and emptying that one too lets a new [a] start at the end
    EXPECT_EQ(vorn_remove_iniline(file, "a", "j"), 1);
    EXPECT_EQ(vorn_putinistring(file, "a", "k", "6"), 1);
    // [b]'s existing k is replaced in place.
    EXPECT_EQ(vorn_putinistring(file, "b", "k", "7"), 1);
    EXPECT_EQ(written(file), "[b]\nk=7 \n[a]\nk=6 \n");
    // The section walk sees the header order that the changes left behind.
    EXPECT_STREQ(vorn_begin_inisection(file), "b");
    EXPECT_STREQ(vorn_next_inisection(file), "a");
    EXPECT_EQ(vorn_next_inisection(file), nullptr);
}

TEST_F(Ini, RemovalInAWalkKeepsTheFirstOfAKeyAnswering)
{
    IniFile *file = load("[a]\nk=1\nj=0\nk=2\nk=3\n[a]\nk=4\n");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "1");
    // The walk starts on k=1. Each step moves to the next key line, so the two steps below reach
    // j=0 and then k=2.
    IniLineIterator *it = vorn_begin_iniline(file, "a");
    vorn_next_iniline(it);
    vorn_next_iniline(it);
    // Returns 1 because a line follows: the walk now stands on k=3.
    EXPECT_EQ(vorn_remove_current_iniline(it), 1); // k=2, between the others
    // The first k still answers after a later duplicate is removed.
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "1");
    // k=3 is the section's last line, so its removal returns 0.
    EXPECT_EQ(vorn_remove_current_iniline(it), 0); // k=3, the last of the section
    vorn_free_iniline(it);
    // With k=1 gone, the first [a] holds only j=0, and the lookup passes to the second [a].
    EXPECT_EQ(vorn_remove_iniline(file, "a", "k"), 1);
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "4");
    // The put appends to the first [a], which then answers again, until that line is removed once
    // more.
    EXPECT_EQ(vorn_putinistring(file, "a", "k", "5"), 1);
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "5");
    EXPECT_EQ(vorn_remove_iniline(file, "a", "k"), 1);
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "4");
    EXPECT_EQ(written(file), "[a]\nj=0 \n[a]\nk=4 \n");
}

TEST_F(Ini, NoSectionsModeAnswersFromEverySectionInFileOrderThroughChanges)
{
    IniFile *file = load("k=1\n[x]\nk=2\n[y]\nK=3\n", 1);
    ASSERT_NE(file, nullptr);
    // In this mode the section name is ignored, and the first k in the file, in the leading
    // section, answers.
    EXPECT_STREQ(vorn_getinistring(file, "y", "k"), "1");
    EXPECT_EQ(vorn_remove_iniline(file, "x", "k"), 1); // the leading section's
    // The next k in file order now answers, from [x].
    EXPECT_STREQ(vorn_getinistring(file, nullptr, "k"), "2");
    // Removal looks only at the leading section, which no longer holds k.
    EXPECT_EQ(vorn_remove_iniline(file, nullptr, "k"), 0);
    // The put appends to the leading section, ahead of [x], so it answers before k=2.
    EXPECT_EQ(vorn_putinistring(file, nullptr, "k", "4"), 1);
    EXPECT_STREQ(vorn_getinistring(file, nullptr, "k"), "4");
    EXPECT_EQ(written(file), "k=4 \n[x]\nk=2 \n[y]\nK=3 \n");
}

TEST_F(Ini, RemovingTheLastLineRemovesTheSectionHeader)
{
    IniFile *file = load("[a]\nk=v\n[b]\nx=1\ny=2\n");
    ASSERT_NE(file, nullptr);
    // The key matches ignoring case. Removing a line marks the file changed.
    EXPECT_EQ(vorn_remove_iniline(file, "b", "X"), 1);
    EXPECT_EQ(vorn_inihaschanged(file), 1);
    EXPECT_EQ(vorn_remove_iniline(file, "a", "k"), 1);
    // The only k of [a] is already gone, and with it the header of [a].
    EXPECT_EQ(vorn_remove_iniline(file, "a", "k"), 0);
    // A missing key in an existing section removes nothing.
    EXPECT_EQ(vorn_remove_iniline(file, "b", "missing"), 0);
    EXPECT_EQ(written(file), "[b]\ny=2 \n");
}

TEST_F(Ini, RemovalSearchesOnlyTheFirstMatchingSection)
{
    IniFile *file = load("[a]\nk=1\n[a]\nj=2\n");
    ASSERT_NE(file, nullptr);
    // j exists only in the second [a], and removal never reaches it.
    EXPECT_EQ(vorn_remove_iniline(file, "a", "j"), 0);
    EXPECT_EQ(vorn_inihaschanged(file), 0);
}

TEST_F(Ini, SectionCursorMovesOnWhenItsSectionIsRemoved)
{
    IniFile *file = load("[a]\nk=1\n[b]\nk=2\n[c]\nk=3\n");
    ASSERT_NE(file, nullptr);
    // Starting the section walk sets the file's section cursor on [a].
    EXPECT_STREQ(vorn_begin_inisection(file), "a");
    // [a] loses its only line and so the whole section, which moves the cursor on to [b].
    EXPECT_EQ(vorn_remove_iniline(file, "a", "k"), 1);
    // the cursor now stands on [b], so the next step reaches [c]
    EXPECT_STREQ(vorn_next_inisection(file), "c");
    // Once past the last section, further steps keep returning null.
    EXPECT_EQ(vorn_next_inisection(file), nullptr);
    EXPECT_EQ(vorn_next_inisection(file), nullptr);
}

TEST_F(Ini, SectionWalkPassesOverLeadingSectionAndFindsSectionsAddedAfterACutOffHeader)
{
    std::string messages;
    // "; top" forms a leading section before [a]. The cut-off "[cut" prints a warning, but the
    // file still loads.
    IniFile *file = load("; top\n[a]\n[b]\n[cut", 0, &messages);
    ASSERT_NE(file, nullptr);
    // The walk starts at the first named section, passing over the leading one.
    EXPECT_STREQ(vorn_begin_inisection(file), "a");
    EXPECT_STREQ(vorn_next_inisection(file), "b");
    EXPECT_EQ(vorn_next_inisection(file), nullptr);

    // the cut-off header leaves nothing behind that would end the walk
    EXPECT_EQ(vorn_putinistring(file, "c", "k", "v"), 1);
    EXPECT_STREQ(vorn_begin_inisection(file), "a");
    EXPECT_STREQ(vorn_next_inisection(file), "b");
    EXPECT_STREQ(vorn_next_inisection(file), "c");
    EXPECT_EQ(vorn_next_inisection(file), nullptr);

    // A file with only a leading section has no section to walk.
    IniFile *only_leading = load("k=v\n", 1);
    EXPECT_EQ(vorn_begin_inisection(only_leading), nullptr);
    EXPECT_EQ(vorn_next_inisection(only_leading), nullptr);
}

// ---- line iteration ------------------------------------------------------------

TEST_F(Ini, LineWalkVisitsKeyLinesOfOneSection)
{
    IniFile *file = load("[a]\n;c\n\nk=1\n;d\nj=2\n[a]\nz=3\n");
    ASSERT_NE(file, nullptr);
    // The section name matches ignoring case. The walk starts on k=1, passing the comment and the
    // blank line.
    IniLineIterator *it = vorn_begin_iniline(file, "A");
    ASSERT_NE(it, nullptr);
    const char *key = nullptr, *value = nullptr;
    EXPECT_EQ(vorn_get_iniline(it, &key, &value), 1);
    EXPECT_STREQ(key, "k");
    EXPECT_STREQ(value, "1");
    // The step passes ";d" and lands on j=2.
    EXPECT_EQ(vorn_next_iniline(it), 1);
    EXPECT_EQ(vorn_get_iniline(it, &key, &value), 1);
    EXPECT_STREQ(key, "j");
    // the walk never leaves its section
    EXPECT_EQ(vorn_next_iniline(it), 0);
    // Marks the outputs, to show that a walk at its end leaves them untouched.
    key = value = "untouched";
    EXPECT_EQ(vorn_get_iniline(it, &key, &value), 0);
    EXPECT_STREQ(key, "untouched");
    EXPECT_EQ(vorn_next_iniline(it), 0);
    // At the end, update and removal refuse with 0.
    EXPECT_EQ(vorn_update_iniline(it, "x"), 0);
    EXPECT_EQ(vorn_remove_current_iniline(it), 0);
    vorn_free_iniline(it);

    // A section that is not there gives no iterator.
    EXPECT_EQ(vorn_begin_iniline(file, "missing"), nullptr);
}

TEST_F(Ini, LineWalkOnSectionWithoutKeysStartsAtTheEnd)
{
    IniFile *file = load("[a]\n;only a comment\n");
    ASSERT_NE(file, nullptr);
    IniLineIterator *it = vorn_begin_iniline(file, "a");
    // The section exists, so an iterator comes back, already at the end because no key line is
    // there.
    ASSERT_NE(it, nullptr);
    // Null output pointers are accepted.
    EXPECT_EQ(vorn_get_iniline(it, nullptr, nullptr), 0);
    EXPECT_EQ(vorn_next_iniline(it), 0);
    vorn_free_iniline(it);
}

TEST_F(Ini, UpdateThroughWalkLeavesChangedFlagAlone)
{
    IniFile *file = load("[a]\nk=1\n;note\n");
    ASSERT_NE(file, nullptr);
    IniLineIterator *it = vorn_begin_iniline(file, "a");
    // Updating through a walk changes the value but leaves the changed flag clear.
    EXPECT_EQ(vorn_update_iniline(it, "2"), 1);
    EXPECT_EQ(vorn_inihaschanged(file), 0);
    EXPECT_STREQ(vorn_getinistring(file, "a", "k"), "2");
    // A null value leaves a key line without value, written as "k= ".
    EXPECT_EQ(vorn_update_iniline(it, nullptr), 1);
    EXPECT_EQ(vorn_getinistring(file, "a", "k"), nullptr);
    vorn_free_iniline(it);
    EXPECT_EQ(written(file), "[a]\nk= \n ;note\n");
}

TEST_F(Ini, RemoveCurrentStandsOnTheFollowingLineOfAnyKind)
{
    IniFile *file = load("[a]\nk=1\n;c\nj=2\n[b]\nx=1\n");
    ASSERT_NE(file, nullptr);
    IniLineIterator *it = vorn_begin_iniline(file, "a");
    // Removal returns 1 because ";c" follows. Unlike an update, it marks the file changed.
    EXPECT_EQ(vorn_remove_current_iniline(it), 1);
    EXPECT_EQ(vorn_inihaschanged(file), 1);
    const char *key = "x", *value = "x";
    // The walk stands on the comment line, so the get succeeds with both outputs set to null.
    EXPECT_EQ(vorn_get_iniline(it, &key, &value), 1); // the comment line
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(value, nullptr);
    // The step passes no key line here and reaches j=2.
    EXPECT_EQ(vorn_next_iniline(it), 1);
    // j=2 is the last line of [a]. [a] still holds ";c", so the section stays.
    EXPECT_EQ(vorn_remove_current_iniline(it), 0); // j was the last line: at the end
    vorn_free_iniline(it);
    EXPECT_EQ(written(file), "[a]\n ;c\n[b]\nx=1 \n");
}

TEST_F(Ini, RemoveCurrentOfTheLastLineRemovesTheSection)
{
    IniFile *file = load("[a]\nk=1\n[b]\nx=1\n[c]\ny=1\n");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(vorn_begin_inisection(file), "a");
    EXPECT_STREQ(vorn_next_inisection(file), "b");
    // The section cursor stands on [b] while b's only line is removed.
    IniLineIterator *it = vorn_begin_iniline(file, "b");
    // Removing [b]'s only line removes the section, and nothing follows, so 0.
    EXPECT_EQ(vorn_remove_current_iniline(it), 0);
    // The iterator that is left does nothing, and the call reports 0.
    EXPECT_EQ(vorn_remove_current_iniline(it), 0); // what is left of it does nothing
    vorn_free_iniline(it);
    // The cursor was on [b] and moved to [c], so the next step ends the walk.
    EXPECT_STREQ(vorn_next_inisection(file), nullptr); // the cursor moved on to [c]
    EXPECT_EQ(written(file), "[a]\nk=1 \n[c]\ny=1 \n");
}

// ---- callback iteration ------------------------------------------------------

struct Seen {
    std::vector<std::string> lines;
    IniFile *file = nullptr;
};

int record_line(IniFile *file, const char *section, const char *key, const char *value, void *data)
{
    Seen *seen = (Seen *)data;
    seen->file = file;
    // Null section, key or value are recorded as "(none)".
    seen->lines.push_back(std::string(section ? section : "(none)") + ":" + (key ? key : "(none)") +
                          "=" + (value ? value : "(none)"));
    // Each call returns 2; the expected totals are twice the lines visited, for example 4 lines
    // give 8.
    return 2;
}

TEST_F(Ini, IterateCallsForEveryLineOfEveryMatchingSection)
{
    IniFile *file = load("[a]\nk=1\n;c\n\n[b]\nx=1\n[A]\nj=2\n");
    ASSERT_NE(file, nullptr);
    Seen seen;
    // Comment and blank lines are passed with null key and value. [b] is skipped, and [A] matches
    // ignoring case.
    EXPECT_EQ(vorn_iterate_iniline(file, "a", record_line, &seen), 8);
    EXPECT_EQ(seen.file, file);
    EXPECT_EQ(seen.lines,
              (std::vector<std::string>{"a:k=1", "a:(none)=(none)", "a:(none)=(none)", "a:j=2"}));
    // A missing section, or a null name in a normal file, calls nothing and gives 0.
    EXPECT_EQ(vorn_iterate_iniline(file, "missing", record_line, &seen), 0);
    EXPECT_EQ(vorn_iterate_iniline(file, nullptr, record_line, &seen), 0);
}

TEST_F(Ini, WalkRemovesBlankAndCommentLinesOneByOne)
{
    // few blank lines between comments, and many after them
    const std::string many(100, '\n');
    // The section holds 107 lines: k=1, three blank lines, two comments, 100 more blank lines and
    // j=2. At 2 per line this gives 2 * 107.
    IniFile *file = load("[a]\nk=1\n\n;c1\n\n\n#c2\n" + many + "j=2\n");
    ASSERT_NE(file, nullptr);
    Seen seen;
    EXPECT_EQ(vorn_iterate_iniline(file, "a", record_line, &seen), 2 * 107);
    // Index 3 is the blank line after ";c1".
    EXPECT_EQ(seen.lines[3], "a:(none)=(none)");
    IniLineIterator *it = vorn_begin_iniline(file, "a");
    // The expected text after the header once k=1 is gone.
    std::string rest = "\n ;c1\n\n\n ;c2\n" + many + "j=2 \n";
    EXPECT_EQ(vorn_remove_current_iniline(it), 1); // k=1
    // Each pass removes the line the walk stands on, down to j=2.
    while (rest != "j=2 \n") {
        EXPECT_EQ(written(file), "[a]\n" + rest);
        const char *key = "x", *value = "x";
        ASSERT_EQ(vorn_get_iniline(it, &key, &value), 1);
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(value, nullptr);
        // Updating a line without a key to no value is accepted, whereas a value for it is
        // refused.
        EXPECT_EQ(vorn_update_iniline(it, nullptr), 1);
        // Returns 1 while a line follows, and the walk then stands on that line.
        EXPECT_EQ(vorn_remove_current_iniline(it), 1);
        // Drops the first line of the expected text, matching the removal.
        rest.erase(0, rest.find('\n') + 1);
    }
    const char *key = nullptr;
    EXPECT_EQ(vorn_get_iniline(it, &key, nullptr), 1);
    EXPECT_STREQ(key, "j");
    vorn_free_iniline(it);
    EXPECT_EQ(written(file), "[a]\nj=2 \n");
}

// ---- no-sections mode ----------------------------------------------------------

TEST_F(Ini, NoSectionsModeSearchesEverywhereButChangesTheLeadingSection)
{
    IniFile *file = load("k=1\n;c\n[x]\nk=2\nj=3\n", 1);
    ASSERT_NE(file, nullptr);
    // Any section name is accepted, and j is found in [x].
    EXPECT_STREQ(vorn_getinistring(file, "anything", "j"), "3");
    EXPECT_STREQ(vorn_getinistring(file, nullptr, "k"), "1");

    Seen seen;
    // The callback sees the name passed in for every line, not the name of the section the line is
    // in. The 4 lines give 8.
    EXPECT_EQ(vorn_iterate_iniline(file, "given", record_line, &seen), 8);
    EXPECT_EQ(seen.lines.back(), "given:j=3");

    // the line walk covers the leading section only
    IniLineIterator *it = vorn_begin_iniline(file, nullptr);
    EXPECT_EQ(vorn_next_iniline(it), 0);
    vorn_free_iniline(it);

    // j lives in [x], outside the leading section, so removal finds nothing.
    EXPECT_EQ(vorn_remove_iniline(file, "x", "j"), 0);
    // The put goes to the leading section even though the section name "x" is given.
    EXPECT_EQ(vorn_putinistring(file, "x", "j", "new"), 1);
    EXPECT_EQ(written(file), "k=1 \n ;c\nj=new \n[x]\nk=2 \nj=3 \n");
}

TEST_F(Ini, EmptiedLeadingSectionStaysAndTheSectionsAfterItAreStillWalked)
{
    IniFile *file = load("k=1\n[s]\nx=2\n", 1);
    ASSERT_NE(file, nullptr);
    // The leading section is emptied but kept, unlike a named section.
    EXPECT_EQ(vorn_remove_iniline(file, nullptr, "k"), 1);
    // The section walk still passes over the empty leading section to [s].
    EXPECT_STREQ(vorn_begin_inisection(file), "s");
    IniLineIterator *it = vorn_begin_iniline(file, nullptr);
    // The iterator is on the empty leading section, already at its end.
    ASSERT_NE(it, nullptr); // on the leading section, at its end
    EXPECT_EQ(vorn_get_iniline(it, nullptr, nullptr), 0);
    vorn_free_iniline(it);
    // The new line lands in the leading section, ahead of [s].
    EXPECT_EQ(vorn_putinistring(file, nullptr, "k", "2"), 1);
    EXPECT_EQ(written(file), "k=2 \n[s]\nx=2 \n");

    // the same through the line walk
    file = load("a=1\nb=2\n[s]\n", 1);
    ASSERT_NE(file, nullptr);
    it = vorn_begin_iniline(file, nullptr);
    // Removing a=1 returns 1 because b=2 follows; removing b=2, the last line, returns 0.
    EXPECT_EQ(vorn_remove_current_iniline(it), 1);
    EXPECT_EQ(vorn_remove_current_iniline(it), 0);
    vorn_free_iniline(it);
    EXPECT_STREQ(vorn_begin_inisection(file), "s");
    // Only the now empty leading section wrote nothing; [s] remains.
    EXPECT_EQ(written(file), "[s]\n");
}

// ---- null handles ------------------------------------------------------------

int never_called(IniFile *, const char *, const char *, const char *, void *)
{
    // Any call through a null handle must not reach the callback.
    ADD_FAILURE();
    return 1;
}

TEST(IniNullHandle, IsAcceptedEverywhereWithoutEffect)
{
    const char *key = "kept";
    EXPECT_EQ(vorn_closeinifile(nullptr), 0);
    EXPECT_EQ(vorn_inihaschanged(nullptr), 0);
    EXPECT_EQ(vorn_getinistring(nullptr, "s", "k"), nullptr);
    EXPECT_EQ(vorn_putinistring(nullptr, "s", "k", "v"), 0);
    EXPECT_EQ(vorn_writeinifile(nullptr, "/nonexistent/never.ini"), 0);
    EXPECT_EQ(vorn_begin_iniline(nullptr, "s"), nullptr);
    // With a null iterator, the outputs must not be written.
    EXPECT_EQ(vorn_get_iniline(nullptr, &key, &key), 0);
    EXPECT_STREQ(key, "kept");
    EXPECT_EQ(vorn_update_iniline(nullptr, "v"), 0);
    EXPECT_EQ(vorn_next_iniline(nullptr), 0);
    vorn_free_iniline(nullptr);
    EXPECT_EQ(vorn_remove_iniline(nullptr, "s", "k"), 0);
    EXPECT_EQ(vorn_remove_current_iniline(nullptr), 0);
    EXPECT_EQ(vorn_begin_inisection(nullptr), nullptr);
    EXPECT_EQ(vorn_next_inisection(nullptr), nullptr);
    EXPECT_EQ(vorn_iterate_iniline(nullptr, "s", never_called, nullptr), 0);
}

} // namespace
