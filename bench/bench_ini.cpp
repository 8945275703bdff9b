// Measures the INI store and the configuration side by side, in one run,
// with GLib's GKeyFile (which keeps its keys in hash tables) and, for
// reading a file, with inih:
//
//   parse    opening and closing generated files of 1 MiB and 16 MiB
//   put      building a file of N keys from nothing, one call for each key
//   get      reading a file of N keys, looking each up once in random order,
//            and closing it (the store makes its index at the first lookup,
//            GKeyFile its tables while reading: both are counted)
//   config   loading a userprofile.txt of N keys into the configuration
//            (GKeyFile: reading the same keys into a hash table)
//   start    starting a small game that links the library, with that
//            userprofile.txt in its home
//   memory   the peak resident memory of opening files of 10 MB and 100 MB
//            of line ends, each in a process of its own (GKeyFile keeping
//            blank lines, as the store does, and dropping them)
//
// with N = 1k, 10k, 100k and 1M keys, all in one section ("one") and each in
// a section of its own ("sections"). It prints each figure and the ratio of
// the time for 1M keys to the time for 100k: about 10 for a cost that grows
// in a straight line with the number of keys.
//
//   build/bench/bench_ini [Google Benchmark options]
//
// The inputs are generated deterministically in the temporary directory and
// removed at the end. The parser inputs hold sections with keys of several
// kinds, comment lines and blank lines, in the part of the syntax that all
// three parsers accept alike ("#" comments only, no leading blanks, lines
// under 200 characters). inih keeps nothing itself: its handler only touches
// what it is given.
#include "vorn.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <ini.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

std::string work_dir; // the generated inputs

void fail(const std::string &what)
{
    perror(what.c_str());
    exit(1);
}

void write_text(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0)
        fail(path);
}

// A small linear congruential generator: the same inputs on every machine.
uint32_t next_random(uint32_t &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

double now_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The processor time this process has used, in its own code and the kernel's.
double cpu_seconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ---- parsing -----------------------------------------------------------------

struct ParseInput {
    const char *label;
    size_t target_size;
    std::string path;
    size_t size;
};

ParseInput parse_inputs[] = {{"1MiB", 1u << 20, "", 0}, {"16MiB", 16u << 20, "", 0}};

const char *const words[] = {"alpha",  "bravo",  "delta", "ember",   "fjord", "glade",
                             "harbor", "island", "jade",  "kestrel", "lumen", "meadow"};

std::string generate_settings(size_t target_size)
{
    uint32_t state = 12345;
    std::string text = "# Generated settings for the parser benchmark\n\n";
    char line[200];
    for (int section = 1; text.size() < target_size; section++) {
        snprintf(line, sizeof line, "[section_%05d]\n", section);
        text += line;
        if (next_random(state) % 2 == 0) {
            snprintf(line, sizeof line, "# settings of group %d: %s %s\n", section,
                     words[next_random(state) % 12], words[next_random(state) % 12]);
            text += line;
        }
        int keys = 4 + next_random(state) % 20;
        for (int k = 0; k < keys; k++) {
            uint32_t kind = next_random(state) % 6;
            const char *word = words[next_random(state) % 12];
            switch (kind) {
            case 0:
                snprintf(line, sizeof line, "enabled_%d=%s\n", k, k % 2 ? "true" : "false");
                break;
            case 1:
                snprintf(line, sizeof line, "count_%d = %u\n", k, next_random(state) % 100000);
                break;
            case 2:
                snprintf(line, sizeof line, "path_%d=/usr/share/games/tharnax/%s/%s_%u.dat\n", k,
                         word, words[next_random(state) % 12], next_random(state) % 1000);
                break;
            case 3:
                snprintf(line, sizeof line, "title_%d = The %s of the %s, part %u\n", k, word,
                         words[next_random(state) % 12], next_random(state) % 10);
                break;
            case 4:
                snprintf(line, sizeof line, "ratio_%d=%u.%03u\n", k, next_random(state) % 10,
                         next_random(state) % 1000);
                break;
            default: snprintf(line, sizeof line, "# %s is kept for older versions\n", word); break;
            }
            text += line;
        }
        text += "\n";
    }
    return text;
}

int count_entry(void *user, const char *, const char *name, const char *value)
{
    // touches what it is given, as a caller would, so nothing is optimised away
    *(size_t *)user += name[0] + value[0];
    return 1;
}

bool store_parse(const std::string &path)
{
    IniFile *file = vorn_openinifile(path.c_str());
    benchmark::DoNotOptimize(file);
    return vorn_closeinifile(file) == 1;
}

// GKeyFile drops blank and comment lines unless told to keep them, which the
// store always does.
bool gkeyfile_load(const std::string &path, GKeyFileFlags flags)
{
    GKeyFile *file = g_key_file_new();
    GError *error = nullptr;
    bool ok = g_key_file_load_from_file(file, path.c_str(), flags, &error);
    if (error)
        g_error_free(error);
    benchmark::DoNotOptimize(file);
    g_key_file_free(file);
    return ok;
}

bool gkeyfile_parse(const std::string &path)
{
    return gkeyfile_load(path, G_KEY_FILE_NONE);
}

bool inih_parse(const std::string &path)
{
    size_t sum = 0;
    bool ok = ini_parse(path.c_str(), count_entry, &sum) == 0;
    benchmark::DoNotOptimize(sum);
    return ok;
}

struct Parser {
    const char *name;
    bool (*parse)(const std::string &);
};

const Parser parsers[] = {
    {"store", store_parse}, {"GKeyFile", gkeyfile_parse}, {"inih", inih_parse}};

// The page faults of this process so far: each is a page of memory touched
// for the first time since it was mapped (or given back).
long page_faults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void run_parse(benchmark::State &state, const Parser *parser, const ParseInput *input)
{
    long faults_before = page_faults();
    for (auto _ : state)
        if (!parser->parse(input->path))
            state.SkipWithError("parse failed");
    double mib = (double)state.iterations() * (double)input->size / (1 << 20);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)input->size);
    state.counters["faults/MiB"] = (double)(page_faults() - faults_before) / mib;
}

