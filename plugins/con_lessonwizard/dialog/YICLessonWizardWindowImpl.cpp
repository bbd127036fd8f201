/*
 * Runs one wizard dialog from DoModal to its result. DoModal makes a fresh manager and host
 * handle, checks that there are subjects, creates the window and lets _SetUp fill in the controls
 * and steps; the modal loop then turns button clicks into Next, Back, Cancel and Help. The steps
 * pass their choices on through the manager's activity data: Store writes them, the following
 * step's Initialize reads them. The current step and the result live in the manager too, so a
 * result is set there before the dialog ends and read after the loop.
 */
#include "YICLessonWizardWindowImpl.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YICActivityBucket.h"
#include "YICCollectionWalk.h"
#include "YICLessonWizardGlobals.h"
#include "YICWizardSteps.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSModalDialog.h"

namespace
{
constexpr uint32_t kDialogStyle = 0x40A0;
constexpr uint32_t kDialogFlags = 0x22;

// The order is that of YIC_WIZARD_BACK to YIC_WIZARD_FINISH: m_buttons[YIC_WIZARD_NEXT] holds the
// control found under entry 1.
const wchar_t* const kButtonNames[YIC_WIZARD_BUTTON_COUNT] = {L"BUTTON_BACK", L"BUTTON_NEXT", L"BUTTON_CANCEL",
                                                             L"BUTTON_HELP", L"BUTTON_FINISH"};
const wchar_t* const kStepImageNames[YIC_WIZARD_STEP_COUNT] = {L"IMAGE_BUTTON_DEFINE", L"IMAGE_BUTTON_SELECT",
                                                              L"IMAGE_BUTTON_REFINE", L"IMAGE_BUTTON_REVIEW"};
const wchar_t* const kSelectedImages[YIC_WIZARD_STEP_COUNT] = {L"BUTTON_1_SELECTED", L"BUTTON_2_SELECTED",
                                                              L"BUTTON_3_SELECTED", L"BUTTON_4_SELECTED"};
const wchar_t* const kNormalImages[YIC_WIZARD_STEP_COUNT] = {L"BUTTON_1_UP", L"BUTTON_2_UP", L"BUTTON_3_UP",
                                                            L"BUTTON_4_UP"};
const wchar_t* const kInstructions[YIC_WIZARD_STEP_COUNT] = {L"STR_INSTRUCTION_PAGE_1", L"STR_INSTRUCTION_PAGE_2",
                                                            L"STR_INSTRUCTION_PAGE_3", L"STR_INSTRUCTION_PAGE_4"};
const wchar_t* const kHelpTopics[YIC_WIZARD_STEP_COUNT + 1] = {
    L"Suite Software/Using Yorelsuite/Diviveve/Creating an Activity/AW_1_Define.htm",
    L"Suite Software/Using Yorelsuite/Diviveve/Creating an Activity/AW_2_Select.htm",
    L"Suite Software/Using Yorelsuite/Diviveve/Creating an Activity/AW_3_Refine.htm",
    L"Suite Software/Using Yorelsuite/Diviveve/Creating an Activity/AW_4_Review.htm",
    L"Suite Software/Using Yorelsuite/Diviveve/Creating an Activity/Activity Wizard.htm"};

// The stored description as an element: the page keeps the element itself;
// a document's root element does as well.
YDKPtr<YOSXMLElement> DescriptionElement(YOSObject* description)
{
    YDKPtr<YOSXMLElement> element;
    if (description == nullptr)
        return element;
    if (description->QueryInterface(IID_YOSXMLElement, element.Receive()) && !element.IsNull())
        return element;
    element.Release();
    YDKPtr<YOSXMLDocument> document;
    if (description->QueryInterface(IID_YOSXMLDocument, document.Receive()) && !document.IsNull())
        document->GetDocumentElement(&element);
    return element;
}
} // namespace

const wchar_t* YICWizardHelpTopic(uint32_t step)
{
    // Steps 0 to 3 index their own page; anything above, say 9, becomes 4, so the index stays
    // inside the table.
    return kHelpTopics[step < YIC_WIZARD_STEP_COUNT ? step : YIC_WIZARD_STEP_COUNT];
}

