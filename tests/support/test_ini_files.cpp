// The INI store on disk: creating and opening files, and writing them back
// without ever losing the file that is replaced.
#include "test_util.h"
#include "vorn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The id used as both user and group whenever a test acts as someone else; run_as_unprivileged
// switches to it only when the test runs as root.
const uid_t nobody = 65534;

// Each test gets a fresh temporary directory, and path names a settings.ini inside it that no test
// creates in advance.
class IniFiles : public ::testing::Test
{
  protected:
    // A directory of its own per test lets names_in(dir) listings see only what that test and the
    // library made there.
    std::string dir = make_temp_dir();
    std::string path = dir + "/settings.ini";

    // Removes the whole tree even after a failed assertion, including anything the library left
    // behind.
    ~IniFiles() override
    {
        remove_tree(dir);
    }

    // An in-memory file with one change not written yet.
    IniFile *changed_file()
    {
        // Later listings of dir expect source.ini beside settings.ini, so this call leaves that
        // file on disk.
        IniFile *file = vorn_createinifile_internal((dir + "/source.ini").c_str(), 0);
        EXPECT_NE(file, nullptr);
        // The put sets the changed flag, so write tests can check that the flag stays set after a
        // failed write and clears after a successful one.
        vorn_putinistring(file, "options", "volume", "5");
        return file;
    }
};