// ---- keys: put and get -----------------------------------------------------------

const int key_counts[] = {1000, 10000, 100000, 1000000};
const char *const count_labels[] = {"1k", "10k", "100k", "1M"};
const int count_kinds = sizeof key_counts / sizeof key_counts[0];
const int most_keys = 1000000;

enum Layout { ONE_SECTION, SECTIONS };
const char *const layout_labels[] = {"one", "sections"};

// Key i is "key<i>" with the value "value <i>", in section "s" or "s<i>".
std::vector<std::string> keys, values, section_names;
std::vector<int> lookup_order; // a fixed random permutation of 0..most_keys-1

const char *section_of(Layout layout, int i)
{
    return layout == ONE_SECTION ? "s" : section_names[i].c_str();
}

std::string keys_file_path(Layout layout, int count)
{
    return work_dir + "/keys_" + layout_labels[layout] + "_" + std::to_string(count) + ".ini";
}

void write_key_files()
{
    for (int i = 0; i < most_keys; i++) {
        keys.push_back("key" + std::to_string(i));
        values.push_back("value " + std::to_string(i));
        section_names.push_back("s" + std::to_string(i));
        lookup_order.push_back(i);
    }
    uint32_t state = 4711;
    for (int i = most_keys - 1; i > 0; i--)
        std::swap(lookup_order[i], lookup_order[next_random(state) % (uint32_t)(i + 1)]);
    for (int count : key_counts)
        for (Layout layout : {ONE_SECTION, SECTIONS}) {
            std::string text = layout == ONE_SECTION ? "[s]\n" : "";
            for (int i = 0; i < count; i++) {
                if (layout == SECTIONS)
                    text += "[" + section_names[i] + "]\n";
                text += keys[i] + "=" + values[i] + "\n";
            }
            write_text(keys_file_path(layout, count), text);
        }
}

// The order of the lookups for count keys: the permutation's keys below count.
std::vector<int> lookups_for(int count)
{
    std::vector<int> order;
    for (int i : lookup_order)
        if (i < count)
            order.push_back(i);
    return order;
}