// What the manager reaches of the dialog: forwarded while the run is open,
// dropped once it ended.
class YICWizardHostHandle final : public YDKCounted<YICLessonWizardHost>
{
public:
    // The dialog is held without a reference, so it has to call Detach before it goes; from then
    // on the calls do nothing and the two getters answer null.
    explicit YICWizardHostHandle(YICLessonWizardWindowImpl* dialog) : m_pDialog(dialog) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    void EnableNextButton() override
    {
        if (m_pDialog != nullptr)
            m_pDialog->EnableNextButton();
    }
    void DisableNextButton() override
    {
        if (m_pDialog != nullptr)
            m_pDialog->DisableNextButton();
    }
    YWSWindow* GetDialogWindow() override { return m_pDialog != nullptr ? m_pDialog->GetDialogWindow() : nullptr; }
    YWSWindow* GetWizardPane() override { return m_pDialog != nullptr ? m_pDialog->GetWizardPane() : nullptr; }
    void RedrawDialog() override
    {
        if (m_pDialog != nullptr)
            m_pDialog->RedrawDialog();
    }
    void Detach() { m_pDialog = nullptr; }

private:
    YICLessonWizardWindowImpl* m_pDialog;
};

YICLessonWizardWindowImpl* YICLessonWizardWindowImpl::s_pRunning = nullptr;

YICLessonWizardWindowImpl::YICLessonWizardWindowImpl()
{
    ++YICWizardObjectCount();
}

YICLessonWizardWindowImpl::~YICLessonWizardWindowImpl()
{
    // Close comes first because it reads the manager, which is released further down.
    Close();
    ReleaseSteps();
    if (!m_oHandle.IsNull())
        m_oHandle->Detach();
    // The manager keeps the handle without a reference: it goes first.
    m_oManager.Release();
    m_oHandle.Release();
    --YICWizardObjectCount();
}

