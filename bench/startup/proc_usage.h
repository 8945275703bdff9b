// What a running process has used so far, read from /proc.
#pragma once

#include <sys/types.h>

// CPU time (user and system) in clock ticks, as /proc/PID/stat counts it
// (utime + stime). False when the process is gone.
bool process_cpu_ticks(pid_t pid, unsigned long long *ticks);

// CPU time in nanoseconds from /proc/PID/schedstat: exact, where the ticks
// above are sampled. False when the process is gone or the kernel keeps no
// scheduler statistics.
bool process_cpu_ns(pid_t pid, unsigned long long *ns);

// Peak resident memory (VmHWM) in KiB, or -1.
long process_peak_rss_kib(pid_t pid);
