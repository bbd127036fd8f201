// The records of a stroke text, as the replay tests write them: one record
// a line ('#' starts a comment), or `separator` between records:
//   down X Y [PEN [BUTTONS]]   move X Y [PEN [BUTTONS]]   up X Y [PEN [BUTTONS]]
//   button VALUE
// PEN is the index of the pen among the device class's pens (0 by default);
// BUTTONS the pen's buttons word (0 by default; 2 is a pen's tip pressed).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace capturetest
{
struct ReplayRecord
{
    uint32_t code; // 0 down, 1 up, 2 move, 3 button
    float x;
    float y;
    uint32_t value; // pen index, or the button value
    uint32_t buttons;
};

inline std::vector<ReplayRecord> ParseStrokes(const std::string& text, char separator = '\n')
{
    std::vector<ReplayRecord> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line, separator))
    {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string verb;
        if (!(words >> verb))
            continue;
        ReplayRecord record = {0, 0, 0, 0, 0};
        if (verb == "button")
        {
            record.code = 3;
            words >> record.value;
        }
        else
        {
            record.code = verb == "down" ? 0 : verb == "up" ? 1 : 2;
            words >> record.x >> record.y;
            if (words >> record.value)
                words >> record.buttons;
        }
        records.push_back(record);
    }
    return records;
}
} // namespace capturetest
