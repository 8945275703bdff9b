/* Crash report text: see vorn_report_text.h. */
#include "vorn_report_text.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

static const char HEX_DIGITS[] = "0123456789abcdef";

void report_add_char(ReportLine *line, char c)
{
    // Each character past the 4095th is dropped without notice, so an overlong line is cut instead
    // of overrunning text.
    if (line->length < sizeof line->text - 1)
        line->text[line->length++] = c;
}

void report_add_text(ReportLine *line, const char *text)
{
    while (*text != '\0')
        report_add_char(line, *text++);
}

void report_add_decimal(ReportLine *line, long value)
{
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic keeps LONG_MIN representable; for -42 the loop stores '2'
    // then '4', and the output is "-42".
    unsigned long magnitude = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        report_add_char(line, '-');
    while (n > 0)
        report_add_char(line, digits[--n]);
}

void report_add_pointer(ReportLine *line, uintptr_t value)
{
    if (value == 0) {
        report_add_text(line, "(nil)");
        return;
    }
    // Each hex digit holds four bits, so twice the byte count is enough: 16 digits on a 64-bit
    // target.
    char digits[2 * sizeof value];
    int n = 0;
    // Digits are stored lowest first and written back reversed, so leading zeros never appear:
    // 0x1f0 stores '0','f','1' and prints "0x1f0".
    for (; value != 0; value >>= 4)
        digits[n++] = HEX_DIGITS[value & 0xf];
    report_add_text(line, "0x");
    while (n > 0)
        report_add_char(line, digits[--n]);
}

void report_add_register(ReportLine *line, uintptr_t value)
{
    report_add_text(line, "0x");
    // The shift starts at the top nibble (60 on a 64-bit target), so every digit, leading zeros
    // included, is written.
    for (int shift = 8 * (int)sizeof value - 4; shift >= 0; shift -= 4)
        report_add_char(line, HEX_DIGITS[(value >> shift) & 0xf]);
}

void report_add_hex_bytes(ReportLine *line, const unsigned char *bytes, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        // High nibble first, so the byte 0xa7 reads "a7".
        report_add_char(line, HEX_DIGITS[bytes[i] >> 4]);
        report_add_char(line, HEX_DIGITS[bytes[i] & 0xf]);
    }
}

void report_write_all(int fd, const char *text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        // An interrupted write is retried; a zero return or any other error drops the rest of the
        // text.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // A partial write moves past the bytes already taken, and the loop sends the remainder.
        text += n;
        length -= (size_t)n;
    }
}

void report_write_line(int fd, const ReportLine *line)
{
    if (line->length == 0)
        return;
    if (fd >= 0)
        report_write_all(fd, line->text, line->length);
    report_write_all(2, line->text, line->length);
}

void report_write_text(int fd, const char *first, const char *second)
{
    static ReportLine line; // static: the handler may be on the small alternate stack
    // The buffer is static and keeps its contents between calls, so it must be emptied each time.
    line.length = 0;
    report_add_text(&line, first);
    report_add_text(&line, second);
    report_write_line(fd, &line);
}

void report_write_address(int fd, uintptr_t address)
{
    static ReportLine line;
    line.length = 0;
    report_add_char(&line, '\t');
    report_add_pointer(&line, address);
    report_add_char(&line, '\n');
    report_write_line(fd, &line);
}

void report_write_stderr(const char *text)
{
    report_write_all(2, text, strlen(text));
}
