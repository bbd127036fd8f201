// The slave-mode player's control artwork: the button in its four looks,
// the pieces of the control bar and the position track, and the knob. Each
// piece is a small ARGB picture of a fixed size; the bar and the track are
// put together from them at the laid-out width.
#pragma once

#include <cstdint>
#include <vector>

class YGSBitmapImage;

enum YMSControlPiece : int
{
    YMS_CONTROL_PLAY,
    YMS_CONTROL_PLAY_PRESSED,
    YMS_CONTROL_PAUSE,
    YMS_CONTROL_PAUSE_PRESSED,
    YMS_CONTROL_BAR_LEFT,
    YMS_CONTROL_BAR_MIDDLE,
    YMS_CONTROL_BAR_RIGHT,
    YMS_CONTROL_TRACK_LEFT,
    YMS_CONTROL_TRACK_PLAYED,
    YMS_CONTROL_TRACK_REMAINING,
    YMS_CONTROL_TRACK_RIGHT,
    YMS_CONTROL_KNOB,
    YMS_CONTROL_PIECE_COUNT
};

struct YMS_CONTROL_ART
{
    uint32_t width = 0;
    uint32_t height = 0;
    // 0xAARRGGBB, row by row.
    std::vector<uint32_t> pixels;
};

YMS_CONTROL_ART YMSControlArt(int piece);

// A strip of the given width: the left end, the middle's single column
// repeated, the right end (all of one height). Empty when the width cannot
// hold both ends.
YMS_CONTROL_ART YMSComposeStrip(const YMS_CONTROL_ART& left, const YMS_CONTROL_ART& middle,
                                const YMS_CONTROL_ART& right, uint32_t width);

// A new image of the art through the graphics factory; null without one.
YGSBitmapImage* YMSMakeArtImage(const YMS_CONTROL_ART& art);
