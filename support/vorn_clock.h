/* Time for the crash handler and its watchdog (not installed): read with
 * clock_gettime and turned into text by hand, since gmtime and strftime are
 * not async-signal-safe. */
#ifndef VORN_CLOCK_H
#define VORN_CLOCK_H

enum { UTC_TEXT_SIZE = sizeof "2026-12-17T13:45:07Z" };

/* Milliseconds on the monotonic clock, for waiting a bounded time. */
long clock_monotonic_ms(void);

/* The time now in UTC, as ISO 8601 writes it: "2026-12-17T13:45:07Z". */
void clock_utc_text(char text[UTC_TEXT_SIZE]);

/* The same for a number of seconds since 1970-01-01T00:00:00Z. */
void clock_utc_text_of(long long seconds, char text[UTC_TEXT_SIZE]);

#endif
