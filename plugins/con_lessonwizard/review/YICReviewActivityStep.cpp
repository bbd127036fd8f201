/*
 * Shows a scaled preview of the activity page with an objective row beneath it, in a child window
 * of the wizard pane. The constructor creates the windows; Initialize then binds an activity, lays
 * everything out and has the page builder fill the page; Store hands the trimmed objective to the
 * activity and the builder. Layout and drawing share the preview rectangle, the page and a cached
 * transform, which is dropped when the page or the client size changes and fitted again on demand.
 * One listener serves the step window, the layout, the box and the help button, so the handlers
 * first sort out the sender.
 */
#include "YICReviewActivityStep.h"

#include <algorithm>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YICActivityPageBuilder.h"
#include "YICLayoutFunctions.h"
#include "YICLessonWizardGlobals.h"
#include "YICWizardSteps.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSControlWindows.h"

namespace
{
constexpr uint32_t kReviewStepStyle = 0x5002;
constexpr uint32_t kReviewLayoutStyle = 0x5002;
constexpr float kReviewBoxHeight = 40;
constexpr float kReviewRowBorder = 4;
constexpr const wchar_t* kReviewObjectiveHelp =
    L"Suite Software/Using Yorelsuite/Diviveve/Creating an Activity/Write an Objective.htm";

// A missing window measures 0, so a row without its label or help button simply gives that room to
// the box.
float ReviewWidthOf(YWSWindow* window)
{
    float width = 0, height = 0;
    if (window != nullptr)
        window->GetSize(&width, &height);
    return width;
}

float ReviewLeftOf(YWSWindow* window)
{
    float x = 0, y = 0;
    if (window != nullptr)
        window->GetPosition(&x, &y);
    return x;
}
} // namespace

// The row has three margins: before, between and after its parts. With width 600, margin 4, label
// 80 and help 24 the box gets 600 - 12 - 80 - 24 = 484 and the row is 600 again. With width 100
// the box would be -16 and is held at 1, so the row becomes 117, wider than asked.
YIC_OBJECTIVE_ROW YICLayObjectiveRow(float width, float margin, float labelWidth, float helpWidth)
{
    YIC_OBJECTIVE_ROW row;
    row.boxWidth = std::max(1.0f, width - 3 * margin - labelWidth - helpWidth);
    row.rowWidth = row.boxWidth + 3 * margin + labelWidth + helpWidth;
    return row;
}

YICLessonWizardView* YICCreateReviewStep(YICLessonWizardManagerCallback* manager)
{
    return new YICReviewActivityStep(manager);
}