// Returns only the permission, set-id and sticky bits, or -1 when stat fails, so a missing file
// never equals an expected mode.
int mode_of(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

// ---- creating and opening -----------------------------------------------------

TEST_F(IniFiles, CreateEmptiesAnExistingFileAtOnce)
{
    // Creating over an existing file must empty it on disk at once, before any write is asked for.
    write_file(path, "[old]\nk=v\n");
    IniFile *file = vorn_createinifile(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_file(path), "");
    // The old content is gone from memory too, and a freshly created file counts as unchanged.
    EXPECT_EQ(vorn_getinistring(file, "old", "k"), nullptr);
    EXPECT_EQ(vorn_inihaschanged(file), 0);
    vorn_closeinifile(file);
    // A missing parent directory is not made: creation fails and returns null.
    EXPECT_EQ(vorn_createinifile((dir + "/missing/x.ini").c_str()), nullptr);
}

TEST_F(IniFiles, AFileInMemoryIsWrittenOnlyWhereItIsTold)
{
    // With no_sections set, keys are written with no section header, as the expected text below
    // shows.
    for (int no_sections : {0, 1}) {
        SCOPED_TRACE(no_sections);
        IniFile *file = vorn_creatememinifile(no_sections);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(vorn_putinistring(file, "tharnax", "nosound", "y"), 1);
        EXPECT_STREQ(vorn_getinistring(file, "tharnax", "nosound"), "y");
        EXPECT_EQ(vorn_inihaschanged(file), 1);
        // A memory file has no path of its own, so a write with a null path fails and leaves dir
        // empty.
        EXPECT_EQ(vorn_writeinifile(file, nullptr), 0); // no path of its own
        EXPECT_EQ(names_in(dir), std::vector<std::string>{});
        EXPECT_EQ(vorn_writeinifile(file, path.c_str()), 1);
        // Written values carry one trailing space, "nosound=y \n", in both modes.
        EXPECT_EQ(read_file(path), no_sections ? "nosound=y \n" : "[tharnax]\nnosound=y \n");
        vorn_closeinifile(file);
        unlink(path.c_str());
    }
}

TEST_F(IniFiles, OpeningAMissingFileCreatesItInNormalModeOnly)
{
    // Runs in a child so that whatever the library prints to stderr can be captured and compared.
    ChildResult r = run_in_child([&] {
        // The internal open with 1 returns null for a missing file and must not create it; the
        // normal open then creates it empty.
        if (vorn_openinifile_internal(path.c_str(), 1) != nullptr || file_exists(path))
            _exit(1);
        IniFile *file = vorn_openinifile(path.c_str());
        if (!file || !file_exists(path) || read_file(path) != "")
            _exit(2);
        vorn_closeinifile(file);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, ""); // neither case prints
}

TEST_F(IniFiles, AFileThatCannotBeReadIsNotReplaced)
{
    // A directory standing at the INI name makes reading fail.
    mkdir(path.c_str(), 0755);
    ChildResult r = run_in_child([&] {
        // Only the directory case prints a report; a path under a missing directory fails
        // silently, as the expected stderr shows.
        if (vorn_openinifile(path.c_str()) != nullptr)
            _exit(1);
        if (vorn_openinifile((dir + "/missing/x.ini").c_str()) != nullptr)
            _exit(2);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "INI: cannot read " + path + ": Is a directory\n");
    // Nothing replaced the directory and no missing directory was made.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.ini"});
}

// What stands at an INI file's name is not trusted: a pipe or a device is
// refused at once, never waited on or read without end, and a link is never
// created or emptied through.
TEST_F(IniFiles, OnlyARegularFileIsReadOrCreated)
{
    const std::string pipe = dir + "/pipe.ini", target = dir + "/target", link = dir + "/link.ini";
    // A fifo with no writer would block an open for reading; the last argument to run_in_child
    // bounds the child, and timed_out shows it was never stuck.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    write_file(target, "kept\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string dangling = dir + "/dangling.ini", made = dir + "/made";
    // A dangling link: opening it would create the missing file through the link, which must not
    // happen.
    ASSERT_EQ(symlink(made.c_str(), dangling.c_str()), 0);
    ChildResult r = run_in_child(
        [&] {
            if (vorn_openinifile(pipe.c_str()) != nullptr ||
                vorn_openinifile_internal(pipe.c_str(), 1) != nullptr)
                _exit(1);
            // A device such as /dev/zero would otherwise be read without end.
            if (vorn_openinifile("/dev/zero") != nullptr)
                _exit(2);
            // Creating through a link or over a pipe returns null without a report; only the three
            // read refusals appear on stderr.
            if (vorn_createinifile(link.c_str()) != nullptr ||
                vorn_createinifile(pipe.c_str()) != nullptr)
                _exit(3);
            if (vorn_openinifile(dangling.c_str()) != nullptr) // missing: it would be created
                _exit(4);
        },
        {}, 5);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "INI: cannot read " + pipe + ": Not a regular file\n" +
                         "INI: cannot read " + pipe + ": Not a regular file\n" +
                         "INI: cannot read /dev/zero: Not a regular file\n");
    // The link's target kept its text and the dangling link's target was never made.
    EXPECT_EQ(read_file(target), "kept\n");
    EXPECT_FALSE(file_exists(made));
}

// ---- writing ----------------------------------------------------------------

TEST_F(IniFiles, WritingElsewhereKeepsTheStoredPath)
{
    write_file(path, "[s]\nk=v\n");
    IniFile *file = vorn_openinifile(path.c_str());
    ASSERT_NE(file, nullptr);
    vorn_putinistring(file, "s", "k", "w");
    std::string copy = dir + "/copy.ini";
    // Writing to another name clears the changed flag but keeps the stored path, so the original
    // stays untouched until a null-path write.
    EXPECT_EQ(vorn_writeinifile(file, copy.c_str()), 1);
    EXPECT_EQ(vorn_inihaschanged(file), 0);
    EXPECT_EQ(read_file(copy), "[s]\nk=w \n");
    EXPECT_EQ(read_file(path), "[s]\nk=v\n");
    // A null path writes to the stored path.
    EXPECT_EQ(vorn_writeinifile(file, nullptr), 1);
    EXPECT_EQ(read_file(path), "[s]\nk=w \n");
    vorn_closeinifile(file);
    // No temporary file is left beside either target.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"copy.ini", "settings.ini"}));
}

TEST_F(IniFiles, ReplacingKeepsPermissionBitsAndNewFilesFollowTheUmask)
{
    // The existing file starts at 0640.
    write_file(path, "old\n", 0640);
    IniFile *file = changed_file();
    // With umask 077 a new file must come out 0600, while the replaced file keeps its 0640
    // regardless of the mask.
    mode_t old_mask = umask(077);
    EXPECT_EQ(vorn_writeinifile(file, path.c_str()), 1);
    EXPECT_EQ(vorn_writeinifile(file, (dir + "/new.ini").c_str()), 1);
    // The mask is restored before the assertions, which do not stop the test.
    umask(old_mask);
    EXPECT_EQ(mode_of(path), 0640);
    EXPECT_EQ(mode_of(dir + "/new.ini"), 0600);
    EXPECT_EQ(read_file(path), "[options]\nvolume=5 \n");
    vorn_closeinifile(file);
}

TEST_F(IniFiles, WritingThroughSymbolicLinksReplacesTheFileTheyName)
{
    mkdir((dir + "/real").c_str(), 0755);
    write_file(dir + "/real/settings.ini", "old\n");
    // A relative link, resolved from dir where it sits.
    ASSERT_EQ(symlink("real/settings.ini", path.c_str()), 0);
    // A dangling link inside real/, whose target must be created on write.
    ASSERT_EQ(symlink("not-yet.ini", (dir + "/real/dangling").c_str()), 0);
    IniFile *file = changed_file();
    EXPECT_EQ(vorn_writeinifile(file, path.c_str()), 1);
    EXPECT_EQ(vorn_writeinifile(file, (dir + "/real/dangling").c_str()), 1);
    vorn_closeinifile(file);

    struct stat st;
    // lstat proves settings.ini is still a link, not swapped for a regular file.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir + "/real/settings.ini"), "[options]\nvolume=5 \n");
    // a relative link is followed from the directory that holds it
    EXPECT_EQ(read_file(dir + "/real/not-yet.ini"), "[options]\nvolume=5 \n");
}

// Each failure below leaves the target as it was, no stray file beside it,
// the changed flag set, and a perror report naming the step.

TEST_F(IniFiles, TargetInAMissingDirectory)
{
    IniFile *file = changed_file();
    std::string target = dir + "/missing/settings.ini";
    // The child's exit code is the write's result, so 0 here means the write failed.
    ChildResult r = run_in_child([&] { _exit(vorn_writeinifile(file, target.c_str())); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "INI fopen(wb): No such file or directory\n");
    EXPECT_EQ(vorn_inihaschanged(file), 1);
    // The missing directory is not created on the way.
    EXPECT_FALSE(file_exists(dir + "/missing"));
    vorn_closeinifile(file);
}

TEST_F(IniFiles, TargetThatIsADirectory)
{
    IniFile *file = changed_file();
    // Made after changed_file so that source.ini already exists beside it for the listing below.
    mkdir(path.c_str(), 0755);
    write_file(path + "/inside", "kept");
    ChildResult r = run_in_child([&] { _exit(vorn_writeinifile(file, path.c_str())); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "INI fopen(wb): Is a directory\n");
    EXPECT_EQ(read_file(path + "/inside"), "kept");
    // No temporary file is left beside the directory.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"settings.ini", "source.ini"}));
    EXPECT_EQ(vorn_inihaschanged(file), 1);
    vorn_closeinifile(file);
}

TEST_F(IniFiles, WriteErrorPartWayLeavesTheTargetWhole)
{
    std::string old_text = "[options]\nvolume=3\n";
    write_file(path, old_text);
    IniFile *file = changed_file();
    // 2000 keys with "a longer value" make the text far larger than the 4096-byte limit set in the
    // child.
    for (int i = 0; i < 2000; i++)
        vorn_putinistring(file, "options", ("key" + std::to_string(i)).c_str(), "a longer value");
    ChildResult r = run_in_child([&] {
        // files may grow to 4 KiB only: the write fails part way
        struct rlimit limit = {4096, 4096};
        // Ignoring SIGXFSZ makes writes past the limit fail with EFBIG, reported as File too
        // large, instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is set only in the child, so the parent can still read and clean up.
        setrlimit(RLIMIT_FSIZE, &limit);
        int result = vorn_writeinifile(file, path.c_str());
        // Passes only when the write failed and the changed flag is still set.
        _exit(result == 0 && vorn_inihaschanged(file) == 1 ? 0 : 1);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "INI fwrite: File too large\n");
    // The old text survives whole and no partial file remains beside it.
    EXPECT_EQ(read_file(path), old_text);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"settings.ini", "source.ini"}));
    vorn_closeinifile(file);
}

// As root, runs body as "nobody", who may write only where everyone may; as
// another user, runs it as that user. The child's exit status is body's
// result, or 77 when the user cannot be changed.
ChildResult run_as_unprivileged(const std::function<int()> &body)
{
    // The group is changed before the user, since after setuid to an unprivileged id setgid is no
    // longer permitted.
    return run_in_child([&] {
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(77);
        // body returns 0 or 1, which passes through the exit status unchanged.
        _exit(body());
    });
}

TEST_F(IniFiles, ReadOnlyFileIsLeftAsItWas)
{
    std::string old_text = "[options]\nvolume=3\n";
    write_file(path, old_text, 0444);
    IniFile *file = changed_file();
    // dir is made writable by everyone, so refusing the write is not just because nothing could be
    // made beside the file.
    chmod(dir.c_str(), 0777); // a new file could be made beside it
    ChildResult r = run_as_unprivileged([&] { return vorn_writeinifile(file, path.c_str()); });
    // 77 means the user could not be changed, and the other checks would mean nothing.
    ASSERT_NE(r.exit_code, 77);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "INI fopen(wb): Permission denied\n");
    EXPECT_EQ(read_file(path), old_text);
    EXPECT_EQ(mode_of(path), 0444);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"settings.ini", "source.ini"}));
    vorn_closeinifile(file);
}

