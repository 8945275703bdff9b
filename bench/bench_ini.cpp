// Parses the same INI files with the store, with GLib's GKeyFile and with
// inih, and prints each one's throughput and the store's speed relative to
// the other two.
//
//   build/bench/bench_ini [Google Benchmark options]
//
// The inputs (1 MiB and 16 MiB) are generated deterministically in the
// temporary directory: sections with keys of several kinds, comment lines
// and blank lines, in the part of the syntax that all three parsers accept
// alike ("#" comments only, no leading blanks, lines under 200 characters).
// One parse is what a caller pays to read a file: the store opens, reads and
// closes it with all its records; GKeyFile loads it into a key file and frees
// that; inih reads it with a handler that only touches what it is given, as
// inih keeps nothing itself.
#include "vorn.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <ini.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include <unistd.h>

namespace
{

struct Input {
    const char *label;
    size_t target_size;
    std::string path;
    size_t size;
};

Input inputs[] = {{"1MiB", 1u << 20, "", 0}, {"16MiB", 16u << 20, "", 0}};

// A small linear congruential generator: the same text on every machine.
uint32_t next_random(uint32_t &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

const char *const words[] = {"alpha",  "bravo",  "delta", "ember",   "fjord", "glade",
                             "harbor", "island", "jade",  "kestrel", "lumen", "meadow"};

std::string generate(size_t target_size)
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

void write_inputs()
{
    const char *tmp = getenv("TMPDIR");
    for (Input &input : inputs) {
        std::string text = generate(input.target_size);
        input.path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_ini_" + input.label + "_" +
                     std::to_string(getpid()) + ".ini";
        FILE *f = fopen(input.path.c_str(), "wb");
        if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
            perror(input.path.c_str());
            exit(1);
        }
        input.size = text.size();
    }
}

int count_entry(void *user, const char *, const char *name, const char *value)
{
    // touches what it is given, as a caller would, so nothing is optimised away
    *(size_t *)user += name[0] + value[0];
    return 1;
}

bool store_parse(const Input &input)
{
    IniFile *file = vorn_openinifile(input.path.c_str());
    benchmark::DoNotOptimize(file);
    return vorn_closeinifile(file) == 1;
}

bool gkeyfile_parse(const Input &input)
{
    GKeyFile *file = g_key_file_new();
    GError *error = nullptr;
    bool ok = g_key_file_load_from_file(file, input.path.c_str(), G_KEY_FILE_NONE, &error);
    if (error)
        g_error_free(error);
    benchmark::DoNotOptimize(file);
    g_key_file_free(file);
    return ok;
}

bool inih_parse(const Input &input)
{
    size_t sum = 0;
    bool ok = ini_parse(input.path.c_str(), count_entry, &sum) == 0;
    benchmark::DoNotOptimize(sum);
    return ok;
}

struct Parser {
    const char *name;
    bool (*parse)(const Input &);
};

const Parser parsers[] = {
    {"store", store_parse}, {"GKeyFile", gkeyfile_parse}, {"inih", inih_parse}};
const int parser_count = sizeof parsers / sizeof parsers[0];
const int input_count = sizeof inputs / sizeof inputs[0];

// CPU seconds per parse of each parser and input (as Google Benchmark's own
// rates), from the last run of each benchmark, which is the measured one.
double seconds_per_parse[parser_count][input_count];

double cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void run_parser(benchmark::State &state, int parser, int input)
{
    double start = cpu_seconds();
    for (auto _ : state)
        if (!parsers[parser].parse(inputs[input]))
            state.SkipWithError("parse failed");
    double elapsed = cpu_seconds() - start;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)inputs[input].size);
    if (state.iterations() > 0)
        seconds_per_parse[parser][input] = elapsed / (double)state.iterations();
}

double mib_per_second(int parser, int input)
{
    double seconds = seconds_per_parse[parser][input];
    return seconds > 0 ? inputs[input].size / seconds / (1 << 20) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    write_inputs();
    for (int input = 0; input < input_count; input++)
        for (int parser = 0; parser < parser_count; parser++) {
            if (!parsers[parser].parse(inputs[input])) {
                fprintf(stderr, "%s rejects %s\n", parsers[parser].name,
                        inputs[input].path.c_str());
                return 1;
            }
            std::string name =
                std::string("parse/") + parsers[parser].name + "/" + inputs[input].label;
            benchmark::RegisterBenchmark(name.c_str(), run_parser, parser, input)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RunSpecifiedBenchmarks();

    printf("\n%-8s %12s %12s %12s %12s %12s\n", "input", "store MiB/s", "GKeyFile", "inih",
           "vs GKeyFile", "vs inih");
    for (int input = 0; input < input_count; input++) {
        double store = mib_per_second(0, input), gkeyfile = mib_per_second(1, input),
               inih = mib_per_second(2, input);
        if (store > 0 && gkeyfile > 0 && inih > 0)
            printf("%-8s %12.1f %12.1f %12.1f %11.2fx %11.2fx\n", inputs[input].label, store,
                   gkeyfile, inih, store / gkeyfile, store / inih);
    }
    for (const Input &input : inputs)
        unlink(input.path.c_str());
    benchmark::Shutdown();
    return 0;
}