// Answers YIC_WIZARD_CANCELLED when the run cannot start: already running, mode and description
// that do not fit, no subjects or no window. Otherwise it answers the manager's result. The
// manager stays until the next DoModal or the destructor, and GetPages and GetActivityPage read
// the activity from it after the run.
uint32_t YICLessonWizardWindowImpl::DoModal(YWSWindow* host, uint32_t mode, YOSObject* description)
{
    // Tested before any member changes, so a nested call on the same dialog leaves the open run's
    // mode, title and steps alone.
    if (m_bRunning)
        return YIC_WIZARD_CANCELLED;
    m_nMode = mode;
    m_oDescription = YDKPtr<YOSObject>(description);
    // Only edit and refresh insist on a description; a new activity may come with one as well, and
    // _CreateSteps then restores it just the same.
    if (mode == YIC_WIZARD_NEW)
        m_title = YDKString(YICModuleText(L"STR_WIZARD_DIALOG_TITLE"));
    else if ((mode == YIC_WIZARD_EDIT || mode == YIC_WIZARD_REFRESH) && description != nullptr)
        m_title = YDKString(YICModuleText(mode == YIC_WIZARD_EDIT ? L"STR_EDIT_ACTIVITY" : L"STR_UPDATE_CHOICES"));
    else
        return YIC_WIZARD_CANCELLED;

    ReleaseSteps();
    if (!m_oHandle.IsNull())
        m_oHandle->Detach();
    m_oManager.Release();
    m_oHandle.Attach(new YICWizardHostHandle(this));
    m_oManager.Attach(new YICLessonWizardMgr(m_oHandle.Get(), g_oRepositoryManager));
    m_oManager->SetTitle(m_title.GetBuffer());

    YDKPtr<YOSArray> subjects;
    if (!m_oManager->AvailableSubjects(&subjects) || subjects.IsNull() || subjects->GetCount() == 0)
    {
        YDKMessageBox(nullptr, YICModuleText(YIC_NO_DATA_MESSAGE), m_title.GetBuffer(), YWS_MB_OK);
        m_oHandle->Detach();
        return YIC_WIZARD_CANCELLED;
    }
    if (g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowTable->CreateDialog(YIC_WIZARD_LAYOUT, 0, 0, 0, 0, kDialogStyle, kDialogFlags, host, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        m_oHandle->Detach();
        return YIC_WIZARD_CANCELLED;
    }
    // Both flags must be set before _SetUp: _EndRun may raise m_bEnded in there, and a reset
    // afterwards would open the modal loop for a run already over.
    m_bRunning = true;
    m_bEnded = false;
    m_pWindow->SetText(m_title.GetBuffer());
    m_pWindow->AddCallback(m_pListener);
    // The former value is put back after the loop, so when one wizard dialog opens another,
    // Running names the outer one again once the inner one ends.
    YICLessonWizardWindowImpl* const outer = s_pRunning;
    s_pRunning = this;
    _SetUp();
    // A run that ended in its set-up (a refresh, a description that does
    // not restore) never shows.
    const uint32_t shown = m_bEnded ? YIC_WIZARD_CANCELLED : m_pWindow->DoModal(host);
    s_pRunning = outer;
    // The manager's result counts before the loop's. A refresh done in the set-up leaves shown at
    // cancelled while the result is YIC_WIZARD_RESULT_FINISHED, and that is kept; only a result
    // still at NONE becomes cancelled.
    int32_t result = m_oManager->GetResult();
    // Closed from a step (its key) or by the window manager: cancelled.
    if (result == YIC_WIZARD_RESULT_NONE && shown == YIC_WIZARD_CANCELLED)
        result = YIC_WIZARD_RESULT_CANCELLED;
    // Cut off before the steps are released, so a call to the host on their way out does nothing.
    m_oHandle->Detach();
    // Nothing may hold the steps past the run: they hold the manager and
    // the data service's handles.
    ReleaseSteps();
    Close();
    m_bRunning = false;
    return static_cast<uint32_t>(result);
}

bool YICLessonWizardWindowImpl::_SetUp()
{
    for (uint32_t step = 0; step < YIC_WIZARD_STEP_COUNT; ++step)
    {
        m_selectedImages[step].Release();
        m_normalImages[step].Release();
        YDKPtr<YGSBitmapImage> selected, normal;
        // Kept only as a pair: if either picture is missing both slots stay null, and
        // _HighlightStep then sets null whether the step is selected or not.
        if (YDKGetImage(kSelectedImages[step], &selected) && YDKGetImage(kNormalImages[step], &normal))
        {
            m_selectedImages[step] = selected;
            m_normalImages[step] = normal;
        }
        m_stepImages[step].Release();
        // A missing control leaves its own slot empty; the others keep theirs.
        if (!m_pWindow->GetControl(kStepImageNames[step], 1, &m_stepImages[step]))
            YDK_LOG(YOS_LOG_STATUS, static_cast<YICLessonWizardWindow*>(this), L"No control %ls",
                    kStepImageNames[step]);
    }
    for (uint32_t i = 0; i < YIC_WIZARD_BUTTON_COUNT; ++i)
    {
        // Emptied first because the same dialog can run again. An id of 0 marks a missing button,
        // and OnWindowCommand ignores id 0, so it never matches.
        m_buttons[i].Release();
        m_buttonIds[i] = 0;
        if (!m_pWindow->GetControl(kButtonNames[i], 1, &m_buttons[i]) || m_buttons[i].IsNull())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YICLessonWizardWindow*>(this), L"No control %ls", kButtonNames[i]);
            continue;
        }
        m_buttonIds[i] = m_buttons[i]->GetId();
        // Comes before _CreateSteps, which enables Back and Next again where the first step shown
        // calls for it.
        if (i == YIC_WIZARD_BACK || i == YIC_WIZARD_NEXT || i == YIC_WIZARD_FINISH)
            m_buttons[i]->Enable(0);
    }
    const bool started = _CreateSteps();
    YDKPtr<YWSModalDialogWindow> dialog;
    if (static_cast<YWSWindow*>(m_pWindow)->QueryInterface(IID_YWSModalDialogWindow, dialog.Receive()) &&
        !dialog.IsNull())
    {
        dialog->SetDialogReady(1);
        dialog->SetDialogActive(1);
    }
    // The finish button has no branch in OnWindowCommand: at the review step Next takes over the
    // finish text and ends the dialog.
    if (!m_buttons[YIC_WIZARD_FINISH].IsNull())
        m_buttons[YIC_WIZARD_FINISH]->Show(0);
    return started;
}