ino_t inode_of(const std::string &path)
{
    struct stat st;
    // Returns 0 when stat fails.
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(IniFiles, OwnerGroupAndModeAreKept)
{
    // Giving a file to another owner with chown needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "giving files to other users needs root";
    struct Case {
        const char *what;
        bool as_root;
        uid_t owner;
        // True expects a new inode after the write, false the same one.
        bool replaced; // or written in place
    } cases[] = {
        {"root replaces another user's file and gives it back", true, nobody, true},
        {"a group member writes another user's file in place", false, 1234, false},
    };
    // Writable by everyone, so the unprivileged case could create a file beside the target.
    chmod(dir.c_str(), 0777);
    IniFile *file = changed_file();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rewritten for each case, so each starts from the same text and mode.
        write_file(path, "old\n", 0664);
        // The group is always nobody, so in the second case the writer, running as nobody, belongs
        // to the file's group and may write it through 0664.
        ASSERT_EQ(chown(path.c_str(), c.owner, nobody), 0);
        ASSERT_EQ(chmod(path.c_str(), 0664), 0);
        ino_t before = inode_of(path);
        ChildResult r =
            c.as_root ? run_in_child([&] { _exit(vorn_writeinifile(file, path.c_str())); })
                      : run_as_unprivileged([&] { return vorn_writeinifile(file, path.c_str()); });
        // The captured stderr is shown if the write did not succeed.
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_EQ(read_file(path), "[options]\nvolume=5 \n");
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, nobody);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        // Root may give a replacement back to its owner; a non-root writer cannot chown a new file
        // to another user, so it must write in place and keep the inode.
        EXPECT_EQ(st.st_ino != before, c.replaced);
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"settings.ini", "source.ini"}));
    }
    vorn_closeinifile(file);
}