// Without a pane, or when the window cannot be created, the constructor returns early and
// m_pWindow and the row's controls stay null, which is why the other methods test them before use.
YICReviewActivityStep::YICReviewActivityStep(YICLessonWizardManagerCallback* manager) : m_oManager(manager)
{
    ++YICWizardObjectCount();
    m_label = YDKString(YICModuleText(L"STR_LABEL_REVIEW"));
    if (manager != nullptr)
        m_locale = manager->GetLocaleCode();
    YWSWindow* pane = manager != nullptr ? manager->GetWizardPane() : nullptr;
    if (pane != nullptr)
        pane->GetClientSize(&m_fWidth, &m_fHeight);
    if (pane == nullptr || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"****Review Activity Window****", 0, 0, m_fWidth, m_fHeight, kReviewStepStyle, 0,
                                        pane, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    // The row is optional: if its layout cannot be created, the step still has its preview window.
    if (!g_oWindowTable.IsNull() &&
        g_oWindowTable->CreateLayoutWindow(L"LAYOUT_OBJECTIVE", 0, 0, 0, 0, kReviewLayoutStyle, 0, m_pWindow, &m_oLayout) &&
        !m_oLayout.IsNull())
    {
        m_oLayout->GetControl(L"BUTTON_OBJECTIVE_HELP", 1, &m_oHelp);
        m_oLayout->GetControl(L"TEXT_OBJECTIVE_LABEL", 1, &m_oLabel);
        m_oLayout->GetControl(L"EDIT_OBJECTIVE_TEXT_BOX", 1, &m_oBox);
        YDKPtr<YWSLayoutWindow> arranging;
        if (m_oLayout->QueryInterface(IID_YWSLayoutWindow, arranging.Receive()) && !arranging.IsNull())
            arranging->SetAutoArrange(1);
        if (!m_oHelp.IsNull())
        {
            float w = 0, h = 0;
            m_oHelp->GetSize(&w, &h);
            // The tooltip area is in the button's own coordinates and covers all of it.
            const YOSRECT all{0, 0, w, h};
            m_oHelp->AddToolTip(YICModuleText(L"STR_TOOLTIP_OBJECTIVE_HELP_BUTTON"), &all);
            // Its click reaches its own listeners.
            m_oHelp->AddCallback(m_pListener);
        }
        if (!m_oBox.IsNull())
        {
            m_oBox->SetTextLimit(YIC_OBJECTIVE_MAX_LENGTH);
            m_oBox->AddCallback(m_pListener);
        }
        m_oLayout->AddCallback(m_pListener);
    }
    // There is no page yet, so the row takes the step's width less 20; Initialize narrows it to
    // the page's width on screen.
    _LayoutObjectiveControls();
    m_pWindow->AddCallback(m_pListener);
}

YICReviewActivityStep::~YICReviewActivityStep()
{
    // The builder goes first, while the activity and the manager it was made with are still held.
    m_builder.reset();
    // The listener is taken off each window before any of them closes, so that closing does not
    // call back into a step that is being destroyed.
    if (!m_oBox.IsNull())
        m_oBox->RemoveCallback(m_pListener, 1);
    if (!m_oHelp.IsNull())
        m_oHelp->RemoveCallback(m_pListener, 1);
    if (!m_oLayout.IsNull())
        m_oLayout->RemoveCallback(m_pListener, 1);
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Close();
        // m_pWindow is a raw pointer, so its reference is given back by hand, unlike the smart
        // pointers below.
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_oBox.Release();
    m_oLabel.Release();
    m_oHelp.Release();
    m_oLayout.Release();
    m_oTransform.Release();
    m_oPage.Release();
    m_oData.Release();
    m_oManager.Release();
    --YICWizardObjectCount();
}

// Refreshes the cached client size and derives the preview from it. The row is placed here at a
// provisional width, which _PositionObjectiveLayout replaces once a transform exists.
void YICReviewActivityStep::_LayoutObjectiveControls()
{
    if (m_pWindow == nullptr)
        return;
    m_pWindow->GetClientSize(&m_fWidth, &m_fHeight);
    const float margin = _Margin();
    // For a 700 by 500 step with margin 4 the preview is 10, 10, 690, 432. The row then starts at
    // 422 + 20 = 442 and is 48 high, which leaves 10 above and below it. The lower bound of 11
    // keeps the rectangle at least 1 wide and high in a tiny window.
    m_preview = YOSRECT{10, 10, std::max(11.0f, m_fWidth - 10),
                        std::max(11.0f, 10 + m_fHeight - (2 * margin + kReviewBoxHeight) - 30)};
    _PlaceRow(m_fWidth - 20);
}

float YICReviewActivityStep::_Margin()
{
    // The label's offset in the row: the layout's border until it is laid out.
    return std::max(kReviewRowBorder, ReviewLeftOf(m_oLabel));
}

// Centres a row of about the given width in the client area: a 600 wide row in a 700 wide step
// starts at 50. A row wider than the step starts at 0 rather than off the left edge. Needs
// m_fWidth and m_preview to be current.
void YICReviewActivityStep::_PlaceRow(float width)
{
    if (m_oLayout.IsNull() || m_oBox.IsNull())
        return;
    const float margin = _Margin();
    const YIC_OBJECTIVE_ROW row = YICLayObjectiveRow(width, margin, ReviewWidthOf(m_oLabel), ReviewWidthOf(m_oHelp));
    // The row's boxes give the box the width left beside the label and Help.
    m_oLayout->SetBounds(std::max(0.0f, (m_fWidth - row.rowWidth) / 2), (m_preview.bottom - m_preview.top) + 20,
                         row.rowWidth, kReviewBoxHeight + 2 * margin);
    YDKPtr<YWSLayoutWindow> arranging;
    if (m_oLayout->QueryInterface(IID_YWSLayoutWindow, arranging.Receive()) && !arranging.IsNull())
        arranging->UpdateLayout(1);
}

void YICReviewActivityStep::OnWindowSize(YWSWindow* sender)
{
    if (sender != m_pWindow)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    if (width == m_fWidth && height == m_fHeight)
        return;
    // The old transform fits the old preview. The new preview must be computed before
    // _PositionObjectiveLayout, which fits a new transform to it.
    m_oTransform.Release();
    _LayoutObjectiveControls();
    _PositionObjectiveLayout();
    m_pWindow->Invalidate(1, nullptr);
}

// Fits the page to the preview only when no transform is cached. A failed attempt leaves the
// pointer null, so the next draw or layout tries again.
bool YICReviewActivityStep::_EnsureTransform()
{
    if (!m_oTransform.IsNull())
        return true;
    if (!m_oPage.IsNull() && YICFitObjectTransform(&m_oTransform, m_oPage, m_preview) && !m_oTransform.IsNull())
        return true;
    m_oTransform.Release();
    return false;
}

void YICReviewActivityStep::_PositionObjectiveLayout()
{
    if (m_oPage.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YICLessonWizardView*>(this),
                L"Page is invalid, unable to create the Objective Layout Window.\n");
        return;
    }
    if (!_EnsureTransform())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YICLessonWizardView*>(this),
                L"Failed to create transform for the image, Review step.\n");
        return;
    }
    YOSPOINT first{}, second{};
    float angle = 0;
    m_oPage->GetGeometry(&first, &second, &angle);
    // The row is made as wide as the page appears on screen: a page 800 wide at scale 0.5 gives
    // 400.
    _PlaceRow(float(m_oTransform->GetM11()) * (second.x - first.x));
}