// Makes the steps, restores a description if there is one and shows the first step. Returns false
// when the description does not restore, or when the layout has no pane; m_steps is then empty,
// and Next and Back do nothing.
bool YICLessonWizardWindowImpl::_CreateSteps()
{
    m_oPane.Release();
    if (!m_pWindow->GetControl(L"GROUP_WIZARD_PANE", 1, &m_oPane) || m_oPane.IsNull())
        return false;
    YDKPtr<YICLessonWizardView> steps[YIC_WIZARD_STEP_COUNT];
    // The places must agree with the YIC_STEP values, by which m_steps is indexed from here on.
    steps[0].Attach(YICCreateDefineStep(m_oManager));
    steps[1].Attach(YICCreateSelectStep(m_oManager));
    steps[2].Attach(YICCreateRefineStep(m_oManager));
    steps[3].Attach(YICCreateReviewStep(m_oManager));
    YWS_GROUP_PLACEMENT placement;
    for (YDKPtr<YICLessonWizardView>& step : steps)
    {
        m_steps.push_back(step);
        if (YWSWindow* window = step->GetWindow())
        {
            m_pWindow->AddToGroup(m_oPane, window, YWS_GROUP_FILL, &placement);
            window->Show(0);
        }
    }
    uint32_t start = YIC_STEP_DEFINE;
    if (!m_oDescription.IsNull())
    {
        // Only YIC_STEP_REVIEW means success. If the select step refuses, the answer is
        // YIC_STEP_SELECT and the run ends with the result chosen below for its mode.
        const int32_t reached = _RestoreChain();
        if (reached != static_cast<int32_t>(YIC_STEP_REVIEW))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YICLessonWizardWindow*>(this),
                    L"The stored activity does not restore (step %d)", static_cast<int>(reached));
            _EndRun(m_nMode == YIC_WIZARD_REFRESH ? YIC_WIZARD_RESULT_REFRESH_UNUSABLE
                                                  : m_nMode == YIC_WIZARD_EDIT ? YIC_WIZARD_RESULT_EDIT_UNUSABLE
                                                                               : YIC_WIZARD_RESULT_CANCELLED);
            return false;
        }
        if (m_nMode == YIC_WIZARD_REFRESH)
        {
            // _RestoreChain leaves the review step initialized but not stored, so its Store here
            // completes the data of a refresh.
            YDKPtr<YICActivityData> data;
            m_oManager->GetActivityData(&data);
            m_steps[YIC_STEP_REVIEW]->Store(data);
            _EndRun(YIC_WIZARD_RESULT_FINISHED);
            return true;
        }
        // Define and select were filled and stored by the restore, so the dialog opens at refine;
        // Back still reaches them.
        start = YIC_STEP_REFINE;
    }
    _ShowStep(start);
    m_oManager->SetStep(start);
    _HighlightStep(start);
    if (!m_buttons[YIC_WIZARD_BACK].IsNull())
        m_buttons[YIC_WIZARD_BACK]->Enable(start != YIC_STEP_DEFINE ? 1 : 0);
    // Next was disabled in _SetUp. A run that opens at define leaves it so until EnableNextButton
    // is called through the host handle.
    if (start == YIC_STEP_REFINE)
        EnableNextButton();
    m_oPane->Show(1);
    m_oInstruction.Release();
    m_pWindow->GetControl(L"LABEL_INSTRUCTION_1", 1, &m_oInstruction);
    _ShowInstruction(start);
    return true;
}

