/* One thread's stack, both ends of it: see vorn_stack_walk.h. */
#include "vorn_stack_walk.h"
#include "vorn_report_text.h"

#include <dlfcn.h>
#include <unwind.h>

enum {
    SIGNAL_FRAME_SEARCH = 64, // the handler's own frames, and a sanitizer's, lie above it
    WALK_LIMIT = 1 << 20,     // more than an 8 MiB stack of the smallest frames holds
    CALLERS_SKIPPED = 2,      // this walker and the handler that called it
};

/* The unwinder of the compiler's runtime, libgcc_s, opened at start-up as
 * glibc's own backtrace() opens it: so the library needs nothing but the C
 * library to be linked, and a program without the unwinder gets stacks
 * marked unreadable instead of failing to start. */
typedef _Unwind_Reason_Code (*UnwindBacktrace)(_Unwind_Trace_Fn, void *);
typedef _Unwind_Ptr (*UnwindGetIPInfo)(_Unwind_Context *, int *);
static UnwindBacktrace unwind_backtrace;
static UnwindGetIPInfo unwind_get_ip_info;

/* The walk's state, handed to the unwinder's callback. */
struct Walk {
    StackRecord *record;
    long index; // of the frame the unwinder hands over next
    long first; // the first frame kept
};

static _Unwind_Reason_Code find_signal_frame(_Unwind_Context *context, void *data)
{
    Walk *walk = (Walk *)data;
    int interrupted = 0;
    unwind_get_ip_info(context, &interrupted);
    if (interrupted) {
        walk->first = walk->index;
        return _URC_NORMAL_STOP;
    }
    return ++walk->index < SIGNAL_FRAME_SEARCH ? _URC_NO_REASON : _URC_NORMAL_STOP;
}

static _Unwind_Reason_Code keep_frame(_Unwind_Context *context, void *data)
{
    Walk *walk = (Walk *)data;
    if (walk->index++ < walk->first)
        return _URC_NO_REASON;
    int interrupted = 0;
    uintptr_t address = (uintptr_t)unwind_get_ip_info(context, &interrupted);
    if (address == 0)
        return _URC_NORMAL_STOP;
    StackRecord *record = walk->record;
    if (record->near_count < NEAR_FRAMES)
        record->near[record->near_count++] = address;
    else
        record->far[(record->total - NEAR_FRAMES) % FAR_FRAMES] = address;
    record->total++;
    return record->total < WALK_LIMIT ? _URC_NO_REASON : _URC_NORMAL_STOP;
}

static _Unwind_Reason_Code stop_at_once(_Unwind_Context *, void *)
{
    return _URC_NORMAL_STOP;
}

void stack_walk_prepare(void)
{
    if (unwind_backtrace != nullptr)
        return;
    void *runtime = dlopen("libgcc_s.so.1", RTLD_NOW);
    if (runtime == nullptr)
        return;
    unwind_get_ip_info = (UnwindGetIPInfo)dlsym(runtime, "_Unwind_GetIPInfo");
    unwind_backtrace = (UnwindBacktrace)dlsym(runtime, "_Unwind_Backtrace");
    if (unwind_get_ip_info == nullptr || unwind_backtrace == nullptr) {
        unwind_backtrace = nullptr;
        return;
    }
    unwind_backtrace(stop_at_once, nullptr); // its first walk sets it up
}

void stack_walk_from_signal(StackRecord *record)
{
    record->near_count = 0;
    record->total = 0;
    record->cut = unwind_backtrace == nullptr;
    if (record->cut)
        return;
    Walk walk = {record, 0, CALLERS_SKIPPED};
    unwind_backtrace(find_signal_frame, &walk);
    walk.index = 0;
    unwind_backtrace(keep_frame, &walk);
}

/* The outermost frames kept, in the order of the stack: far_count of them
 * from the ring's oldest on. */
static int far_count(const StackRecord *record)
{
    long beyond = record->total - record->near_count;
    return beyond < FAR_FRAMES ? (int)beyond : FAR_FRAMES;
}

static uintptr_t far_frame(const StackRecord *record, int i)
{
    long beyond = record->total - record->near_count;
    long oldest = beyond < FAR_FRAMES ? 0 : beyond % FAR_FRAMES;
    return record->far[(oldest + i) % FAR_FRAMES];
}

bool stack_record_holds(const StackRecord *record, uintptr_t start, uintptr_t end)
{
    for (int i = 0; i < record->near_count; i++) {
        uintptr_t code = record->near[i] - (i > 0 ? 1 : 0);
        if (code >= start && code < end)
            return true;
    }
    for (int i = 0; i < far_count(record); i++) {
        uintptr_t code = far_frame(record, i) - 1;
        if (code >= start && code < end)
            return true;
    }
    return false;
}

void report_write_stack_record(int fd, const StackRecord *record)
{
    for (int i = 0; i < record->near_count; i++)
        report_write_address(fd, record->near[i]);
    long left_out = record->total - record->near_count - far_count(record);
    if (left_out > 0) {
        static ReportLine line;
        line.length = 0;
        report_add_text(&line, "\t... ");
        report_add_decimal(&line, left_out);
        report_add_text(&line, left_out == 1 ? " frame left out ...\n" : " frames left out ...\n");
        report_write_line(fd, &line);
    }
    for (int i = 0; i < far_count(record); i++)
        report_write_address(fd, far_frame(record, i));
    if (record->cut)
        report_write_text(fd, "\t... the rest of the stack could not be read ...\n");
}
