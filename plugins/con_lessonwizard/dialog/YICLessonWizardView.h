// The interface of the wizard's four steps as the dialog drives them, and
// the dialog's texts and places they share. GTK thread only.
#pragma once

#include <cstdint>

#include "YDKServices.h"
#include "YDKString.h"
#include "YICActivityData.h"
#include "YICActivityDataDTO.h"
#include "YOSIds.h"
#include "YOSInterface.h"

class YWSWindow;

class YICLessonWizardView : public YOSInterface
{
public:
    virtual YDKString GetLabel() = 0;
    // Fills the step from the activity data and, when given, a stored
    // description (refresh: the run shows no window). 0 when the step is
    // ready; anything else leaves it incomplete (the select step: 2 when
    // the template's topics have no texts).
    virtual uint32_t Initialize(YICActivityData* data, YICActivityDataDTO* description, YOSBOOL refresh) = 0;
    // Drops the step's inner windows.
    virtual YOSBOOL ReleasePanes() = 0;
    // Not retained.
    virtual YWSWindow* GetWindow() = 0;
    // Writes the step's choices into the activity data.
    virtual void Store(YICActivityData* data) = 0;
    // Nothing calls it; every step answers 0.
    virtual uint32_t Reserved() { return 0; }
};

// The key that closes the wizard from every step.
constexpr uint8_t YIC_KEY_CLOSE_WIZARD = 0x47;
// The shared look of the steps' windows.
constexpr uint32_t YIC_STEP_LINE_COLOR = 0xFFC0C0C0;
constexpr uint32_t YIC_HEADING_COLOR = 0xFF2668CE;
constexpr uint32_t YIC_SELECTION_FILL = 0x192668CE;
constexpr uint32_t YIC_SELECTION_FRAME = 0xFF2668CE;
constexpr float YIC_HEADING_SIZE = 8.0f;

// A module text, or its key where the archive has none.
inline const wchar_t* YICModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

// A step's QueryInterface: itself for YOSInterface and YICLessonWizardView.
inline YOSBOOL YICStepQueryInterface(YICLessonWizardView* step, const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface) && !YOSIsEqualId(id, IID_YICLessonWizardView))
        return 0;
    step->Retain();
    *out = step;
    return 1;
}