// Gives the index of the step where the chain stopped, or -1 when the description does not load.
// The steps before review are filled and stored in turn, because each is initialized from the data
// the earlier ones wrote.
int32_t YICLessonWizardWindowImpl::_RestoreChain()
{
    YDKPtr<YICActivityDataDTO> description;
    description.Attach(new YICActivityDataDTO());
    if (!description->LoadFromXML(DescriptionElement(m_oDescription)))
        return -1;
    YDKPtr<YICActivityData> data;
    m_oManager->GetActivityData(&data);
    for (uint32_t i = 0; i < YIC_WIZARD_STEP_COUNT; ++i)
    {
        // An earlier step ends the chain only with a code other than 0; review ends it whatever
        // its Initialize answers.
        if (m_steps[i]->Initialize(data, description, m_nMode == YIC_WIZARD_REFRESH ? 1 : 0) != 0 ||
            i == YIC_STEP_REVIEW)
            return static_cast<int32_t>(i);
        m_steps[i]->Store(data);
    }
    return YIC_STEP_REVIEW;
}

// Ends a run from inside the set-up, before the modal loop. The window is only hidden and told to
// end; closing and releasing it is left to DoModal, which calls Close after reading the result.
void YICLessonWizardWindowImpl::_EndRun(int32_t result)
{
    m_oManager->SetResult(result);
    m_bEnded = true;
    YDKPtr<YWSModalDialogWindow> dialog;
    if (m_pWindow != nullptr &&
        static_cast<YWSWindow*>(m_pWindow)->QueryInterface(IID_YWSModalDialogWindow, dialog.Receive()) &&
        !dialog.IsNull())
        dialog->SetDialogActive(0);
    if (m_pWindow != nullptr)
    {
        m_pWindow->Show(0);
        m_pWindow->EndDialog(static_cast<uint32_t>(result));
    }
}

void YICLessonWizardWindowImpl::_ShowStep(uint32_t shown)
{
    for (uint32_t i = 0; i < m_steps.size(); ++i)
        if (YWSWindow* window = m_steps[i]->GetWindow())
            window->Show(i == shown ? 1 : 0);
}

void YICLessonWizardWindowImpl::_HighlightStep(uint32_t step)
{
    if (step >= YIC_WIZARD_STEP_COUNT)
        return;
    for (uint32_t i = 0; i < YIC_WIZARD_STEP_COUNT; ++i)
        if (!m_stepImages[i].IsNull())
            m_stepImages[i]->SetImage(i == step ? m_selectedImages[i] : m_normalImages[i]);
}

void YICLessonWizardWindowImpl::_ShowInstruction(uint32_t step)
{
    if (step < YIC_WIZARD_STEP_COUNT && !m_oInstruction.IsNull())
        m_oInstruction->SetText(YICModuleText(kInstructions[step]));
}

void YICLessonWizardWindowImpl::EnableNextButton()
{
    if (!m_buttons[YIC_WIZARD_NEXT].IsNull())
        m_buttons[YIC_WIZARD_NEXT]->Enable(1);
}

void YICLessonWizardWindowImpl::DisableNextButton()
{
    if (!m_buttons[YIC_WIZARD_NEXT].IsNull())
        m_buttons[YIC_WIZARD_NEXT]->Enable(0);
}

void YICLessonWizardWindowImpl::RedrawDialog()
{
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(2, nullptr);
}

void YICLessonWizardWindowImpl::_Message(const wchar_t* key, YWSWindow* parent)
{
    YDKMessageBox(parent, YICModuleText(key), m_title.GetBuffer(), YWS_MB_OK);
}

// True only when each topic has an item and each of its categories a value. Two topics that both
// have an item, with one category still without a value, give false; missing data, a missing
// template and an empty topic list do too.
bool YICLessonWizardWindowImpl::_SelectChoicesMade()
{
    YDKPtr<YICActivityData> data;
    if (m_oManager.IsNull() || !m_oManager->GetActivityData(&data) || data->templateInfo.IsNull())
        return false;
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(data->templateInfo->topics);
    if (topics.empty())
        return false;
    // Choices are made in the select step's drop-downs; a topic or a
    // category still without one is a placeholder.
    for (YDKObject<YIC_TOPIC_DATA>* topic : topics)
    {
        if (topic->GetValue().chosenItem.IsNull())
            return false;
        for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic->GetValue().categories))
            if (category->GetValue().chosenValue.IsNull())
                return false;
    }
    return true;
}

