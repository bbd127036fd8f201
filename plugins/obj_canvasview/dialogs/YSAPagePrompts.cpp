#include "YSAPagePrompts.h"

#include "YDKObject.h"
#include "YOMPageObjects.h"
#include "YOMDocumentPrompts.h"
#include "YSAPageDialogInterfaces.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
class YSAPasswordPromptImpl final : public YOMPasswordPrompt
{
public:
    bool AskPassword(YWSWindow* owner, const wchar_t*, std::wstring* password) override
    {
        std::unique_ptr<YSAPasswordQuestion> question = YSACreatePasswordQuestion();
        if (question == nullptr || question->DoModal(owner) != 1)
            return false;
        *password = question->GetPassword();
        return true;
    }
};

class YSAPageSelectionPromptImpl final : public YOMPageSelectionPrompt
{
public:
    bool ChoosePages(YWSWindow* owner, YOMDocument* document, bool choosePages, bool askSize,
                     YOMPageChoice* choice) override
    {
        std::unique_ptr<YSAPageSelectionQuestion> question =
            YSACreatePageSelectionQuestion(document, choosePages, askSize);
        if (question == nullptr || document == nullptr || question->DoModal(owner) != 1)
            return false;
        // The document itself stands for all of its pages.
        YDKPtr<YOSList> chosen = question->GetResult();
        bool all = chosen.IsNull();
        std::vector<uint32_t> pages;
        YDKPtr<YOSEnumeration> items;
        if (!all && chosen->CreateEnumeration(&items) && !items.IsNull())
            while (items->HasMore())
            {
                YOSInterface* item = nullptr;
                if (!items->GetNext(&item) || item == nullptr)
                    break;
                YDKPtr<YOMObject> object = YOMAs<YOMObject>(item);
                if (object.IsNull())
                    continue;
                if (object.Get() == static_cast<YOMObject*>(document))
                {
                    all = true;
                    break;
                }
                const int32_t index = document->IndexOfChild(object);
                if (index >= 0)
                    pages.push_back(static_cast<uint32_t>(index));
            }
        if (all)
        {
            pages.clear();
            for (uint32_t i = 0; i < document->GetPageCount(); ++i)
                pages.push_back(i);
        }
        choice->pages = pages;
        // 0 x 0 (the original size) is a size too: the pictures keep their
        // own; only a size not given ends the export.
        int32_t width = -1, height = -1;
        if (askSize)
            question->GetPictureSize(&width, &height);
        choice->width = width >= 0 && height >= 0 ? width : -1;
        choice->height = width >= 0 && height >= 0 ? height : -1;
        return true;
    }
};

YSAPasswordPromptImpl g_passwordDialog;
YSAPageSelectionPromptImpl g_pageSelectionDialog;
} // namespace

void YSARegisterPagePrompts()
{
    YOMSetPasswordPrompt(&g_passwordDialog);
    YOMSetPageSelectionPrompt(&g_pageSelectionDialog);
}

void YSAUnregisterPagePrompts()
{
    if (YOMGetPasswordPrompt() == &g_passwordDialog)
        YOMSetPasswordPrompt(nullptr);
    if (YOMGetPageSelectionPrompt() == &g_pageSelectionDialog)
        YOMSetPageSelectionPrompt(nullptr);
}
