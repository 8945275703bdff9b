// Building shell command lines without ever cutting them: each function
// appends to the text in buf and returns 0, leaving buf unchanged up to its
// old end, when the result would not fit.
#pragma once

#include <stddef.h>

// Appends text as one shell word: unchanged when it holds only letters,
// digits and _ . / : @ % + = , -; otherwise in single quotes, with each single
// quote inside written as '\''. An empty text becomes ''.
int append_shell_word(char *buf, size_t size, const char *text);

// Appends text as it is.
int append_text(char *buf, size_t size, const char *text);
