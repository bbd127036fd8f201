/*
 * Reads a list of monitor rectangles strictly: one bad part rejects the whole list, and the result
 * is handed over after the last part has passed.
 */
#include "YWSMonitorList.h"

#include <climits>
#include <cstdlib>

bool YWSParseMonitorList(const std::string& value, int screenWidth, int screenHeight,
                         std::vector<YWS_MONITOR_BOX>* out)
{
    std::vector<YWS_MONITOR_BOX> boxes;
    size_t at = 0;
    // The <= also reads the empty part after a final ';', so "0,0,8,6;" fails, as does an empty
    // value.
    while (at <= value.size())
    {
        size_t end = value.find(';', at);
        if (end == std::string::npos)
            end = value.size();
        const std::string part = value.substr(at, end - at);
        long numbers[4] = {0, 0, 0, 0};
        const char* cursor = part.c_str();
        for (int i = 0; i < 4; ++i)
        {
            // Digits only: no sign, no blank, no base prefix.
            if (*cursor < '0' || *cursor > '9')
                return false;
            char* stop = nullptr;
            numbers[i] = std::strtol(cursor, &stop, 10);
            // strtol returns LONG_MAX on overflow, which fails here. The cap keeps the sums below
            // within a 32-bit long.
            if (numbers[i] < 0 || numbers[i] > INT_MAX / 2)
                return false;
            cursor = stop;
            if (i < 3 && *cursor++ != ',')
                return false;
        }
        // Edges may touch: x 800 with width 800 fits a 1600 wide screen.
        if (*cursor != 0 || numbers[2] <= 0 || numbers[3] <= 0 || numbers[0] + numbers[2] > screenWidth ||
            numbers[1] + numbers[3] > screenHeight)
            return false;
        boxes.push_back(YWS_MONITOR_BOX{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                                        static_cast<int>(numbers[2]), static_cast<int>(numbers[3])});
        at = end + 1;
    }
    if (boxes.empty())
        return false;
    if (out != nullptr)
        *out = boxes;
    return true;
}
