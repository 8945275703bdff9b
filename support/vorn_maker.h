/* The maker's addresses, printed in the usage text and the crash report.
 * All of them live here, and nowhere else. */
#ifndef VORN_MAKER_H
#define VORN_MAKER_H

static const char VORN_MAKER_WEB_SITE[] = "http://www.vorn.example.com/";
static const char VORN_SUPPORT_FAQ[] = "http://faq.vorn.example.com/";
static const char VORN_PROBLEM_REPORTS[] = "http://bugs.vorn.example.com/";
static const char VORN_SUPPORT_EMAIL[] = "support@vorn.example.com";
static const char VORN_SUPPORT_PHONE[] = "+1 555 0142 (Mon-Fri, 9am-5pm Pacific time)";

#endif