void put_store(benchmark::State &state, Layout layout, int count)
{
    std::string scratch = work_dir + "/scratch.ini";
    for (auto _ : state) {
        IniFile *file = vorn_createinifile(scratch.c_str());
        for (int i = 0; i < count; i++)
            if (!vorn_putinistring(file, section_of(layout, i), keys[i].c_str(), values[i].c_str()))
                state.SkipWithError("put failed");
        vorn_closeinifile(file);
    }
}

void put_gkeyfile(benchmark::State &state, Layout layout, int count)
{
    for (auto _ : state) {
        GKeyFile *file = g_key_file_new();
        for (int i = 0; i < count; i++)
            g_key_file_set_value(file, section_of(layout, i), keys[i].c_str(), values[i].c_str());
        g_key_file_free(file);
    }
}

void get_store(benchmark::State &state, Layout layout, int count)
{
    std::vector<int> order = lookups_for(count);
    std::string path = keys_file_path(layout, count);
    for (auto _ : state) {
        IniFile *file = vorn_openinifile(path.c_str());
        for (int i : order)
            if (!vorn_getinistring(file, section_of(layout, i), keys[i].c_str()))
                state.SkipWithError("key not found");
        vorn_closeinifile(file);
    }
}

void get_gkeyfile(benchmark::State &state, Layout layout, int count)
{
    std::vector<int> order = lookups_for(count);
    std::string path = keys_file_path(layout, count);
    for (auto _ : state) {
        GKeyFile *file = g_key_file_new();
        if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr))
            state.SkipWithError("load failed");
        for (int i : order) {
            gchar *value =
                g_key_file_get_value(file, section_of(layout, i), keys[i].c_str(), nullptr);
            if (!value)
                state.SkipWithError("key not found");
            g_free(value);
        }
        g_key_file_free(file);
    }
}

// ---- the configuration ------------------------------------------------------------

// A home for each count, with ~/.vorn/userprofile.txt of that many keys;
// the same keys under a header for GKeyFile, which wants one.
std::string home_of(int count)
{
    return work_dir + "/home_" + std::to_string(count);
}

std::string gkeyfile_profile_of(int count)
{
    return work_dir + "/profile_" + std::to_string(count) + ".ini";
}

void write_profiles()
{
    for (int count : key_counts) {
        std::string text;
        for (int i = 0; i < count; i++)
            text += keys[i] + "=" + values[i] + "\n";
        std::string home = home_of(count);
        if (mkdir(home.c_str(), 0700) != 0 || mkdir((home + "/.vorn").c_str(), 0700) != 0)
            fail(home);
        write_text(home + "/.vorn/userprofile.txt", text);
        write_text(gkeyfile_profile_of(count), "[profile]\n" + text);
    }
}

void config_store(benchmark::State &state, int count)
{
    setenv("HOME", home_of(count).c_str(), 1);
    for (auto _ : state) {
        vorn_initconfig();
        state.PauseTiming();
        if (!vorn_getconfig_optstr(keys[count - 1].c_str(), nullptr))
            state.SkipWithError("key not loaded");
        for (int i = 0; i < count; i++)
            vorn_deleteconfig(keys[i].c_str());
        state.ResumeTiming();
    }
}

void config_gkeyfile(benchmark::State &state, int count)
{
    std::string path = gkeyfile_profile_of(count);
    for (auto _ : state) {
        GKeyFile *file = g_key_file_new();
        if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr))
            state.SkipWithError("load failed");
        GHashTable *config = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
        gchar **names = g_key_file_get_keys(file, "profile", nullptr, nullptr);
        for (gchar **name = names; name && *name; name++)
            g_hash_table_replace(config, g_strdup(*name),
                                 g_key_file_get_value(file, "profile", *name, nullptr));
        g_strfreev(names);
        g_key_file_free(file);
        if ((int)g_hash_table_size(config) != count)
            state.SkipWithError("keys not loaded");
        g_hash_table_destroy(config);
    }
}