TEST_F(IniFiles, DirectoryWithoutWritePermissionIsWrittenInPlace)
{
    // an unprivileged writer may change the file but not the directory
    std::string locked = dir + "/locked";
    mkdir(locked.c_str(), 0755);
    std::string target = locked + "/settings.ini";
    std::string old_text = "[options]\nvolume=3\n";
    // Only the owner of dir may write in it, so an unprivileged writer cannot create a file there
    // either.
    chmod(dir.c_str(), 0755);
    IniFile *file = changed_file();
    // 300 keys make the text larger than 4096 bytes, which the assertion below checks.
    for (int i = 0; i < 300; i++)
        vorn_putinistring(file, "options", ("key" + std::to_string(i)).c_str(), "a value");
    // A reference copy written by the test's own user, to compare with the in-place result.
    ASSERT_EQ(vorn_writeinifile(file, (dir + "/expected.ini").c_str()), 1);
    std::string expected = read_file(dir + "/expected.ini");
    ASSERT_GT(expected.size(), 4096u);

    // a full disk first: room for the text is sought before a byte changes
    write_file(target, old_text, 0666);
    // 0555 denies creating any file in locked, which forces writing in place.
    chmod(locked.c_str(), 0555);
    ino_t before = inode_of(target);
    ChildResult full = run_as_unprivileged([&] {
        // If the writer can still write in the directory, the scenario cannot be made, and 78 says
        // so.
        if (access(locked.c_str(), W_OK) == 0)
            return 78;
        struct rlimit limit = {4096, 4096};
        signal(SIGXFSZ, SIG_IGN);
        // With files held to 4 KiB, the report names posix_fallocate, showing room is reserved
        // before any byte of the old text changes.
        setrlimit(RLIMIT_FSIZE, &limit);
        return vorn_writeinifile(file, target.c_str());
    });
    ASSERT_NE(full.exit_code, 77) << "cannot become another user";
    ASSERT_NE(full.exit_code, 78) << "the writer may write in the directory";
    EXPECT_EQ(full.exit_code, 0);
    EXPECT_EQ(full.err, "INI posix_fallocate: File too large\n");
    EXPECT_EQ(read_file(target), old_text);

    // The same write without a size limit now succeeds in place.
    ChildResult r = run_as_unprivileged([&] {
        int written = vorn_writeinifile(file, target.c_str());
        return written && !vorn_inihaschanged(file) ? 0 : 1;
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(target), expected);
    // The same inode and mode prove the file was written in place, not replaced.
    EXPECT_EQ(inode_of(target), before);
    EXPECT_EQ(mode_of(target), 0666);
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"settings.ini"});
    vorn_closeinifile(file);

    // a shorter text cuts the longer one it replaces
    IniFile *small = changed_file();
    r = run_as_unprivileged([&] { return vorn_writeinifile(small, target.c_str()); });
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // The file is cut to the new length, so no tail of the longer text remains.
    EXPECT_EQ(read_file(target), "[options]\nvolume=5 \n");
    vorn_closeinifile(small);
}

