/* The crash report's module list (not installed): the loaded modules that
 * the report's code addresses lie in, each with its load address, its GNU
 * build-id and its path, read from /proc/self/maps and the images mapped in
 * memory. Async-signal-safe: no allocation, no lock, no loader call. */
#ifndef VORN_MODULES_H
#define VORN_MODULES_H

#include <stdint.h>

/* True when a code address of the report lies in [start, end). */
typedef bool (*CodeInRange)(uintptr_t start, uintptr_t end);

/* Writes "\t<load address> <build-id or -> <path>" for each module with
 * code that holds an address, in the order of /proc/self/maps. */
void report_write_modules(int fd, CodeInRange holds);

#endif
