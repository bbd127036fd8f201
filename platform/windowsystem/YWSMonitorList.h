// The reader of YOREL_MONITORS (YWSMonitors.h): monitor rectangles
// "x,y,w,h;x,y,w,h" of a screen. No GTK; any thread.
#pragma once

#include <string>
#include <vector>

struct YWS_MONITOR_BOX
{
    int x;
    int y;
    int width;
    int height;
};

// The rectangles when every one is four decimal numbers, none negative, of
// positive size and within a screen of that size; false (and `out` left
// empty) otherwise.
bool YWSParseMonitorList(const std::string& value, int screenWidth, int screenHeight,
                         std::vector<YWS_MONITOR_BOX>* out);