TEST_F(IniFiles, APipeIsWrittenNotReplaced)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // Opening the read end first, without blocking, gives the fifo a reader, so the library's open
    // for writing does not wait.
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    IniFile *file = changed_file();
    EXPECT_EQ(vorn_writeinifile(file, path.c_str()), 1);
    char text[256];
    // One read takes everything written, since the text is far below a pipe's capacity.
    ssize_t n = read(reader, text, sizeof text);
    EXPECT_EQ(std::string(text, n > 0 ? (size_t)n : 0), "[options]\nvolume=5 \n");
    close(reader);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    // The pipe itself remains: it was written, not replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    vorn_closeinifile(file);
}

// ---- running out of memory -------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool under_a_sanitizer = true;
#else
// Both memory tests below skip under a sanitizer.
const bool under_a_sanitizer = false;
#endif

// The address space of the process, in bytes.
long long address_space_size()
{
    // The first field of /proc/self/statm is the total program size in pages; it stays 0 when the
    // file cannot be read.
    long long pages = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (f) {
        if (fscanf(f, "%lld", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    // Pages times the page size gives bytes.
    return pages * sysconf(_SC_PAGESIZE);
}

TEST_F(IniFiles, RunningOutOfMemoryFailsTheOperationAndReportsIt)
{
    if (under_a_sanitizer)
        GTEST_SKIP() << "the sanitizer's own memory does not fit a limited address space";
    std::string big;
    // At least 16 MiB of text, of many small sections, with comments and blank lines.
    for (int i = 0; big.size() < (16u << 20); i++)
        big += "[section" + std::to_string(i) + "]\nkey=a value of some length\n;comment\n\n";
    write_file(path, big);
    IniFile *file = changed_file();
    // A 1023-character value, larger than the small allocations left after memory is exhausted.
    const std::string value(1023, 'x');
    const std::string twins = dir + "/twins.ini";
    // Sections a, b, A and keys k and K, used to show that lookups and removals match without
    // regard to case and in file order.
    write_file(twins, "[a]\nk=1\n[b]\nk=2\n[A]\nk=3\nK=4\n");
    ChildResult r = run_in_child([&] {
        IniFile *read = vorn_openinifile(twins.c_str()); // nothing looked up yet
        // room for small things, not for the records of 16 MiB of text
        long long limit = address_space_size() + (4 << 20);
        struct rlimit rl = {(rlim_t)limit, (rlim_t)limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(77);
        // Opening the large file fails and reports the first of the three malloc messages.
        if (vorn_openinifile(path.c_str()) != nullptr)
            _exit(1);
        // then no room at all: what is left goes to blocks never freed
        void *volatile taken = nullptr;
        // Takes blocks of 1 MiB, then of halving sizes down to one byte, until malloc refuses
        // each, leaving no memory at all.
        for (size_t size = 1 << 20; size > 0; size /= 2)
            for (void *block = malloc(size); block; block = malloc(size))
                taken = block;
        (void)taken;
        // Each put fails, returns 0, and reports once, giving the second and third messages.
        if (vorn_putinistring(file, "options", "volume", value.c_str()) != 0)
            _exit(2);
        if (vorn_putinistring(file, "options", "other", value.c_str()) != 0)
            _exit(3);
        // The old value 5 is kept and the failed new key was not added.
        const char *kept = vorn_getinistring(file, "options", "volume");
        if (!kept || std::string(kept) != "5" || vorn_getinistring(file, "options", "other"))
            _exit(4);
        // lookups and removals need no memory: without room for an index
        // they still answer in file order
        std::string seen;
        // Traced: round one finds 1 in [a], removing the first k; round two finds k=3 in [A],
        // skipping [b]; round three finds K=4; each removal returns 1, giving "113141".
        for (int round = 0; round < 3; round++) {
            const char *found = vorn_getinistring(read, "a", "K");
            seen += found ? found : "-";
            seen += std::to_string(vorn_remove_iniline(read, "A", "k"));
        }
        _exit(seen == "113141" && !vorn_getinistring(read, "a", "k") ? 0 : 5);
    });
    ASSERT_NE(r.exit_code, 77) << "cannot limit the address space";
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "malloc: Cannot allocate memory\n"
                     "malloc: Cannot allocate memory\n"
                     "malloc: Cannot allocate memory\n");
    vorn_closeinifile(file);
}

TEST_F(IniFiles, MillionsOfBlankAndCommentLinesOpenInLittleMemory)
{
    if (under_a_sanitizer)
        GTEST_SKIP() << "the sanitizer's own memory does not fit a limited address space";
    // Eight mebibytes of empty lines, then 100000 comment and blank pairs, with one key at the
    // very end.
    std::string text = "[tharnax]\n", expected = text;
    text.append(8u << 20, '\n');
    expected.append(8u << 20, '\n');
    for (int i = 0; i < 100000; i++) {
        text += "# comment\n\n";
        // A "#" comment is written back as " ; comment", as the expected text shows.
        expected += " ; comment\n\n";
    }
    text += "execmode=game\n";
    expected += "execmode=game \n";
    write_file(path, text);
    const std::string copy = dir + "/copy.ini";
    ChildResult r = run_in_child([&] {
        // far less than a record for each line would take
        long long limit = address_space_size() + (48 << 20);
        struct rlimit rl = {(rlim_t)limit, (rlim_t)limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(77);
        IniFile *file = vorn_openinifile(path.c_str());
        if (!file)
            _exit(1);
        const char *mode = vorn_getinistring(file, "tharnax", "execmode");
        if (!mode || std::string(mode) != "game")
            _exit(2);
        if (vorn_writeinifile(file, copy.c_str()) != 1)
            _exit(3);
        vorn_closeinifile(file);
    });
    ASSERT_NE(r.exit_code, 77) << "cannot limit the address space";
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Compared with == so that a mismatch does not print both texts.
    EXPECT_TRUE(read_file(copy) == expected); // not printed: 9 MiB of line ends
}

} // namespace
