// The library's promise to a threaded game: threads that each use their own
// INI files never see each other's, however many files they open and close,
// from the process's first use of the store on; and saving on one thread
// keeps the file mode creation mask for every other.
#include "test_util.h"
#include "vorn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{

std::string numbered(const char *stem, int number)
{
    return stem + std::to_string(number);
}

} // namespace

// Files large enough for their records to go into the blocks that closed
// files hand on to the next file read.
TEST(IniThreads, ThreadsWithTheirOwnFilesNeverSeeEachOthersValues)
{
    // ThreadSanitizer sees a race the first time two threads touch the
    // blocks; without it, a few dozen rounds make one show.
#if defined(__SANITIZE_THREAD__)
    const int rounds = 10;
#else
    const int rounds = 100;
#endif
    const int threads = 8, keys = 4000;
    std::string dir = make_temp_dir();
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([&, t] {
            std::string path = dir + "/" + numbered("thread", t) + ".ini";
            std::string prefix = numbered("thread", t) + "-value";
            IniFile *made = vorn_createinifile(path.c_str());
            for (int k = 0; k < keys; k++)
                vorn_putinistring(made, "game", numbered("key", k).c_str(),
                                  (prefix + std::to_string(k)).c_str());
            if (!vorn_writeinifile(made, nullptr))
                wrong++;
            vorn_closeinifile(made);
            for (int round = 0; round < rounds && wrong == 0; round++) {
                IniFile *file = vorn_openinifile(path.c_str());
                for (int k = 0; k < keys && file; k++) {
                    const char *value = vorn_getinistring(file, "game", numbered("key", k).c_str());
                    if (!value || value != prefix + std::to_string(k)) {
                        ADD_FAILURE() << path << ": key" << k << " = "
                                      << (value ? value : "(none)");
                        wrong++;
                        break;
                    }
                }
                if (!file)
                    wrong++;
                vorn_closeinifile(file);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(wrong, 0);
    remove_tree(dir);
}

// Each run is a new process whose six threads use the store for the first
// time at the same moment.
TEST(IniThreads, ThreadsUsingTheStoreForTheFirstTimeAtOnceFindWhatTheyStore)
{
    std::string dir = make_temp_dir();
    for (int run = 0; run < 100; run++) {
        ChildResult r = run_program({THREAD_PROBE, dir});
        ASSERT_EQ(r.exit_code, 0) << "run " << run << ": " << r.err;
    }
    remove_tree(dir);
}

// Under the umask 077 every new file is the player's alone, whatever the
// other threads save meanwhile.
TEST(IniThreads, SavesAtOnceKeepTheUmaskForEveryNewFile)
{
    std::string dir = make_temp_dir();
    ChildResult r = run_in_child([&] {
        umask(077);
        std::atomic<int> wrong_modes{0};
        std::vector<std::thread> savers;
        for (int t = 0; t < 8; t++) {
            savers.emplace_back([&, t] {
                for (int n = 0; n < 300; n++) {
                    std::string path = dir + "/" + numbered("t", t) + numbered("-", n) + ".ini";
                    IniFile *file = vorn_createinifile(path.c_str());
                    unlink(path.c_str()); // then saved as a new file, with the mask
                    vorn_putinistring(file, nullptr, "volume", "5");
                    vorn_writeinifile(file, nullptr);
                    vorn_closeinifile(file);
                    struct stat st;
                    if (stat(path.c_str(), &st) != 0)
                        fprintf(stderr, "%s: not saved\n", path.c_str());
                    else if ((st.st_mode & 0777) != 0600 && wrong_modes++ == 0)
                        fprintf(stderr, "%s: mode %o\n", path.c_str(), st.st_mode & 0777);
                }
            });
        }
        for (std::thread &saver : savers)
            saver.join();
        if (wrong_modes > 0)
            fprintf(stderr, "%d files in all with another mode than 0600\n", wrong_modes.load());
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    remove_tree(dir);
}
