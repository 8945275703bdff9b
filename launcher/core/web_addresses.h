// The web pages behind the backdrop's buttons: four hosts and the five
// addresses made from them, which the buttons' table gives its rows. The
// maker's two hosts are the support library's as well, in its usage text and
// crash report, behind its public header: a test keeps the two alike.
#pragma once

// The hosts, without a trailing "/": each path below brings its own.
#define THARNAX_MAKER_SITE "http://www.vorn.example.com"
#define THARNAX_MAKER_FAQ_SERVER "http://faq.vorn.example.com"
#define THARNAX_DEVELOPER_SITE "http://www.ombrix.example.com"
#define THARNAX_GAME_SERVICE_SITE "http://www.yvrel.example.com"

static const char PRODUCT_PAGE_URL[] = THARNAX_MAKER_SITE "/products/tharnax/";
static const char FAQ_PAGE_URL[] = THARNAX_MAKER_FAQ_SERVER "/faq.php3?view=index&product=Tharnax";
static const char DEVELOPER_HOME_URL[] = THARNAX_DEVELOPER_SITE "/";
static const char MAKER_HOME_URL[] = THARNAX_MAKER_SITE "/";
static const char GAME_SERVICE_HOME_URL[] = THARNAX_GAME_SERVICE_SITE "/";