// A bucket counts only if it has a name in the manager's locale and at least one item in the
// default item mode: one with five items but an empty name does not make the answer true.
bool YICLessonWizardWindowImpl::_AnyBucketHasItems()
{
    YDKPtr<YOSList> buckets;
    if (m_oManager.IsNull() || !m_oManager->GetBuckets(&buckets))
        return false;
    const int32_t mode = m_oManager->GetDefaultItemMode();
    bool found = false;
    for (const YDKPtr<YICActivityBucketDAO>& bucket : YICElementsAs<YICActivityBucketDAO>(buckets))
    {
        YDKString name;
        bucket->GetName(m_oManager->GetLocaleCode().GetBuffer(), name.Reset());
        if (!found && name.GetLength() > 0 && bucket->GetNumItems(mode, -1) > 0)
            found = true;
    }
    return found;
}

// Leaves the current step forwards: its choices are stored, the next step is initialized from them
// where needed, and the window and the manager's step number follow. An early return keeps the
// wizard on the step it was on.
void YICLessonWizardWindowImpl::Next()
{
    if (m_oManager.IsNull() || m_steps.size() != YIC_WIZARD_STEP_COUNT)
        return;
    YDKPtr<YICActivityData> data;
    m_oManager->GetActivityData(&data);
    switch (_Step())
    {
    case YIC_STEP_DEFINE:
    {
        // The define step writes into a separate object, so its choices can be compared with the
        // run's data before that is overwritten.
        YDKPtr<YICActivityData> chosen;
        chosen.Attach(new YICActivityData());
        m_steps[YIC_STEP_DEFINE]->Store(chosen);
        bool changed = chosen->subjectKey != data->subjectKey;
        if (!changed)
            changed = !YICLessonWizardMgr::IsSameValueList(chosen->ages, data->ages);
        // Reached only while subject and ages agree. A template missing on either side counts as a
        // change, which also keeps the name comparison from following a null pointer.
        if (!changed)
            changed = chosen->templateInfo.IsNull() || data->templateInfo.IsNull() ||
                      chosen->templateInfo->name != data->templateInfo->name;
        if (!changed)
        {
            // With nothing changed the select step is not initialized again and keeps its choices;
            // Next stays enabled only if they are complete.
            if (!_SelectChoicesMade())
                DisableNextButton();
        }
        else
        {
            data->SetSelectFlag(1);
            data->SetSubjectName(chosen->subjectName);
            data->SetSubjectKey(chosen->subjectKey);
            data->SetAges(chosen->ages);
            data->SetTemplateInfo(chosen->templateInfo);
            const uint32_t code = m_steps[YIC_STEP_SELECT]->Initialize(data, nullptr, 0);
            if (code != 0)
            {
                // With the key left in place, a second press with the same choices would look
                // unchanged and go on to a select step that is not ready. The cleared key differs
                // from the chosen subject's, so Initialize runs again.
                data->SetSubjectName(YDKString());
                data->SetSubjectKey(YDKString());
                _Message(code == 2 ? L"STR_ERROR_TEMPLATE_NO_TRANSLATIONS" : L"STR_ERROR_TEMPLATE_NOT_ENOUGH_ITEMS",
                         m_pWindow);
                return;
            }
            DisableNextButton();
        }
        _ShowStep(YIC_STEP_SELECT);
        if (!m_buttons[YIC_WIZARD_BACK].IsNull())
            m_buttons[YIC_WIZARD_BACK]->Enable(1);
        m_oManager->SetStep(YIC_STEP_SELECT);
        _HighlightStep(YIC_STEP_SELECT);
        _ShowInstruction(YIC_STEP_SELECT);
        break;
    }
    case YIC_STEP_SELECT:
        m_steps[YIC_STEP_SELECT]->Store(data);
        m_steps[YIC_STEP_REFINE]->Initialize(data, nullptr, 0);
        // Without a usable bucket the user is told and, on OK, stays on select. The step number,
        // picture and instruction have not changed yet, though the data already hold the stored
        // choices.
        if (!_AnyBucketHasItems())
        {
            const uint32_t answer = YDKMessageBox(m_pWindow, YICModuleText(L"STR_ERROR_TEMPLATE_NO_VALID_ITEMS"),
                                                  m_title.GetBuffer(), YWS_MB_OK);
            if (answer == YWS_MB_OK)
                return;
        }
        _ShowStep(YIC_STEP_REFINE);
        m_oManager->SetStep(YIC_STEP_REFINE);
        _HighlightStep(YIC_STEP_REFINE);
        _ShowInstruction(YIC_STEP_REFINE);
        break;
    case YIC_STEP_REFINE:
        data->SetSelectFlag(0);
        m_steps[YIC_STEP_REFINE]->Store(data);
        m_steps[YIC_STEP_REVIEW]->Initialize(data, nullptr, 0);
        _HighlightStep(YIC_STEP_REVIEW);
        _ShowStep(YIC_STEP_REVIEW);
        m_oManager->SetStep(YIC_STEP_REVIEW);
        _ShowInstruction(YIC_STEP_REVIEW);
        if (!m_buttons[YIC_WIZARD_NEXT].IsNull())
            m_buttons[YIC_WIZARD_NEXT]->SetText(YICModuleText(L"STR_FINISH_BUTTON"));
        break;
    case YIC_STEP_REVIEW:
        m_steps[YIC_STEP_REVIEW]->Store(data);
        m_oManager->SetResult(YIC_WIZARD_RESULT_FINISHED);
        if (m_pWindow != nullptr)
            m_pWindow->EndDialog(YIC_WIZARD_FINISHED);
        break;
    default:
        break;
    }
}

