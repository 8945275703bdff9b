/* What the fault was: see vorn_fault.h. */
#include "vorn_fault.h"
#include "vorn_report_text.h"

#include <string.h>
#include <ucontext.h>

// REGISTERS_PER_LINE sets the layout of the "Registers:" section: the 18 registers of x86-64 come
// out as 6 lines of 3, and the 10 of i386 as 4 lines, the last holding eflags alone.
enum {
    REGISTERS_PER_LINE = 3,
    // A fault this close to the stack pointer is the stack running out.
    STACK_OVERFLOW_REACH = 64 * 1024,
};

/* A code of siginfo_t's si_code: its value, its name and its meaning. */
struct SignalCode {
    // code is compared with si_code by find_code; name and meaning follow the number in the Fault
    // line, as in "code 1 (SEGV_MAPERR): address not mapped to object".
    int code;
    const char *name;
    const char *meaning;
};

// Each table is searched by value alone, so entries given as plain numbers are matched just as the
// named ones are; a code missing from the table leaves only its number in the report.
static const SignalCode SEGV_CODES[] = {
    {SEGV_MAPERR, "SEGV_MAPERR", "address not mapped to object"},
    {SEGV_ACCERR, "SEGV_ACCERR", "invalid permissions for mapped object"},
    {3, "SEGV_BNDERR", "failed address bound checks"},
    {4, "SEGV_PKUERR", "access denied by memory protection keys"},
    {8, "SEGV_MTEAERR", "asynchronous memory tag check fault"},
    {9, "SEGV_MTESERR", "synchronous memory tag check fault"},
};
static const SignalCode BUS_CODES[] = {
    {BUS_ADRALN, "BUS_ADRALN", "invalid address alignment"},
    {BUS_ADRERR, "BUS_ADRERR", "nonexistent physical address"},
    {BUS_OBJERR, "BUS_OBJERR", "object-specific hardware error"},
    {4, "BUS_MCEERR_AR", "hardware memory error consumed on a machine check"},
    {5, "BUS_MCEERR_AO", "hardware memory error detected, no action required"},
};
static const SignalCode ILL_CODES[] = {
    {ILL_ILLOPC, "ILL_ILLOPC", "illegal opcode"},
    {ILL_ILLOPN, "ILL_ILLOPN", "illegal operand"},
    {ILL_ILLADR, "ILL_ILLADR", "illegal addressing mode"},
    {ILL_ILLTRP, "ILL_ILLTRP", "illegal trap"},
    {ILL_PRVOPC, "ILL_PRVOPC", "privileged opcode"},
    {ILL_PRVREG, "ILL_PRVREG", "privileged register"},
    {ILL_COPROC, "ILL_COPROC", "coprocessor error"},
    {ILL_BADSTK, "ILL_BADSTK", "internal stack error"},
};
static const SignalCode FPE_CODES[] = {
    {FPE_INTDIV, "FPE_INTDIV", "integer divide by zero"},
    {FPE_INTOVF, "FPE_INTOVF", "integer overflow"},
    {FPE_FLTDIV, "FPE_FLTDIV", "floating-point divide by zero"},
    {FPE_FLTOVF, "FPE_FLTOVF", "floating-point overflow"},
    {FPE_FLTUND, "FPE_FLTUND", "floating-point underflow"},
    {FPE_FLTRES, "FPE_FLTRES", "floating-point inexact result"},
    {FPE_FLTINV, "FPE_FLTINV", "floating-point invalid operation"},
    {FPE_FLTSUB, "FPE_FLTSUB", "subscript out of range"},
};
/* The codes of a signal that was sent rather than raised by the processor. */
static const SignalCode SENT_CODES[] = {
    {SI_USER, "SI_USER", "sent by kill"},
    {SI_KERNEL, "SI_KERNEL", "sent by the kernel"},
    {SI_QUEUE, "SI_QUEUE", "sent by sigqueue"},
    {SI_TIMER, "SI_TIMER", "sent by a POSIX timer"},
    {SI_MESGQ, "SI_MESGQ", "sent by a message queue"},
    {SI_ASYNCIO, "SI_ASYNCIO", "sent on finished asynchronous I/O"},
    {SI_SIGIO, "SI_SIGIO", "sent on queued I/O"},
    {SI_TKILL, "SI_TKILL", "sent to the thread by tkill or tgkill (raise and abort send so)"},
};

