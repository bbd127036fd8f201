// What RTF runs become in the interchange model.
#pragma once

#include "YOSRTFParser.h"
#include "YOSSVGTextStyle.h"

// The style of one text run: size, fill from the run's colour (low 8 bits of
// each component), white second colour, weight, style, decoration, the
// paragraph's alignment and the run's font family (also when empty).
void YOSIWBStyleFromRun(const YOS_RTF_RUN& run, YOSSVGTextStyle* style);
