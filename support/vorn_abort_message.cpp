/* Why abort() was called: see vorn_abort_message.h. */
#include "vorn_abort_message.h"
#include "vorn_report_text.h"

#include <dlfcn.h>
#include <stddef.h>

enum { MESSAGE_LIMIT = 8192 }; // a page or two; the text is never longer in practice

/* glibc's record of the message: the size of the whole mapping, then the
 * text and its terminating null. */
struct AbortMessage {
    unsigned int size;
    char text[1];
};

static AbortMessage **abort_message; // null when the C library has none

void abort_message_look_up(void)
{
    if (abort_message == nullptr)
        abort_message = (AbortMessage **)dlsym(RTLD_DEFAULT, "__abort_msg");
}

void report_write_abort_message(int fd)
{
    report_write_text(fd, "Abort message:\n{\n");
    const AbortMessage *message =
        abort_message != nullptr ? __atomic_load_n(abort_message, __ATOMIC_ACQUIRE) : nullptr;
    if (abort_message == nullptr) {
        report_write_text(fd, "\tnone: this C library keeps no abort message\n");
    } else if (message == nullptr || message->size <= offsetof(AbortMessage, text) ||
               message->text[0] == '\0') {
        report_write_text(fd, "\tnone: abort() was called without a message of the C library's\n");
    } else {
        size_t limit = message->size - offsetof(AbortMessage, text);
        if (limit > MESSAGE_LIMIT)
            limit = MESSAGE_LIMIT;
        static ReportLine line;
        line.length = 0;
        for (size_t i = 0; i < limit && message->text[i] != '\0'; i++) {
            char c = message->text[i];
            if (line.length == 0)
                report_add_char(&line, '\t');
            if (c == '\n') {
                report_add_char(&line, '\n');
                report_write_line(fd, &line);
                line.length = 0;
            } else if (c != '\r' && line.length < sizeof line.text - 2) { // room for the line end
                report_add_char(&line, c);
            }
        }
        if (line.length > 0) {
            report_add_char(&line, '\n');
            report_write_line(fd, &line);
        }
    }
    report_write_text(fd, "}\n");
}
