// The page sorter's test fixture: a host window with a document manager of
// the plug-in, a page view and a sorter on it, on the real window system,
// graphics and object model of the test's X server, with the plug-in's
// menus, texts and clipboard manager as its module binds them. Window
// events reach the selection manager and the sorter as the window delivers
// them: the selection manager first, then the sorter.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The menus' helpers without the layout fixtures they can also open.
#ifndef YWS_LAYOUT_FIXTURES
#define YWS_LAYOUT_FIXTURES ""
#endif
#include "MenuTestSupport.h"
#include "ClipboardTestSupport.h"
#include "ModelTestEnvironment.h"
#include "PageViewFixture.h"
#include "YDKUtils.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMPageObjects.h"
#include "YSAMultiPageWindow.h"
#include "YSASelectionManager.h"
#include "yws/YWSDataTransfer.h"

namespace sortertest
{
using pageviewtest::CoreRoot;
using pageviewtest::Near;

constexpr uint32_t kBackground = 0xF6F8FC;
constexpr uint32_t kFrame = 0xA7BAE4;
// The notebook's manager: every command and drop kind.
constexpr uint32_t kManagerFlags = 1023;

// Page fills that tell the pages apart on the screen.
constexpr uint32_t kPageColors[] = {0xFFE04040u, 0xFF40A040u, 0xFF4040E0u, 0xFFE0C040u, 0xFF40C0C0u,
                                    0xFFC040C0u, 0xFF808080u, 0xFF804000u, 0xFF008080u, 0xFF400080u};

using yoreltest::MessageBoxAnswer;

class SorterTest : public pageviewtest::PageViewTest
{
public:
    void SetUp() override
    {
        PageViewTest::SetUp();
        // The plug-in's menus, strings and clipboard, as its module binds them.
        m_savedResource = g_oResource;
        m_savedStrings = g_oStringTable;
        m_savedWindows = g_oWindowTable;
        YDKPtr<YOSResource> archive;
        YDKPtr<YOSResourceProperty> strings, windows;
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &archive));
        ASSERT_TRUE(archive->GetProperty(L"STRINGTABLE", &strings));
        ASSERT_TRUE(archive->GetProperty(L"WINDOWTABLE", &windows));
        g_oResource = archive;
        ASSERT_TRUE(strings.QueryInterface(g_oStringTable));
        ASSERT_TRUE(windows.QueryInterface(g_oWindowTable));
        YOMGlobals().objectDataFormat = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
        ASSERT_NE(YOMGlobals().objectDataFormat, 0u);
        YOMGlobals().clipboardManager.Attach(new YOMClipboardManagerImpl(YOMGlobals().objectDataFormat));
        ASSERT_TRUE(CoreRoot()->RegisterInterface(IID_YOMClipboardManager, YOMGlobals().clipboardManager.Get()));
        m_nKitType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    }
    void TearDown() override
    {
        if (!m_manager.IsNull())
            m_manager->SetActiveView(nullptr);
        m_sorter = nullptr;
        m_pageView = nullptr;
        m_views.clear();
        m_manager.Release();
        m_document.Release();
        PageViewTest::TearDown();
        CoreRoot()->UnregisterInterface(IID_YOMClipboardManager);
        YOMGlobals().clipboardManager.Release();
        YOMGlobals().objectDataFormat = 0;
        g_oWindowTable = m_savedWindows;
        g_oStringTable = m_savedStrings;
        g_oResource = m_savedResource;
    }

    // A page of the size with one rectangle of its colour.
    static YDKPtr<YOMPage> MakePage(float width, float height, uint32_t color)
    {
        YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
        YDKPtr<YOMObject> rect = Rect(width * 0.1f, height * 0.1f, width * 0.6f, height * 0.6f, color);
        YDKPtr<YOMObject> layer;
        factory->CreateLayer(nullptr, List({rect.Get()}), &layer);
        YDKPtr<YOMPage> page;
        factory->CreatePage(nullptr, width, height, 0xFFFFFFFFu, List({layer.Get()}), &page);
        return page;
    }
    static YDKPtr<YOMDocument> Pages(uint32_t count, float width = 400, float height = 300, uint32_t firstColor = 0)
    {
        YDKPtr<YOSList> pages = List({});
        for (uint32_t i = 0; i < count; ++i)
            pages->AddTail(MakePage(width, height, kPageColors[(firstColor + i) % 10]));
        YDKPtr<YOMDocument> document;
        YOMGlobals().objectFactory->CreateDocument(nullptr, pages, &document);
        document->FinishBuild();
        document->PrepareForUse();
        return document;
    }

    // A host with a manager of the flags on the document, its page view on
    // the right (when asked) and a sorter of the flags on the left, laid out
    // at the size.
    void Open(YOMDocument* document, uint32_t sorterFlags, float width, float height, bool pageView = true,
              uint32_t managerFlags = kManagerFlags)
    {
        m_host = Host(width + 520, std::max(height, 400.0f) + 20);
        ASSERT_TRUE(m_factory->CreateDocumentManager(m_host, L"Notebook", managerFlags, &m_manager));
        m_managers.push_back(m_manager);
        m_document = YDKPtr<YOMDocument>(document);
        Attach(m_manager, document);
        if (pageView)
        {
            m_pageView = View(m_manager, YSA_VIEW_FLAGS_NOTEBOOK);
            ASSERT_NE(m_pageView, nullptr);
            YDKPtr<YWSWindow> window;
            m_pageView->GetWindow(&window);
            window->SetBounds(width + 10, 0, 500, 380);
            m_manager->SetActiveView(m_pageView);
        }
        MakeSorter(sorterFlags, width, height);
    }
    void MakeSorter(uint32_t flags, float width, float height)
    {
        YDKPtr<YOMView> view;
        ASSERT_TRUE(m_factory->CreateMultiPageView(m_manager, nullptr, flags, 0xFFF6F8FC, 0xFFA7BAE4, 0xFF000000,
                                                   0x280000FF, 0xFF0000FF, 0x285C5C5C, 0xFF5C5C5C, &view));
        ASSERT_FALSE(view.IsNull());
        m_views.push_back(view);
        m_sorter = static_cast<YSAMultiPageWindow*>(static_cast<YSASorterViewSide*>(view.Get()));
        ASSERT_TRUE(Place(width, height));
    }
    // Sizes the sorter's window and waits until its list is laid out for it.
    bool Place(float width, float height)
    {
        m_sorter->GetScrollWindow()->SetBounds(0, 0, width, height);
        const bool sized = yoreltest::PumpUntil([&] {
            float w = 0, h = 0;
            m_sorter->GetScrollWindow()->GetClientSize(&w, &h);
            // A shown bar takes its width off the client.
            YOSSIZE bar{0, 0};
            g_oWindowSystem->GetMetric(YWS_SIZE_SCROLL_BAR, &bar);
            return (std::fabs(w - width) < 0.5f || std::fabs(w + bar.width - width) < 0.5f) &&
                   std::fabs(h - height) < 0.5f && m_sorter->GetColumns() > 0;
        });
        if (!sized)
        {
            float w = 0, h = 0;
            m_sorter->GetScrollWindow()->GetClientSize(&w, &h);
            ADD_FAILURE() << "the sorter is " << w << " x " << h << " with " << m_sorter->GetColumns()
                          << " columns";
            return false;
        }
        // A size event of an earlier allocation may still be on its way.
        m_sorter->Layout();
        return m_sorter->GetCells().size() == m_document->GetChildCount();
    }
    void Flush()
    {
        YWSWindow* window = m_sorter->GetScrollWindow();
        window->Update();
        yoreltest::PumpFor(std::chrono::milliseconds(100));
        window->Update();
        gdk_flush();
    }

    YSASelectionManager* Selection() const
    {
        return static_cast<YSASelectionManager*>(m_sorter->GetSelectionManager());
    }
    std::vector<uint32_t> Selected() const
    {
        std::vector<uint32_t> selected;
        for (uint32_t i = 0; i < Selection()->GetSelectedCount(); ++i)
            selected.push_back(static_cast<uint32_t>(Selection()->GetSelectedItem(i)));
        return selected;
    }
    void Select(std::initializer_list<uint32_t> indexes)
    {
        Selection()->ClearSelection();
        for (uint32_t index : indexes)
            Selection()->Select(index);
        m_sorter->OnSelectionChanged();
    }
    YDKPtr<YOMObject> PageAt(uint32_t index)
    {
        YDKPtr<YOMObject> page;
        m_document->GetChild(index, &page);
        return page;
    }
    std::vector<uint32_t> PageIds()
    {
        std::vector<uint32_t> ids;
        for (const YDKPtr<YOMObject>& page : YOMChildrenOf(m_document))
            ids.push_back(page->GetId());
        return ids;
    }
    YOSPOINT Middle(uint32_t index)
    {
        const YOSRECT r = m_sorter->GetItemRect(index);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    uint32_t Run(uint32_t code) { return m_sorter->ExecuteCommand(code, nullptr); }

    // A window event of the sorter's window to both listeners in the
    // window's order; `fill` sets the payload.
    void Deliver(uint32_t group, uint32_t code, const std::function<void(YWS_EVENT_RECORD&)>& fill)
    {
        YWS_EVENT_RECORD record = YWSMakeEventRecord(m_nKitType, group, code, m_sorter->GetScrollWindow());
        fill(record);
        YOSEvent* event = nullptr;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event));
        // Neither is held here, as the window holds only their listeners;
        // a test that lets go of the sorter inside a loop forgets it.
        Selection()->OnEvent(event);
        if (m_sorter != nullptr)
            m_sorter->OnEvent(event);
        event->Release();
    }
    void Mouse(uint32_t code, float x, float y, uint8_t button = YWS_BUTTON_LEFT)
    {
        Deliver(YWS_GROUP_INPUT, code, [&](YWS_EVENT_RECORD& r) {
            r.mouse.button = button;
            r.mouse.x = x;
            r.mouse.y = y;
            r.mouse.input = YWS_INPUT_INFO_MOUSE;
        });
    }
    uint32_t DropEvent(uint32_t code, YWSDataObject* data, const YOSPOINT& at, uint32_t allowed = 3)
    {
        uint32_t effect = 0;
        Deliver(YWS_GROUP_DROP, code, [&](YWS_EVENT_RECORD& r) {
            r.drop.mouse.button = YWS_BUTTON_LEFT;
            r.drop.mouse.x = at.x;
            r.drop.mouse.y = at.y;
            r.drop.mouse.input = YWS_INPUT_INFO_MOUSE;
            r.drop.data = YWSReference(data);
            r.drop.allowed = allowed;
            r.drop.effect = &effect;
        });
        return effect;
    }
    // Enter, over and drop at the point; the drop's effect.
    uint32_t DropAt(YWSDataObject* data, const YOSPOINT& at, uint32_t allowed = 3)
    {
        DropEvent(0, data, at, allowed);
        DropEvent(1, data, at, allowed);
        return DropEvent(3, data, at, allowed);
    }
    // Drag data as another view's drag offers it: copies of the objects.
    static YDKPtr<YWSDataObject> DataOf(uint32_t kinds, std::initializer_list<YOSInterface*> items)
    {
        return cliptest::DragDataOf(kinds, List(items));
    }
    // The screen's pixel at a content point of the sorter.
    uint32_t PixelAt(float x, float y)
    {
        YOSPOINT p{x, y};
        g_oWindowSystem->ClientToScreen(m_sorter->GetScrollWindow(), &p);
        return yoreltest::ScreenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    YDKPtr<YWSWindow> m_host;
    YDKPtr<YOMDocumentManager> m_manager;
    YDKPtr<YOMDocument> m_document;
    YSAMultiPageWindow* m_sorter = nullptr;
    YSASinglePageWindow* m_pageView = nullptr;
    uint32_t m_nKitType = 0;
    YDKPtr<YOSResource> m_savedResource;
    YDKPtr<YOSStringTable> m_savedStrings;
    YDKPtr<YWSWindowTable> m_savedWindows;
};
} // namespace sortertest
