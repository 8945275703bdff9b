/* One thread's stack as the crash report keeps it (not installed): the
 * frames nearest the point a signal interrupted (as many as the stack dump
 * has always held) and, of a deeper stack, the outermost ones (where the
 * thread started), with the number left out between. The whole stack is walked with the unwinder's callback and the
 * outermost frames kept in a ring, so that any depth fits fixed memory.
 *
 * Async-signal-safe: the unwinder finds the code's unwind tables with
 * _dl_find_object (glibc 2.35 on), which neither allocates nor locks, once
 * it is loaded; the library loads it at start-up (vorn_initsignals). */
#ifndef VORN_STACK_WALK_H
#define VORN_STACK_WALK_H

#include <stdint.h>

enum {
    NEAR_FRAMES = 64, // nearest the interrupted code, kept whole: the stack dump's
    FAR_FRAMES = 16,  // the outermost, kept in a ring
};

struct StackRecord {
    uintptr_t near[NEAR_FRAMES]; // the first is where the signal struck, exactly
    uintptr_t far[FAR_FRAMES];   // return addresses, in a ring
    int near_count;
    long total; // frames walked from the first kept on, those left out among them
    bool cut;   // the walk ended in a fault before the end of the stack
};

/* Loads the unwinder, outside any signal handler. */
void stack_walk_prepare(void);

/* Walks the calling thread's stack from the code that the signal being
 * handled interrupted (the first frame the unwinder marks as interrupted by
 * a signal) to its end; where none is marked (a sanitizer calls the handler
 * later, from its own code), from the walker's caller's caller on. */
void stack_walk_from_signal(StackRecord *record);

/* True when one of the record's code addresses lies in [start, end): the
 * first one as it is, the return addresses one byte back, in their call. */
bool stack_record_holds(const StackRecord *record, uintptr_t start, uintptr_t end);

/* "\t<address>" per frame, the nearest first, and between the two ends
 * "\t... <n> frames left out ..."; after a walk cut short, a line saying so. */
void report_write_stack_record(int fd, const StackRecord *record);

#endif
