// A vote view for the classroom tests: its class connection window is a
// plain child window painted in one colour, which counts its refreshes.
// Nothing else of the factory works.
#include <atomic>

#include "FakeVoteView.h"
#include "YDKCounted.h"
#include "YDKFacilities.h"
#include "YDKModule.h"
#include "YDKWindow.h"
#include "ygs/YGSGraphics.h"
#include "yvm/YVMVoteViewFactory.h"

namespace
{
// Supplies a vote view service whose one working product is a class connection panel, along with
// counters a test can read. The module registers a Factory under the vote view factory's id; the
// factory builds a Panel for a given parent window, and the panel creates and shows its windows at
// once. Panels and refreshes add to two counters shared by the whole module, and the factory
// returns them through a second, test-only interface reached by QueryInterface. The other creation
// calls and the name lookup return 0.
std::atomic<uint32_t> g_nPanels{0};
// Nothing here resets either counter, so a test that shares the module with others should compare
// against an earlier reading.
std::atomic<uint32_t> g_nRefreshes{0};

// Holds one reference to each of its two windows from the constructor to the destructor. Either
// pointer may stay null when creation fails, so every use checks it first.
class Panel final : public YDKCounted<YVMVoteViewClassConnectionWindow>, public YDKWindow<YWSWindow>
{
public:
    explicit Panel(YWSWindow* parent)
    {
        // The outer window comes first because it is the parent of the content window. If it can't
        // be created, both pointers stay null and GetWindow returns 0.
        if (!g_oWindowFactory.IsNull() && m_pListener != nullptr &&
            g_oWindowFactory->CreateWindow(L"Class connection", 12, 12, 360, 200, 0, 0, parent, &m_pWindow) &&
            m_pWindow != nullptr)
        {
            m_pWindow->Show(1);
            // The content: a window of its own, as a real panel's controls are.
            if (g_oWindowFactory->CreateWindow(L"Class list", 20, 20, 320, 160, 0, 0, m_pWindow, &m_pContent) &&
                m_pContent != nullptr)
            {
                // The listener goes on before Show, so the first draw already reaches
                // OnWindowDraw.
                m_pContent->AddCallback(m_pListener);
                m_pContent->Show(1);
            }
        }
        // Counts constructed panels, even one whose windows could not be created.
        ++g_nPanels;
    }
    ~Panel() override
    {
        // Child before parent, and the callback off before Destroy, so no draw reaches a panel
        // that is going away.
        if (m_pContent != nullptr)
        {
            m_pContent->RemoveCallback(m_pListener, 1);
            m_pContent->Destroy();
            m_pContent->Release();
        }
        if (m_pWindow != nullptr)
        {
            m_pWindow->Destroy();
            m_pWindow->Release();
        }
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL GetWindow(YWSWindow** out) override
    {
        if (out == nullptr || m_pWindow == nullptr)
            return 0;
        // The caller gets a reference of its own to release; the panel's reference stays for the
        // destructor.
        m_pWindow->Retain();
        *out = m_pWindow;
        return 1;
    }
    void Refresh() override { ++g_nRefreshes; }

protected:
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override
    {
        if (sender != m_pContent || graphics == nullptr)
            return;
        float width = 0;
        float height = 0;
        // The size is read at each draw, so the fill follows the window's current size.
        sender->GetSize(&width, &height);
        graphics->FillRectangle(0, 0, width, height, 0xFF3465A4);
    }

private:
    YWSWindow* m_pWindow = nullptr;
    YWSWindow* m_pContent = nullptr;
};

class Factory final : public YDKCounted<YVMVoteViewFactory>, public YNDFakeVoteView
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        // The cast matters because out is untyped: the second base lies at another address than
        // the first. No reference is added here, so the pointer is good only while the factory
        // lives.
        if (out != nullptr && YOSIsEqualId(id, IID_YNDFakeVoteView))
        {
            *out = static_cast<YNDFakeVoteView*>(this);
            return 1;
        }
        return YDKQueryInterfaceOnly(static_cast<YVMVoteViewFactory*>(this), id, out);
    }
    YOSBOOL CreateManager(YWSWindow*, YVMVoteViewManager**) override { return 0; }
    YOSBOOL CreateToolbar(uint32_t, YOSInterface*, YVMVoteViewManager*, YWSWindow*, YVMVoteViewToolbar**) override
    {
        return 0;
    }
    YOSBOOL CreateClassConnectionWindow(uint32_t, YOSBOOL, YWSWindow* parent,
                                        YVMVoteViewClassConnectionWindow** out) override
    {
        // A refusal leaves out untouched, so callers must go by the return value.
        if (out == nullptr || parent == nullptr)
            return 0;
        *out = new Panel(parent);
        return 1;
    }
    YOSBOOL GetStudentName(YVMStudent*, YOSString**) override { return 0; }
    uint32_t GetPanelCount() override { return g_nPanels; }
    uint32_t GetRefreshCount() override { return g_nRefreshes; }
};

class FakeVoteViewModule final : public YOSModuleImpl
{
public:
    explicit FakeVoteViewModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Fake Vote View", L"The classroom tests' vote view.", nullptr, 0,
                               YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM, {}, {}, {IID_YVMVoteViewFactory}})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        // Registered as the vote view base; the counters are reached from there by asking for
        // IID_YNDFakeVoteView.
        return RegisterService(IID_YVMVoteViewFactory, static_cast<YVMVoteViewFactory*>(new Factory()));
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(FakeVoteViewModule)
