/*
 * Brings a time whose fields have grown past their range back to a real date, and orders two
 * times. A caller adds to one field and then calls YCENormalizeTime, which works upwards from the
 * milliseconds.
 */
#include "YCETaskTime.h"

namespace
{
bool IsLeapYear(uint32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Moves whole units of `field` above `limit` into `higher`.
void Carry(uint16_t* field, uint32_t limit, uint16_t* higher)
{
    if (*field >= limit)
    {
        *higher = static_cast<uint16_t>(*higher + *field / limit);
        *field = static_cast<uint16_t>(*field % limit);
    }
}

void CarryMonths(YOS_SYSTEM_TIME* time)
{
    if (time->month > 12)
    {
        // Months count from 1, so 1 is taken off first: 14 gives one year and month 2, and 24
        // gives one year and month 12.
        time->year = static_cast<uint16_t>(time->year + (time->month - 1) / 12);
        time->month = static_cast<uint16_t>((time->month - 1) % 12 + 1);
    }
}
} // namespace

uint16_t YCEGetDaysInMonth(uint16_t month, uint16_t year)
{
    switch (month)
    {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        return 31;
    }
}

void YCENormalizeTime(YOS_SYSTEM_TIME* time)
{
    Carry(&time->milliseconds, 1000, &time->second);
    Carry(&time->second, 60, &time->minute);
    Carry(&time->minute, 60, &time->hour);
    Carry(&time->hour, 24, &time->day);
    if (time->month == 0)
        time->month = 1;
    // Months first, so each day is measured against the month it lands in.
    CarryMonths(time);
    // 31 February 2025 is 31 - 28 = 3 March; a day of 155 takes several rounds.
    while (time->day > YCEGetDaysInMonth(time->month, time->year))
    {
        time->day = static_cast<uint16_t>(time->day - YCEGetDaysInMonth(time->month, time->year));
        if (++time->month > 12)
        {
            time->month = 1;
            ++time->year;
        }
    }
}

int YCECompareTimes(const YOS_SYSTEM_TIME& a, const YOS_SYSTEM_TIME& b)
{
    // Milliseconds and the day of the week do not count.
    const uint16_t left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const uint16_t right[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}