// A missing box, a failed read and a null text all come back as an empty string.
YDKString YICReviewActivityStep::_ObjectiveText()
{
    YDKPtr<YOSString> text;
    if (m_oBox.IsNull() || !m_oBox->GetText(&text) || text.IsNull())
        return YDKString();
    return YDKString(text->GetBuffer());
}

// Returns 0 on success and 1 on failure. The manager must also implement YICActivityBucketSource;
// a null manager fails the same test, since the cast of null is null.
uint32_t YICReviewActivityStep::Initialize(YICActivityData* data, YICActivityDataDTO* description, YOSBOOL)
{
    ++m_nInitialized;
    auto* source = dynamic_cast<YICActivityBucketSource*>(m_oManager.Get());
    if (data == nullptr || source == nullptr)
        return 1;
    // The same activity and page build again over what this builder added;
    // a new page or activity gets a builder of its own.
    if (!m_builder || data != m_oData.Get() || data->activityPage.Get() != m_oPage.Get())
    {
        // The old builder is dropped before m_oData is replaced, so the activity it was made with
        // is still held at that moment.
        m_builder.reset();
        m_oData = YDKPtr<YICActivityData>(data);
        m_builder.reset(new YICActivityPageBuilder(data, source, m_locale));
    }
    float width = 0, height = 0;
    if (m_pWindow != nullptr)
        m_pWindow->GetClientSize(&width, &height);
    // This comparison must come before _LayoutObjectiveControls, which overwrites m_fWidth and
    // m_fHeight with the new size.
    if (m_oPage.Get() != data->activityPage.Get() || width != m_fWidth || height != m_fHeight)
        m_oTransform.Release();
    _LayoutObjectiveControls();
    m_oPage = data->activityPage;
    _PositionObjectiveLayout();
    if (!m_bFilled && !m_oBox.IsNull())
    {
        // A description wins over the template even when its objective is empty, and the box
        // counts as filled from then on.
        const YDKString objective = description != nullptr ? description->objective
                                    : !data->templateInfo.IsNull() ? data->templateInfo->objective
                                                                   : YDKString();
        m_oBox->SetText(objective.GetBuffer());
        m_oBox->SetFocus();
        m_bFilled = true;
    }
    else if (m_oBox.IsNull() && description != nullptr)
        data->objective = description->objective;
    if (!m_oBox.IsNull())
    {
        // An empty selection at the text's end puts the caret there: 12 characters give 12 to 12.
        const int32_t length = int32_t(_ObjectiveText().GetLength());
        m_oBox->SetTextSelection(length, length);
    }
    // The result only decides the return code; focus and repaint follow either way.
    const YOSBOOL built = m_builder->BuildContent();
    if (!m_oBox.IsNull())
        m_oBox->SetFocus();
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
    return built ? 0 : 1;
}

