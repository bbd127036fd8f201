// The results clip's player: the result tree of "YM_VOTE_QUESTION_RESULT"
// or "YM_VOTE_SESSION_RESULT" as bars, its display settings in
// "YM_VOTE_RESULT_PROPERTIES", toggles for them while "YM_EDIT_MODE" is
// "TRUE", a transparent background for "YM_BACKGROUND" "FALSE".
#pragma once

#include <vector>

#include "YOSGeometry.h"
#include "YVMNativeClip.h"
#include "YVMResultsChart.h"

class YVMResultsClipPlayer final : public YVMClipPlayer
{
public:
    YVMResultsClipPlayer();
    YOSBOOL Draw(YGSGraphics* graphics) override;
    void OnMouseDown(uint32_t button, float x, float y) override;

    // Where the toggles are while in edit mode (player coordinates):
    // "chart", "names", "accent", "bar".
    static constexpr int kToggleCount = 4;
    YOSRECT ToggleRect(int index) const;
    const YVMResultsChart& Chart() const { return m_chart; }

protected:
    void OnPropertySet(const std::wstring& name) override;

private:
    YVMResultsChart m_chart;
    YVMResultsSettings m_settings;
};