// A game's start: the small game that links the library, with the profile of
// count keys in its home (none for 0); its output goes nowhere.
void start_game(benchmark::State &state, int count)
{
    std::string home = count ? home_of(count) : work_dir + "/home_none";
    mkdir(home.c_str(), 0700);
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout))
                _exit(126);
            setenv("HOME", home.c_str(), 1);
            execl(BENCH_GAME, BENCH_GAME, (char *)nullptr);
            _exit(127);
        }
        int status = -1;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            state.SkipWithError("the game did not start");
    }
}

// ---- peak memory --------------------------------------------------------------------

// GKeyFile may take no more memory than this: the machine is shared.
const rlim_t gkeyfile_limit = (rlim_t)2 << 30;

// The peak resident memory of this process so far, in KiB (VmHWM), or -1.
long peak_resident_kib()
{
    FILE *status = fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmHWM: %ld", &kib) == 1)
            break;
    if (status)
        fclose(status);
    return kib;
}

// In a process of its own (this program run again with --peak-memory):
// opens the file once with the store, inih or GKeyFile, or does nothing
// ("none"), and prints its peak resident memory, and the page faults and
// processor time of the opening alone.
int peak_memory_child(const char *who, const char *path)
{
    bool opened = true;
    struct rlimit limit = {gkeyfile_limit, gkeyfile_limit};
    if (strncmp(who, "GKeyFile", 8) == 0 && setrlimit(RLIMIT_AS, &limit) != 0)
        return 1;
    long faults = page_faults();
    double started = cpu_seconds();
    if (strcmp(who, "store") == 0)
        opened = store_parse(path);
    else if (strcmp(who, "inih") == 0)
        opened = inih_parse(path);
    else if (strcmp(who, "GKeyFile") == 0)
        opened = gkeyfile_load(path, G_KEY_FILE_NONE);
    else if (strcmp(who, "GKeyFile+comments") == 0)
        opened = gkeyfile_load(path, G_KEY_FILE_KEEP_COMMENTS);
    double seconds = cpu_seconds() - started;
    faults = page_faults() - faults;
    printf("%ld %ld %.6f\n", peak_resident_kib(), faults, seconds);
    return opened ? 0 : 1;
}

struct PeakMemory {
    long peak_kib;
    long faults;         /* of the opening alone */
    double open_seconds; /* the opening alone, processor time */
    double seconds;      /* the whole process */
    bool done;
};

PeakMemory measure_peak_memory(const char *who, const std::string &path)
{
    PeakMemory result = {-1, 0, 0, 0, false};
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return result;
    self[length] = '\0';
    std::string command =
        std::string("'") + self + "' --peak-memory '" + who + "' '" + path + "' 2>/dev/null";
    double started = now_seconds();
    FILE *child = popen(command.c_str(), "r");
    if (!child)
        return result;
    if (fscanf(child, "%ld %ld %lf", &result.peak_kib, &result.faults, &result.open_seconds) != 3)
        result.peak_kib = -1;
    int status = pclose(child);
    result.seconds = now_seconds() - started;
    result.done = status == 0;
    return result;
}

// ---- the figures -----------------------------------------------------------------------

// Seconds per iteration of each benchmark, by name: CPU time, or real time for
// the game's start, which runs in another process. The parsers' page faults
// per MiB read, by name.
std::map<std::string, double> seconds_of, faults_of;

class Recorder : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            std::string name = run.benchmark_name();
            if (name.size() > 10 && name.compare(name.size() - 10, 10, "/real_time") == 0)
                name.resize(name.size() - 10);
            double per_unit = run.time_unit == benchmark::kNanosecond    ? 1e-9
                              : run.time_unit == benchmark::kMicrosecond ? 1e-6
                              : run.time_unit == benchmark::kMillisecond ? 1e-3
                                                                         : 1.0;
            bool real = name.rfind("start/", 0) == 0;
            seconds_of[name] =
                (real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) * per_unit;
            auto faults = run.counters.find("faults/MiB");
            if (faults != run.counters.end())
                faults_of[name] = faults->second;
        }
    }
};