struct SignalName {
    int number;
    const char *name;
};
// Only these signals get a name in parentheses after their number; any other number is written
// bare, as "signal N, code C".
static const SignalName SIGNAL_NAMES[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
    {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
    {SIGSEGV, "SIGSEGV"}, {SIGTERM, "SIGTERM"},
};

// N is deduced from the array, so each table is passed without a count. The scan is linear and the
// first matching entry wins. The pointer returned points into a static table, so the caller may
// keep it; nullptr means the code is not listed.
template <int N> static const SignalCode *find_code(const SignalCode (&table)[N], int code)
{
    for (const SignalCode &entry : table) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

/* The processor's own codes of the fault signals; none for the others. */
static const SignalCode *fault_code(int signal_number, int code)
{
    // A code is looked up only in its own signal's table, because one value means different things
    // per signal: 1 is SEGV_MAPERR for SIGSEGV but ILL_ILLOPC for SIGILL.
    switch (signal_number) {
    case SIGSEGV: return find_code(SEGV_CODES, code);
    case SIGBUS: return find_code(BUS_CODES, code);
    case SIGILL: return find_code(ILL_CODES, code);
    case SIGFPE: return find_code(FPE_CODES, code);
    default: return nullptr;
    }
}

static bool is_fault_signal(int signal_number)
{
    return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL ||
           signal_number == SIGFPE;
}

/* A register's name and value, as one line of the machine's table holds it. */
struct Register {
    const char *name;
    uintptr_t value;
};

/* The registers in the order debuggers list them; their count, or 0 on a
 * machine this file does not know. */
static int machine_registers(const void *context, Register *registers)
{
    // context is the third argument of an SA_SIGINFO handler, a ucontext_t holding the interrupted
    // thread's state; the caller must not pass null, and report_write_registers checks this.
    const ucontext_t *machine = (const ucontext_t *)context;
    // n counts the entries written, so registers needs room for the largest machine: aarch64
    // writes 31 + 3 = 34, x86-64 18 and i386 10, all within MAX_REGISTERS.
    int n = 0;
#if defined(__x86_64__)
    static const struct {
        const char *name;
        int index;
    } order[] = {
        {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX},
        {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP},
        {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11},
        {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14}, {"r15", REG_R15},
        {"rip", REG_RIP}, {"eflags", REG_EFL},
    };
    for (const auto &entry : order)
        registers[n++] = {entry.name, (uintptr_t)machine->uc_mcontext.gregs[entry.index]};
#elif defined(__i386__)
    static const struct {
        const char *name;
        int index;
    } order[] = {
        {"eax", REG_EAX}, {"ecx", REG_ECX}, {"edx", REG_EDX}, {"ebx", REG_EBX},
        {"esp", REG_ESP}, {"ebp", REG_EBP}, {"esi", REG_ESI}, {"edi", REG_EDI},
        {"eip", REG_EIP}, {"eflags", REG_EFL},
    };
    for (const auto &entry : order)
        registers[n++] = {entry.name, (uintptr_t)machine->uc_mcontext.gregs[entry.index]};
#elif defined(__aarch64__)
    static const char *const names[31] = {
        "x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",  "x9",  "x10",
        "x11", "x12", "x13", "x14", "x15", "x16", "x17", "x18", "x19", "x20", "x21",
        "x22", "x23", "x24", "x25", "x26", "x27", "x28", "x29", "x30",
    };
    // x0 to x30 come from regs by index; sp, pc and pstate are separate fields of the saved state
    // and are appended after them.
    for (int i = 0; i < 31; i++)
        registers[n++] = {names[i], (uintptr_t)machine->uc_mcontext.regs[i]};
    registers[n++] = {"sp", (uintptr_t)machine->uc_mcontext.sp};
    registers[n++] = {"pc", (uintptr_t)machine->uc_mcontext.pc};
    registers[n++] = {"pstate", (uintptr_t)machine->uc_mcontext.pstate};
#else
    (void)machine;
    (void)registers;
#endif
    return n;
}

enum { MAX_REGISTERS = 40 };

/* The stack pointer, from the machine state the kernel saved; 0 where not known. */
static uintptr_t stack_pointer(const void *context)
{
    // A result of 0 means the machine is not known, and report_write_fault then leaves out the
    // stack-overflow note.
    const ucontext_t *machine = (const ucontext_t *)context;
#if defined(__x86_64__)
    return (uintptr_t)machine->uc_mcontext.gregs[REG_RSP];
#elif defined(__i386__)
    return (uintptr_t)machine->uc_mcontext.gregs[REG_ESP];
#elif defined(__aarch64__)
    return (uintptr_t)machine->uc_mcontext.sp;
#else
    (void)machine;
    return 0;
#endif
}

/* "signal 11 (SIGSEGV), code 1 (SEGV_MAPERR): address not mapped to object" */
static void add_signal_and_code(ReportLine *line, int signal_number, int code)
{
    report_add_text(line, "\tsignal ");
    report_add_decimal(line, signal_number);
    for (const SignalName &entry : SIGNAL_NAMES) {
        if (entry.number == signal_number) {
            report_add_text(line, " (");
            report_add_text(line, entry.name);
            report_add_char(line, ')');
        }
    }
    report_add_text(line, ", code ");
    report_add_decimal(line, code);
    // A positive code other than SI_KERNEL was raised by the processor and is looked up per
    // signal. SI_KERNEL is positive too, so it is excluded by name and found among the sent codes
    // with SI_USER (0) and the negative ones. For example, abort's SIGABRT arrives as SI_TKILL.
    const SignalCode *known = code > 0 && code != SI_KERNEL ? fault_code(signal_number, code)
                                                           : find_code(SENT_CODES, code);
    if (known != nullptr) {
        report_add_text(line, " (");
        report_add_text(line, known->name);
        report_add_text(line, "): ");
        report_add_text(line, known->meaning);
    }
    report_add_char(line, '\n');
}

void report_write_fault(int fd, int signal_number, const siginfo_t *info, const void *context,
                        const char *time_text)
{
    static ReportLine line;
    report_write_text(fd, "Fault:\n{\n");
    // Without info, the signal is reported as if sent by kill: "code 0 (SI_USER)".
    int code = info != nullptr ? info->si_code : SI_USER;
    line.length = 0;
    add_signal_and_code(&line, signal_number, code);
    report_write_line(fd, &line);

    // The line is reset here; when neither branch below applies, it stays empty.
    line.length = 0;
    if (info != nullptr && is_fault_signal(signal_number) && code > 0 && code != SI_KERNEL) {
        // Raised by the processor: the address the fault concerns (the
        // memory for SIGSEGV and SIGBUS, the instruction for SIGILL and SIGFPE).
        uintptr_t address = (uintptr_t)info->si_addr;
        report_add_text(&line, "\taddress ");
        report_add_pointer(&line, address);
        uintptr_t sp = context != nullptr ? stack_pointer(context) : 0;
        // The distance is taken in whichever direction is positive so that the unsigned
        // subtraction cannot wrap. For example, with sp 0x7ffc1000 and address 0x7ffbfff8 the
        // difference is 4104, under 65536, so the note is added.
        if (signal_number == SIGSEGV && sp != 0 &&
            (address > sp ? address - sp : sp - address) < STACK_OVERFLOW_REACH)
            report_add_text(&line, ", beside the stack pointer: the stack has run out");
        report_add_char(&line, '\n');
    } else if (info != nullptr && code <= 0) {
        report_add_text(&line, "\tfrom process ");
        report_add_decimal(&line, info->si_pid);
        report_add_text(&line, ", user ");
        report_add_decimal(&line, (long)info->si_uid);
        report_add_char(&line, '\n');
    }
    report_write_line(fd, &line);
    // time_text is written as given; the crash handler fills it with clock_utc_text before any
    // section is written.
    report_write_text(fd, "\ttime ", time_text);
    report_write_text(fd, "\n}\n");
}

void report_write_registers(int fd, const void *context)
{
    Register registers[MAX_REGISTERS];
    // A null context, or a machine that machine_registers does not know, gives a count of 0 and
    // the "not known" line with an empty table.
    int count = context != nullptr ? machine_registers(context, registers) : 0;
    report_write_text(fd, "Registers:\n{\n");
    if (count == 0)
        report_write_text(fd, "\tnot known on this machine\n");
    // A static line is one buffer shared by every call, so two calls must never write the
    // registers at the same time.
    static ReportLine line;
    // i steps by REGISTERS_PER_LINE and j stops at count, so the last line may be short: with
    // count 10, lines start at 0, 3, 6 and 9.
    for (int i = 0; i < count; i += REGISTERS_PER_LINE) {
        line.length = 0;
        for (int j = i; j < count && j < i + REGISTERS_PER_LINE; j++) {
            report_add_text(&line, j == i ? "\t" : "  ");
            report_add_text(&line, registers[j].name);
            // Names padded to three characters, so that the values line up.
            for (size_t length = strlen(registers[j].name); length < 3; length++)
                report_add_char(&line, ' ');
            report_add_char(&line, ' ');
            report_add_register(&line, registers[j].value);
        }
        report_add_char(&line, '\n');
        report_write_line(fd, &line);
    }
    report_write_text(fd, "}\n");
}
