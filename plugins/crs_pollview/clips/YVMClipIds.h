// The ids of the vote view's clips: a clip library may hold a clip under
// one of them; the plug-in draws its own otherwise.
#pragma once

#include "YOSIds.h"

YOS_DEFINE_GUID(YVM_CLIP_QUESTION_RESULTS, 0x8ED648EF, 0x6663, 0x4CED, 0xB9, 0x12, 0x89, 0xF8, 0xCF, 0x15, 0x5C, 0x4B);
YOS_DEFINE_GUID(YVM_CLIP_SESSION_RESULTS, 0x17447418, 0x2FB4, 0x4347, 0x93, 0x83, 0x78, 0xC1, 0x3E, 0x99, 0xC2, 0x5E);

// The results clip's natural size.
constexpr float YVM_RESULTS_CLIP_WIDTH = 800;
constexpr float YVM_RESULTS_CLIP_HEIGHT = 600;

// The self-paced test's start/stop clip and its natural size.
YOS_DEFINE_GUID(YVM_CLIP_SELF_PACED, 0x5C0E2A91, 0x3B7D, 0x4F60, 0xA4, 0x1E, 0x6D, 0x92, 0x07, 0xB3, 0xC8, 0x54);
constexpr float YVM_SELF_PACED_CLIP_WIDTH = 400;
constexpr float YVM_SELF_PACED_CLIP_HEIGHT = 160;
