/* Time for the crash handler: see vorn_clock.h. */
#include "vorn_clock.h"

#include <time.h>

long clock_monotonic_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

static void put_digits(char *at, long long value, int count)
{
    for (int i = count - 1; i >= 0; i--) {
        at[i] = (char)('0' + value % 10);
        value /= 10;
    }
}

/* The proleptic Gregorian calendar's date of a day counted from 1970-01-01,
 * by eras of 400 years (146097 days), which repeat exactly. */
static void civil_date(long long days, long long *year, int *month, int *day)
{
    days += 719468; // from 0000-03-01, so that a leap day ends each year
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long day_of_era = days - era * 146097;
    long long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    long long month_from_march = (5 * day_of_year + 2) / 153;
    *day = (int)(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    *month = (int)(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    *year = year_of_era + era * 400 + (*month <= 2 ? 1 : 0);
}

void clock_utc_text_of(long long seconds, char text[UTC_TEXT_SIZE])
{
    long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    long long in_day = seconds - days * 86400;
    long long year;
    int month, day;
    civil_date(days, &year, &month, &day);
    if (year < 0 || year > 9999)
        year = 0; // outside what the four digits hold: no clock is set so
    put_digits(text, year, 4);
    text[4] = '-';
    put_digits(text + 5, month, 2);
    text[7] = '-';
    put_digits(text + 8, day, 2);
    text[10] = 'T';
    put_digits(text + 11, in_day / 3600, 2);
    text[13] = ':';
    put_digits(text + 14, in_day / 60 % 60, 2);
    text[16] = ':';
    put_digits(text + 17, in_day % 60, 2);
    text[19] = 'Z';
    text[20] = '\0';
}

void clock_utc_text(char text[UTC_TEXT_SIZE])
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    clock_utc_text_of(now.tv_sec, text);
}
