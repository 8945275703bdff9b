// The game's crash reports in the preferences directory, and which one the
// player has been told of. When the game crashes after the launcher has
// gone, the next start of the launcher says so once: when, where the report
// is, and where to send it.
//
// The report is the newest crash report (a file that begins "\nBUG!") among
// the names the support library writes: stack-trace.txt, the crash before
// it as stack-trace.txt.1, and the fresh names stack-trace.txt.new,
// .new.2 ... .new.100 it takes when something else stands at the first.
// Only regular files are looked at, never through a link, never waited on.
// What the player was told of is kept in ".tharnaxlaunch-crash" beside the
// settings file: the report's device, inode, modification time and size,
// which a later report never shares and a rename keeps (a report moved to
// stack-trace.txt.1 is the same report).
#pragma once

#include <stddef.h>
#include <time.h>

enum {
    // The preference path (at most 4095 characters) and the longest name.
    CRASH_REPORT_PATH_SIZE = 4096 + sizeof "/stack-trace.txt.new.100",
    CRASH_SUPPORT_SIZE = 256,
    // The message: the report's path, an address, a date and the words.
    CRASH_NOTICE_SIZE = CRASH_REPORT_PATH_SIZE + CRASH_SUPPORT_SIZE + 2048,
};

struct CrashReport {
    char path[CRASH_REPORT_PATH_SIZE];
    time_t written; // the report's own time, else its file's
    char support[CRASH_SUPPORT_SIZE]; // where the report says to send it; "" when it does not
    // What tells it apart from every other report.
    unsigned long long device, inode, size;
    long long modified_ns;
};

// The newest crash report in prefs_dir, when the player has not been told
// of it: 1 and *report filled in; else 0.
int find_untold_crash_report(const char *prefs_dir, CrashReport *report);

// Keeps that the player has been told of report; 0 when that cannot be
// saved (the state file is written beside and renamed into place).
int remember_crash_report_told(const char *prefs_dir, const CrashReport *report);

// The player's message about report, in their language, into text.
void crash_report_notice(const CrashReport *report, char *text, size_t size);
