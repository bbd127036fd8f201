// Runs of the dialog taken to the select step and its choices made as a
// teacher's arrive: SCIENCE, ages 8 to 10 and a template, then entries of
// the step's lists by their texts.
#pragma once

#include <string>

#include "WizardTestSupport.h"
#include "YICDefineActivityStep.h"
#include "YICTopicSelectionStep.h"

namespace wizardui
{
inline std::string Utf8Of(YOSString* text)
{
    return text != nullptr ? YDKToUTF8(text->GetBuffer()) : std::string();
}

inline YDKPtr<YICActivityData> DataOf(YICLessonWizardWindowImpl* run)
{
    YDKPtr<YICActivityData> data;
    run->GetManager()->GetActivityData(&data);
    return data;
}

inline YICTopicSelectionStep* Select(YICLessonWizardWindowImpl* run)
{
    return dynamic_cast<YICTopicSelectionStep*>(run->GetStep(YIC_STEP_SELECT));
}

inline YICDefineActivityStep* Define(YICLessonWizardWindowImpl* run)
{
    return static_cast<YICDefineActivityStep*>(run->GetStep(YIC_STEP_DEFINE));
}

// The index of the define list's entry whose text (or template name) is given.
inline int32_t EntryNamed(YICDefineActivityStep* define, uint32_t list, const wchar_t* text)
{
    for (uint32_t i = 0; i < define->GetItemCount(list); ++i)
    {
        const YIC_DEFINE_ACTIVITY_DATA* entry = define->GetEntry(list, i);
        const YDKString shown =
            list == YIC_LIST_TEMPLATES && !entry->templateInfo.IsNull() ? entry->templateInfo->name : entry->displayText;
        if (shown == YDKString(text))
            return int32_t(i);
    }
    return -1;
}

// Clicks the middle of a define list's entry picture, with Ctrl when asked
// (the list's content coordinates are where the screen shows them now).
inline void ClickEntry(YICDefineActivityStep* step, uint32_t list, uint32_t index, bool ctrl = false)
{
    const YIC_DEFINE_ACTIVITY_DATA* entry = step->GetEntry(list, index);
    ASSERT_NE(entry, nullptr);
    const float x = (entry->pictureRect.left + entry->pictureRect.right) / 2;
    const float y = (entry->pictureRect.top + entry->pictureRect.bottom) / 2;
    ClickAt(OnScreen(step->GetList(list), x, y), ctrl);
}

// A define list's entries as the step offers them: 1 for one that takes a
// click, 0 for a grey one.
inline std::string EnabledEntries(YICDefineActivityStep* step, uint32_t list)
{
    std::string bits;
    for (uint32_t i = 0; i < step->GetItemCount(list); ++i)
    {
        const YOSRECT hit = step->GetItemRect(list, i);
        bits += hit.right > hit.left ? '1' : '0';
    }
    return bits;
}

// SCIENCE, the ages (8 to 10 unless given) and the template, then Next,
// until the step has the pane's size.
inline void ToSelectStep(YICLessonWizardWindowImpl* run, const wchar_t* templateName,
                         const wchar_t* ageRange = L"Ages 8-10")
{
    YICDefineActivityStep* define = Define(run);
    const int32_t ages = EntryNamed(define, YIC_LIST_AGES, ageRange);
    const int32_t chosen = EntryNamed(define, YIC_LIST_TEMPLATES, templateName);
    ASSERT_GE(ages, 0);
    ASSERT_GE(chosen, 0);
    define->GetSelection(YIC_LIST_SUBJECTS)->Select(0);
    define->OnSubjectSelected(1);
    define->GetSelection(YIC_LIST_AGES)->Select(uint32_t(ages));
    define->OnAgeSelected(1);
    define->GetSelection(YIC_LIST_TEMPLATES)->Select(uint32_t(chosen));
    define->OnTemplateSelected(1);
    ASSERT_TRUE(run->GetButton(YIC_WIZARD_NEXT)->IsEnabled());
    run->Next();
    ASSERT_EQ(run->GetManager()->GetStep(), YIC_STEP_SELECT);
    YICTopicSelectionStep* step = Select(run);
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        return step->GetPageTransform() != nullptr && step->GetPageTransform()->GetM11() > 0.2 &&
               step->GetPreviewRect().bottom > step->GetPreviewRect().top + 100;
    }));
}

// Chooses the entry of that text as a teacher's choice arrives: the list
// shows it and the step hears of it.
inline void Choose(YICTopicSelectionStep* step, YWSWindow* list, const std::string& text)
{
    ASSERT_NE(list, nullptr);
    for (uint32_t i = 0; i < list->GetItemCount(); ++i)
    {
        YDKPtr<YOSString> shown;
        const uint16_t id = list->GetItemIdAt(i);
        if (list->GetItemText(id, &shown) && Utf8Of(shown) == text)
        {
            list->SetSelection(id);
            step->OnWindowListSelectionChanged(list);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << text;
}

// The text of the list's chosen entry; empty without one.
inline std::string Shown(YWSWindow* list)
{
    YDKPtr<YOSString> text;
    return list != nullptr && list->GetSelection() != YWS_ID_NONE && list->GetItemText(list->GetSelection(), &text)
               ? Utf8Of(text)
               : "";
}

// Habitat into land and water, then Next: the buckets are built.
inline void ToRefineStep(YICLessonWizardWindowImpl* run)
{
    ToSelectStep(run, L"Sort into two groups");
    YICTopicSelectionStep* step = Select(run);
    ASSERT_NE(step, nullptr);
    Choose(step, step->GetTopicDropDown(0), "habitat");
    Choose(step, step->GetCategoryDropDown(0, 0), "land");
    Choose(step, step->GetCategoryDropDown(0, 1), "water");
    ASSERT_TRUE(run->GetButton(YIC_WIZARD_NEXT)->IsEnabled());
    run->Next();
    ASSERT_EQ(run->GetManager()->GetStep(), YIC_STEP_REFINE);
}
} // namespace wizardui