// Ignores an activity other than the one Initialize bound, because the builder was made for that
// one.
void YICReviewActivityStep::Store(YICActivityData* data)
{
    if (!m_builder || data == nullptr || data != m_oData.Get())
        return;
    // Without a box the objective already in the activity is used, which Initialize copied from
    // the description if there was one.
    YDKString objective = m_oBox.IsNull() ? data->objective : _ObjectiveText();
    objective.TrimFront();
    objective.TrimBack();
    data->objective = objective;
    m_builder->Complete(objective);
}

void YICReviewActivityStep::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    if (key == YIC_KEY_CLOSE_WIZARD)
    {
        YICCloseOnWizardKey(m_oManager, key);
        return;
    }
    // The close key works from any sender, but this key counts only when it comes from the
    // objective box.
    if (key != YIC_KEY_OBJECTIVE_TO_BACK || sender == nullptr || m_oBox.IsNull() ||
        sender->GetId() != m_oBox->GetId() || m_oManager.IsNull())
        return;
    // Back belongs to the dialog and not to this step, so it is looked up there by name.
    YDKPtr<YWSWindow> back;
    if (YWSWindow* dialog = m_oManager->GetDialogWindow())
        if (dialog->GetControl(L"BUTTON_BACK", 1, &back) && !back.IsNull())
            back->SetFocus();
}

void YICReviewActivityStep::OnWindowCommand(YWSWindow* sender, uint16_t)
{
    if (sender != nullptr && !m_oHelp.IsNull() && sender->GetId() == m_oHelp->GetId())
        YDKShowHelp(kReviewObjectiveHelp);
}

void YICReviewActivityStep::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (graphics == nullptr || sender == nullptr)
        return;
    const uint32_t panel = g_oWindowSystem.IsNull() ? 0xFFFFFFFF : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL);
    if (!m_oLayout.IsNull() && sender->GetId() == m_oLayout->GetId())
    {
        float width = 0, height = 0;
        m_oLayout->GetClientSize(&width, &height);
        graphics->FillRectangle(0, 0, width, height, panel);
        return;
    }
    if (sender != m_pWindow)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    graphics->FillRectangle(0, 0, width, height, panel);
    graphics->SetAntialias(1);
    const YOSPOINT top[2] = {{0, 0}, {width, 0}};
    // The lower line lies on the last pixel row: y 499 for a height of 500.
    const YOSPOINT bottom[2] = {{0, height - 1}, {width, height - 1}};
    graphics->DrawLines(top, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 0, 0, 0);
    graphics->DrawLines(bottom, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 0, 0, 0);
    if (m_oPage.IsNull())
        return;
    if (!_EnsureTransform())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YICLessonWizardView*>(this),
                L"Failed to create transform for the image, Review step.\n");
        return;
    }
    graphics->SetTransform(m_oTransform);
    m_oPage->Draw(graphics, 0);
    // The clip and the transform are reset so that neither carries over into later drawing on the
    // same graphics.
    graphics->SetClipPath(nullptr, 0);
    graphics->SetTransform(nullptr);
}