// Moves one step towards define. Select and refine store their choices before they are left;
// review does not.
void YICLessonWizardWindowImpl::Back()
{
    if (m_oManager.IsNull() || m_steps.size() != YIC_WIZARD_STEP_COUNT)
        return;
    YDKPtr<YICActivityData> data;
    m_oManager->GetActivityData(&data);
    const uint32_t step = _Step();
    if (step == YIC_STEP_SELECT)
    {
        m_steps[YIC_STEP_SELECT]->Store(data);
        _ShowStep(YIC_STEP_DEFINE);
        _HighlightStep(YIC_STEP_DEFINE);
        EnableNextButton();
        if (!m_buttons[YIC_WIZARD_BACK].IsNull())
            m_buttons[YIC_WIZARD_BACK]->Enable(0);
        m_oManager->SetStep(YIC_STEP_DEFINE);
    }
    else if (step == YIC_STEP_REFINE)
    {
        m_steps[YIC_STEP_REFINE]->Store(data);
        _ShowStep(YIC_STEP_SELECT);
        if (!m_buttons[YIC_WIZARD_BACK].IsNull())
            m_buttons[YIC_WIZARD_BACK]->Enable(1);
        EnableNextButton();
        _HighlightStep(YIC_STEP_SELECT);
        m_oManager->SetStep(YIC_STEP_SELECT);
    }
    else if (step == YIC_STEP_REVIEW)
    {
        if (!m_buttons[YIC_WIZARD_NEXT].IsNull())
            m_buttons[YIC_WIZARD_NEXT]->SetText(YICModuleText(L"STR_NEXT_BUTTON"));
        _ShowStep(YIC_STEP_REFINE);
        // Refine is filled anew from the data, unlike the other two cases, which show the earlier
        // step as it was left.
        m_steps[YIC_STEP_REFINE]->Initialize(data, nullptr, 0);
        m_oManager->SetStep(YIC_STEP_REFINE);
        _HighlightStep(YIC_STEP_REFINE);
        EnableNextButton();
    }
    else
        return;
    // Asked again because SetStep has changed it; the local step still names the one just left.
    _ShowInstruction(_Step());
}

