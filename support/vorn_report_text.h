/* Crash report text without the standard library's formatting (not
 * installed): pieces of text put together in fixed buffers and written with
 * write(2), so that the crash handler may use them from a signal handler.
 * Nothing here allocates or takes a lock. */
#ifndef VORN_REPORT_TEXT_H
#define VORN_REPORT_TEXT_H

#include <stddef.h>
#include <stdint.h>

enum { REPORT_LINE_SIZE = 4096 };

/* One piece of report text, cut to fit its buffer. */
struct ReportLine {
    char text[REPORT_LINE_SIZE];
    size_t length;
};

void report_add_char(ReportLine *line, char c);
void report_add_text(ReportLine *line, const char *text);
void report_add_decimal(ReportLine *line, long value);
/* An address as printf's "%p" writes it: "0x" and lower-case digits, or "(nil)". */
void report_add_pointer(ReportLine *line, uintptr_t value);
/* "0x" and exactly 2 * sizeof value lower-case digits, as registers are shown. */
void report_add_register(ReportLine *line, uintptr_t value);
void report_add_hex_bytes(ReportLine *line, const unsigned char *bytes, size_t count);

/* Writes all of text to fd, again after an interruption; gives up on an error. */
void report_write_all(int fd, const char *text, size_t length);
/* The line to the report file when fd is open (0 or more), and always to
 * standard error. */
void report_write_line(int fd, const ReportLine *line);
/* first and second, one after the other, as report_write_line writes. */
void report_write_text(int fd, const char *first, const char *second = "");
/* "\t<address>\n", a line of a stack. */
void report_write_address(int fd, uintptr_t address);
/* To standard error only. */
void report_write_stderr(const char *text);

#endif