// The seconds of a benchmark, or a negative number when it did not run.
double seconds(const std::string &name)
{
    auto found = seconds_of.find(name);
    return found == seconds_of.end() ? -1 : found->second;
}

// Each reader's speed and its page faults per MiB read: where a fresh page
// costs much (a virtual machine that backs its memory lazily), a reader that
// touches fresh memory for each file loses more than one that reuses it.
void print_parse_figures()
{
    printf("\nParsing, MiB/s and page faults per MiB read (opening and closing the file, "
           "every record built)\n");
    printf("%-8s", "input");
    for (const Parser &parser : parsers)
        printf(" %10s %12s", parser.name, "faults/MiB");
    printf(" %12s %9s\n", "vs GKeyFile", "vs inih");
    for (const ParseInput &input : parse_inputs) {
        double rate[3], faults[3];
        for (int p = 0; p < 3; p++) {
            std::string name = std::string("parse/") + parsers[p].name + "/" + input.label;
            double s = seconds(name);
            rate[p] = s > 0 ? input.size / s / (1 << 20) : 0;
            faults[p] = faults_of.count(name) ? faults_of[name] : -1;
        }
        if (rate[0] > 0 && rate[1] > 0 && rate[2] > 0)
            printf("%-8s %10.1f %12.1f %10.1f %12.1f %10.1f %12.1f %11.2fx %8.2fx\n",
                   input.label, rate[0], faults[0], rate[1], faults[1], rate[2], faults[2],
                   rate[0] / rate[1], rate[0] / rate[2]);
    }
}

// One line of a table: the time of all count keys for each count, and the
// ratio of the last two.
void print_key_row(const std::string &label, const std::string &prefix)
{
    printf("%-22s", label.c_str());
    for (int c = 0; c < count_kinds; c++) {
        double s = seconds(prefix + count_labels[c]);
        if (s < 0)
            printf(" %10s", "-");
        else if (s < 1e-3)
            printf(" %7.1f us", s * 1e6);
        else
            printf(" %7.1f ms", s * 1e3);
    }
    double big = seconds(prefix + count_labels[count_kinds - 1]),
           small = seconds(prefix + count_labels[count_kinds - 2]);
    if (big > 0 && small > 0)
        printf(" %9.1f\n", big / small);
    else
        printf(" %9s\n", "-");
}

void print_key_figures()
{
    printf("\nKeys: the time for all N keys (1M/100k: about 10 for a straight line)\n");
    printf("%-22s", "");
    for (const char *label : count_labels)
        printf(" %10s", label);
    printf(" %9s\n", "1M/100k");
    for (const char *op : {"put", "get"})
        for (const char *layout : layout_labels)
            for (const char *who : {"store", "GKeyFile"})
                print_key_row(std::string(op) + " " + layout + " " + who,
                              std::string(op) + "/" + who + "/" + layout + "/");
    for (const char *who : {"store", "GKeyFile"})
        print_key_row(std::string("config ") + who, std::string("config/") + who + "/");
    print_key_row("start of a game", "start/game/");
    double none = seconds("start/game/none");
    if (none > 0)
        printf("%-22s %7.1f ms\n", "start without profile", none * 1e3);
}

// Each way of opening a file of line ends, in a process of its own.
void print_peak_memory(const std::vector<std::string> &paths, const std::vector<size_t> &sizes)
{
    printf("\nPeak resident memory and time, opening a file of line ends in a process of its "
           "own\n");
    for (size_t f = 0; f < paths.size(); f++) {
        printf("%zu MB:\n", sizes[f] / 1000000);
        for (const char *who : {"none", "store", "GKeyFile", "GKeyFile+comments"}) {
            const char *label = strcmp(who, "none") == 0                ? "the program alone"
                                : strcmp(who, "GKeyFile+comments") == 0 ? "GKeyFile, keeping them"
                                : strcmp(who, "GKeyFile") == 0          ? "GKeyFile, dropping them"
                                                                        : "store, keeping them";
            PeakMemory m = measure_peak_memory(who, paths[f]);
            if (m.done)
                printf("  %-24s %9.1f MiB %8.2f s\n", label, m.peak_kib / 1024.0, m.seconds);
            else if (m.peak_kib > 0)
                printf("  %-24s %9.1f MiB %8.2f s, and failed\n", label, m.peak_kib / 1024.0,
                       m.seconds);
            else
                printf("  %-24s more than its limit of %.0f GiB (%.2f s)\n", label,
                       (double)gkeyfile_limit / (1 << 30), m.seconds);
        }
    }
}

