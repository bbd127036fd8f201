// What the classroom tests ask of the fake vote view plug-in
// (fake_vote_view): its factory answers IID_YNDFakeVoteView with this, not
// counted, while the plug-in is loaded.
#pragma once

#include <cstdint>

#include "YOSIds.h"

YOS_DEFINE_IID(YNDFakeVoteView, 0xFE13F833, 0x8304, 0x4203, 0xB2, 0xC2, 0xC4, 0xFC, 0x86, 0x13, 0x3F, 0xC2);

class YNDFakeVoteView
{
public:
    virtual ~YNDFakeVoteView() = default;
    // Class connection windows made so far, and Refresh calls on them.
    virtual uint32_t GetPanelCount() = 0;
    virtual uint32_t GetRefreshCount() = 0;
};
