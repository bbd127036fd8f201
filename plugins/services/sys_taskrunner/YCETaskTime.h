// Calendar arithmetic of the scheduler on the core's local-time record.
#pragma once

#include "YOSSystem.h"

// Gregorian month length; month 1 to 12.
uint16_t YCEGetDaysInMonth(uint16_t month, uint16_t year);
// Carries milliseconds up to days, then months over 12 into years, then
// days over their month into months: each day is measured against the month
// it lands in, so the result is a real date (the 31st four months after
// October is 3 March, not 31 February). The day of week is left as it is.
void YCENormalizeTime(YOS_SYSTEM_TIME* time);
// Orders two times by year, month, day, hour, minute and second; negative,
// 0 or positive. Field by field, so no year wraps as seconds would.
int YCECompareTimes(const YOS_SYSTEM_TIME& a, const YOS_SYSTEM_TIME& b);