// Each parser opening the largest settings file once, in a process of its
// own: what a game that reads its file at start pays, fresh pages and all.
void print_first_open(const ParseInput &input)
{
    printf("\nOpening the %s file once, in a process of its own: MiB/s, page faults per MiB, "
           "peak resident memory\n",
           input.label);
    double mib = (double)input.size / (1 << 20);
    for (const Parser &parser : parsers) {
        PeakMemory m = measure_peak_memory(parser.name, input.path);
        if (m.done && m.open_seconds > 0)
            printf("  %-10s %10.1f %12.1f %9.1f MiB\n", parser.name, mib / m.open_seconds,
                   m.faults / mib, m.peak_kib / 1024.0);
    }
}

void remove_work_dir()
{
    std::string command = "rm -rf '" + work_dir + "'";
    if (system(command.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", work_dir.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--peak-memory") == 0)
        return peak_memory_child(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);

    const char *tmp = getenv("TMPDIR");
    char dir[4096];
    snprintf(dir, sizeof dir, "%s/bench_ini.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(dir))
        fail(dir);
    work_dir = dir;
    atexit(remove_work_dir);

    for (ParseInput &input : parse_inputs) {
        std::string text = generate_settings(input.target_size);
        input.path = work_dir + "/settings_" + input.label + ".ini";
        input.size = text.size();
        write_text(input.path, text);
        for (const Parser &parser : parsers)
            if (!parser.parse(input.path)) {
                fprintf(stderr, "%s rejects %s\n", parser.name, input.path.c_str());
                return 1;
            }
    }
    write_key_files();
    write_profiles();
    std::vector<size_t> blank_sizes = {10000000, 100000000};
    std::vector<std::string> blank_paths;
    for (size_t size : blank_sizes) {
        blank_paths.push_back(work_dir + "/line_ends_" + std::to_string(size) + ".ini");
        write_text(blank_paths.back(), std::string(size, '\n'));
    }

    for (const ParseInput &input : parse_inputs)
        for (const Parser &parser : parsers)
            benchmark::RegisterBenchmark(
                (std::string("parse/") + parser.name + "/" + input.label).c_str(), run_parse,
                &parser, &input)
                ->Unit(benchmark::kMillisecond);
    for (int c = 0; c < count_kinds; c++)
        for (Layout layout : {ONE_SECTION, SECTIONS}) {
            std::string tail = std::string("/") + layout_labels[layout] + "/" + count_labels[c];
            benchmark::RegisterBenchmark(("put/store" + tail).c_str(), put_store, layout,
                                         key_counts[c])
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("put/GKeyFile" + tail).c_str(), put_gkeyfile, layout,
                                         key_counts[c])
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("get/store" + tail).c_str(), get_store, layout,
                                         key_counts[c])
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("get/GKeyFile" + tail).c_str(), get_gkeyfile, layout,
                                         key_counts[c])
                ->Unit(benchmark::kMillisecond);
        }
    for (int c = 0; c < count_kinds; c++) {
        std::string tail = std::string("/") + count_labels[c];
        benchmark::RegisterBenchmark(("config/store" + tail).c_str(), config_store, key_counts[c])
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("config/GKeyFile" + tail).c_str(), config_gkeyfile,
                                     key_counts[c])
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("start/game/none", start_game, 0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (int c = 0; c < count_kinds; c++)
        benchmark::RegisterBenchmark((std::string("start/game/") + count_labels[c]).c_str(),
                                     start_game, key_counts[c])
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();

    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    print_parse_figures();
    print_first_open(parse_inputs[1]);
    print_key_figures();
    print_peak_memory(blank_paths, blank_sizes);
    benchmark::Shutdown();
    return 0;
}
