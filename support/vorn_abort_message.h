/* Why abort() was called, for the crash report (not installed).
 *
 * glibc keeps the text of a failed assert() and of its own fatal messages
 * ("free(): double free detected in tcache 2", "*** stack smashing detected
 * ***: terminated") in a page of its own, reached through the pointer
 * __abort_msg, before it calls abort(): it writes the text to standard
 * error, and keeps it so that a core file holds it too. The pointer is a
 * private symbol of glibc (GLIBC_PRIVATE), which a program must not link
 * against; it is looked up by name once, at start-up, outside any signal
 * handler. A C library without it (musl, say) keeps no text: the report
 * says so. */
#ifndef VORN_ABORT_MESSAGE_H
#define VORN_ABORT_MESSAGE_H

/* Finds where the C library keeps its abort message; at start-up. */
void abort_message_look_up(void);

/* The report's "Abort message:" section: the C library's text line by
 * line, or a line saying why there is none. Async-signal-safe. */
void report_write_abort_message(int fd);

#endif
