/* What the fault was, for the crash report (not installed): the signal and
 * its code in words, the address it concerns, and the registers of the
 * thread that took it, named as debuggers name them. Async-signal-safe. */
#ifndef VORN_FAULT_H
#define VORN_FAULT_H

#include <signal.h>
#include <stdint.h>

/* The report's "Fault:" section: the signal and its code, the address for a
 * fault the processor raised, the sender of one sent, and time_text. */
void report_write_fault(int fd, int signal_number, const siginfo_t *info, const void *context,
                        const char *time_text);

/* The report's "Registers:" section. */
void report_write_registers(int fd, const void *context);

#endif
