// Runs the INI fuzz target over saved inputs without libFuzzer, so that the
// corpus is a regression test of the normal build. Arguments are files or
// directories of files.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// The input being run, named when the target aborts on a failed check (which
// it names itself) or crashes.
static char running[4096];

static void say(const char *text)
{
    ssize_t written = write(STDERR_FILENO, text, strlen(text));
    (void)written; // nothing more can be done about it
}

static void name_the_input(int signal_number)
{
    say(signal_number == SIGABRT ? "run_corpus: failed on " : "run_corpus: crashed on ");
    say(running);
    say("\n");
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

static bool run_file(const std::string &path)
{
    snprintf(running, sizeof running, "%s", path.c_str());
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        perror(path.c_str());
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        data.insert(data.end(), block, block + n);
    fclose(f);
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return true;
}

int main(int argc, char **argv)
{
    for (int signal_number : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        signal(signal_number, name_the_input);
    int ran = 0, failed = 0;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) == 0 && S_ISDIR(st.st_mode)) {
            DIR *dir = opendir(argv[i]);
            if (!dir) {
                perror(argv[i]);
                failed++;
                continue;
            }
            while (struct dirent *entry = readdir(dir)) {
                if (entry->d_name[0] == '.')
                    continue;
                if (run_file(std::string(argv[i]) + "/" + entry->d_name))
                    ran++;
                else
                    failed++;
            }
            closedir(dir);
        } else if (run_file(argv[i])) {
            ran++;
        } else {
            failed++;
        }
    }
    // a check that fails aborts, so every input counted here passed
    printf("%d passed, %d failed\n", ran, failed);
    return ran > 0 && failed == 0 ? 0 : 1;
}