void YICLessonWizardWindowImpl::Cancel()
{
    if (m_oManager.IsNull())
        return;
    m_oManager->SetResult(YIC_WIZARD_RESULT_CANCELLED);
    if (m_pWindow != nullptr)
        m_pWindow->EndDialog(YIC_WIZARD_CANCELLED);
}

void YICLessonWizardWindowImpl::Help()
{
    YDKShowHelp(YICWizardHelpTopic(_Step()));
}

void YICLessonWizardWindowImpl::OnWindowCommand(YWSWindow* sender, uint16_t)
{
    if (sender == nullptr || m_pWindow == nullptr)
        return;
    // The sender's own id decides, not the id passed with the event.
    const uint16_t id = sender->GetId();
    if (id == 0)
        return;
    if (id == m_buttonIds[YIC_WIZARD_NEXT])
        Next();
    else if (id == m_buttonIds[YIC_WIZARD_BACK])
        Back();
    else if (id == m_buttonIds[YIC_WIZARD_CANCEL])
        Cancel();
    else if (id == m_buttonIds[YIC_WIZARD_HELP])
        Help();
}

void YICLessonWizardWindowImpl::OnWindowKeyDown(YWSWindow*, uint8_t key)
{
    if (key == YIC_KEY_CLOSE_WIZARD)
        Close();
}

YOSBOOL YICLessonWizardWindowImpl::GetPages(YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOMDocument> document;
    if (!GetActivityPage(&document))
        return 0;
    *out = document.Detach();
    return 1;
}

// Makes a new document with the activity page as its only page, and answers 0 while the data has
// no such page.
YOSBOOL YICLessonWizardWindowImpl::GetActivityPage(YOMDocument** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YICActivityData> data;
    YDKPtr<YOMObjectFactory> objects;
    YDKPtr<YOSList> pages;
    if (m_oManager.IsNull() || !m_oManager->GetActivityData(&data) || data->activityPage.IsNull() ||
        g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YOMObjectFactory, objects.Receive()) ||
        objects.IsNull() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&pages))
        return 0;
    pages->AddTail(data->activityPage);
    return objects->CreateDocument(nullptr, pages, out) && *out != nullptr ? 1 : 0;
}

// Can be called more than once, during the loop as well as after it. The steps are not released
// here; DoModal and the destructor do that.
void YICLessonWizardWindowImpl::Close()
{
    if (m_pWindow == nullptr)
        return;
    // Only an open run without a result is marked cancelled, so a result set by Next or _EndRun is
    // not overwritten.
    if (m_bRunning && !m_bEnded && !m_oManager.IsNull() && m_oManager->GetResult() == YIC_WIZARD_RESULT_NONE)
        m_oManager->SetResult(YIC_WIZARD_RESULT_CANCELLED);
    // The member is cleared before the window is closed, so a call to Close that comes back during
    // closing finds null and returns. The callback is removed beforehand too, so closing no longer
    // reports to this dialog.
    YWSWindow* window = m_pWindow;
    m_pWindow = nullptr;
    if (m_pListener != nullptr)
        window->RemoveCallback(m_pListener, 1);
    // Inside DoModal the close ends the modal loop with Cancel.
    window->Close();
    window->Release();
    m_oPane.Release();
    m_oInstruction.Release();
    for (YDKPtr<YWSWindow>& button : m_buttons)
        button.Release();
    for (YDKPtr<YWSWindow>& image : m_stepImages)
        image.Release();
}

YOSBOOL YICLessonWizardWindowImpl::ReleaseSteps()
{
    if (m_steps.empty())
        return 1;
    // The refine step's inner windows first; then every step.
    if (m_steps.size() > YIC_STEP_REFINE && !m_steps[YIC_STEP_REFINE].IsNull())
        m_steps[YIC_STEP_REFINE]->ReleasePanes();
    // The steps move to a local list before they are released, so code that runs while they go
    // finds m_steps already empty, and a nested ReleaseSteps returns at once.
    std::vector<YDKPtr<YICLessonWizardView>> steps;
    steps.swap(m_steps);
    steps.clear();
    return 1;
}
