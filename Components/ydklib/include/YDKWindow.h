// The base of every window class: YDKWindow<T> wraps a window of the window
// system (T is the kind of window it shows), owns the listener the window
// reports to, and turns each window event into a call of one named handler
// with the event's values unpacked. Every handler does nothing by default.
//
//   class MyWindow : public YDKWindow<YWSWindow>
//   {
//   public:
//       MyWindow()
//       {
//           g_oWindowFactory->CreateWindow(L"Title", 0, 0, 400, 300, 0, 0, nullptr, &m_pWindow);
//           m_pWindow->AddCallback(m_pListener);
//       }
//       ~MyWindow() override
//       {
//           m_pWindow->RemoveCallback(m_pListener, 1);
//           m_pWindow->Release();
//       }
//       void OnWindowDraw(YWSWindow*, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
//   };
//
// The derived class makes and releases the window; the template never
// releases it. Events arrive on the thread that delivers them (the GTK
// thread for the window system); the template holds no lock.
#pragma once

#include "YDKGlobals.h"
#include "yws/YWSWindowSystem.h"

class YGSGraphics;

template <class T> class YDKWindow : public YOSEventListenerCallback
{
public:
    YDKWindow()
    {
        if (g_oEventFactory.IsNull())
            return;
        g_oEventFactory->CreateEventListener(this, 0, &m_pListener);
        m_nWindowEventType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    }
    ~YDKWindow() override
    {
        if (m_pListener != nullptr)
            m_pListener->Release();
    }
    YDKWindow(const YDKWindow&) = delete;
    YDKWindow& operator=(const YDKWindow&) = delete;

    // Events of another type number, and groups and codes the template does
    // not know, are ignored.
    void OnEvent(YOSEvent* event) override
    {
        if (event == nullptr || m_nWindowEventType == 0)
            return;
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != m_nWindowEventType)
            return;
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record == nullptr)
            return;
        YWSWindow* sender = static_cast<YWSWindow*>(YOSEventSender(reinterpret_cast<const YOS_EVENT_RECORD*>(record)));
        const uint32_t code = YOSEventCode(id);
        switch (YOSEventGroup(id))
        {
        case 0:
            if (code == 0)
                OnWindowGroup0Code0(sender);
            else if (code == 1)
                OnWindowGroup0Code1(sender);
            break;
        case YWS_GROUP_WINDOW:
            DispatchWindowEvent(code, sender);
            break;
        case YWS_GROUP_CLOSE:
            if (code == YWS_EVENT_CLOSE_REQUEST)
                OnWindowClose(sender, record->close.answer);
            break;
        case YWS_GROUP_PAINT:
            if (code == YWS_EVENT_PAINT)
                OnWindowDraw(sender, static_cast<YGSGraphics*>(YWSResolve(record->paint.graphics)), record->paint.left,
                             record->paint.top, record->paint.right, record->paint.bottom);
            else if (code == YWS_EVENT_COMMAND)
                OnWindowCommand(sender, static_cast<uint16_t>(record->command.command & 0xFFFFu));
            break;
        case YWS_GROUP_INPUT:
            DispatchGroupEvent(code, sender, *record);
            break;
        case YWS_GROUP_TEXT:
            if (code == 0)
                OnWindowTextChanged(sender);
            else if (code == 1)
                OnWindowGroup176Code1(sender);
            else if (code == 2)
                OnWindowGroup176Code2(sender);
            break;
        case YWS_GROUP_CHECK:
            if (code == 0)
                OnWindowCheckChanged(sender);
            break;
        case YWS_GROUP_POSITION:
            if (code == 0)
                OnWindowGroup178Code0(sender);
            else if (code == 1)
                OnWindowPositionChanging(sender, static_cast<int32_t>(record->value.value));
            else if (code == 2)
                OnWindowPositionChanged(sender, static_cast<int32_t>(record->value.value));
            break;
        case YWS_GROUP_LIST:
            if (code == 0)
                OnWindowListSelectionChanged(sender);
            else if (code == 1)
                OnWindowGroup179Code1(sender, static_cast<uint16_t>(record->label.item & 0xFFFFu), record->label.text,
                                      record->label.accept);
            else if (code == 2)
                OnWindowGroup179Code2(sender, static_cast<uint16_t>(record->value.value & 0xFFFFu));
            break;
        case YWS_GROUP_180:
            if (code == 0)
                OnWindowGroup180Code0(sender);
            break;
        case YWS_GROUP_DROP:
            DispatchDropEvent(code, sender, record->drop);
            break;
        case YWS_GROUP_DRAG:
            if (code == 0)
                OnWindowDragEnd(sender, static_cast<YWSDataObject*>(YWSResolve(record->drag.data)),
                                record->drag.value);
            break;
        default:
            break;
        }
    }

    virtual void OnWindowGroup0Code0(YWSWindow*) {}
    virtual void OnWindowGroup0Code1(YWSWindow*) {}
    virtual void OnWindowGroup160Code0(YWSWindow*) {}
    virtual void OnWindowGroup160Code1(YWSWindow*) {}
    virtual void OnWindowGroup160Code2(YWSWindow*) {}
    virtual void OnWindowActiveChanged(YWSWindow*) {}
    virtual void OnWindowGroup160Code4(YWSWindow*) {}
    virtual void OnWindowSize(YWSWindow*) {}
    virtual void OnWindowGroup160Code6(YWSWindow*) {}
    virtual void OnWindowGroup160Code7(YWSWindow*) {}
    virtual void OnWindowGroup160Code8(YWSWindow*) {}
    virtual void OnWindowGroup160Code9(YWSWindow*) {}
    virtual void OnWindowGroup160Code10(YWSWindow*) {}
    virtual void OnWindowGroup160Code11(YWSWindow*) {}
    virtual void OnWindowInitialize(YWSWindow*) {}
    virtual void OnWindowClosed(YWSWindow*) {}
    // Set *answer to 1 to keep the window.
    virtual void OnWindowClose(YWSWindow*, uint8_t* /*answer*/) {}
    // Mouse values: the button byte, the point, the four words of the input
    // identity (YWS_INPUT_INFO) and the input value word.
    virtual void OnWindowMouseMove(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t, uint32_t) {}
    virtual void OnWindowMouseDown(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t, uint32_t) {}
    virtual void OnWindowMouseUp(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t, uint32_t) {}
    virtual void OnWindowGroup163Code3(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                                       uint32_t)
    {
    }
    virtual void OnWindowGroup163Code4(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                                       uint32_t)
    {
    }
    virtual void OnWindowKeyDown(YWSWindow*, uint8_t /*key*/) {}
    virtual void OnWindowKeyUp(YWSWindow*, uint8_t /*key*/) {}
    virtual void OnWindowGroup163Code7(YWSWindow*, uint32_t) {}
    virtual void OnWindowContextMenu(YWSWindow*, float /*x*/, float /*y*/) {}
    virtual void OnWindowGroup163Code8(YWSWindow*, uint8_t, float, float, int32_t) {}
    virtual void OnWindowGroup163Code9(YWSWindow*) {}
    // Touch values: value, kind byte, point count, the first point (the
    // others follow it), the extra word.
    virtual void OnWindowTouchBegin(YWSWindow*, uint32_t, uint8_t, uint32_t, const YWS_TOUCH_POINT*, uint32_t) {}
    virtual void OnWindowTouchUpdate(YWSWindow*, uint32_t, uint8_t, uint32_t, const YWS_TOUCH_POINT*, uint32_t) {}
    virtual void OnWindowTouchEnd(YWSWindow*, uint32_t, uint8_t, uint32_t, const YWS_TOUCH_POINT*, uint32_t) {}
    virtual void OnWindowTextChanged(YWSWindow*) {}
    virtual void OnWindowGroup176Code1(YWSWindow*) {}
    virtual void OnWindowGroup176Code2(YWSWindow*) {}
    virtual void OnWindowCheckChanged(YWSWindow*) {}
    virtual void OnWindowGroup178Code0(YWSWindow*) {}
    virtual void OnWindowPositionChanging(YWSWindow*, int32_t /*position*/) {}
    virtual void OnWindowPositionChanged(YWSWindow*, int32_t /*position*/) {}
    virtual void OnWindowListSelectionChanged(YWSWindow*) {}
    // A tree's label edited: the item and the text entered; set *accept to
    // 1 to make the text its label.
    virtual void OnWindowGroup179Code1(YWSWindow*, uint16_t /*item*/, const wchar_t* /*text*/, uint8_t* /*accept*/) {}
    // A drag begins on the tree's item.
    virtual void OnWindowGroup179Code2(YWSWindow*, uint16_t /*item*/) {}
    virtual void OnWindowGroup180Code0(YWSWindow*) {}
    // The graphics to draw with (valid during the call) and the dirty
    // rectangle: left, top, right, bottom.
    virtual void OnWindowDraw(YWSWindow*, YGSGraphics*, int32_t, int32_t, int32_t, int32_t) {}
    virtual void OnWindowCommand(YWSWindow*, uint16_t /*id*/) {}
    // Drop values: the button byte, the point, the dragged data, the effects
    // the source allows, where to store the accepted effect.
    virtual void OnWindowDropEnter(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t, uint32_t*) {}
    virtual void OnWindowDropOver(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t, uint32_t*) {}
    virtual void OnWindowDropLeave(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t, uint32_t*) {}
    virtual void OnWindowDropDrop(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t, uint32_t*) {}
    virtual void OnWindowDropFeedback(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t, uint32_t*) {}
    virtual void OnWindowDragEnd(YWSWindow*, YWSDataObject*, uint32_t) {}

protected:
    // Pointer events (group 163): codes above 12 are ignored; code 3 with the
    // context-menu byte asks for the context menu.
    void DispatchGroupEvent(uint32_t code, YWSWindow* sender, const YWS_EVENT_RECORD& record)
    {
        const YWS_MOUSE_PAYLOAD& m = record.mouse;
        const YWS_TOUCH_PAYLOAD& t = record.touch;
        switch (code)
        {
        case YWS_EVENT_MOUSE_MOVE:
            OnWindowMouseMove(sender, m.button, m.x, m.y, m.input.kind, m.input.id, m.input.device, m.input.flags,
                              m.value);
            break;
        case YWS_EVENT_MOUSE_DOWN:
            OnWindowMouseDown(sender, m.button, m.x, m.y, m.input.kind, m.input.id, m.input.device, m.input.flags,
                              m.value);
            break;
        case YWS_EVENT_MOUSE_UP:
            OnWindowMouseUp(sender, m.button, m.x, m.y, m.input.kind, m.input.id, m.input.device, m.input.flags,
                            m.value);
            break;
        case YWS_EVENT_BUTTON:
            if (m.button == YWS_BUTTON_CONTEXT_MENU)
                OnWindowContextMenu(sender, m.x, m.y);
            else
                OnWindowGroup163Code3(sender, m.button, m.x, m.y, m.input.kind, m.input.id, m.input.device,
                                      m.input.flags, m.value);
            break;
        case YWS_EVENT_DOUBLE_CLICK:
            OnWindowGroup163Code4(sender, m.button, m.x, m.y, m.input.kind, m.input.id, m.input.device, m.input.flags,
                                  m.value);
            break;
        case YWS_EVENT_KEY_DOWN:
            OnWindowKeyDown(sender, record.key.key);
            break;
        case YWS_EVENT_KEY_UP:
            OnWindowKeyUp(sender, record.key.key);
            break;
        case YWS_EVENT_CHARACTER:
            OnWindowGroup163Code7(sender, record.value.value);
            break;
        case YWS_EVENT_WHEEL:
            OnWindowGroup163Code8(sender, record.wheel.direction, record.wheel.x, record.wheel.y, record.wheel.steps);
            break;
        case 9:
            OnWindowGroup163Code9(sender);
            break;
        case YWS_EVENT_TOUCH_BEGIN:
            OnWindowTouchBegin(sender, t.value, t.kind, t.count, t.points, t.extra);
            break;
        case YWS_EVENT_TOUCH_UPDATE:
            OnWindowTouchUpdate(sender, t.value, t.kind, t.count, t.points, t.extra);
            break;
        case YWS_EVENT_TOUCH_END:
            OnWindowTouchEnd(sender, t.value, t.kind, t.count, t.points, t.extra);
            break;
        default:
            break;
        }
    }

    // The window of this object; the derived class owns this reference.
    T* m_pWindow = nullptr;
    // Made by the constructor, released by the destructor.
    YOSEventListener* m_pListener = nullptr;
    // The process's number of the window event type; 0 without an event factory.
    uint32_t m_nWindowEventType = 0;

private:
    void DispatchWindowEvent(uint32_t code, YWSWindow* sender)
    {
        switch (code)
        {
        case 0: OnWindowGroup160Code0(sender); break;
        case 1: OnWindowGroup160Code1(sender); break;
        case 2: OnWindowGroup160Code2(sender); break;
        case 3: OnWindowActiveChanged(sender); break;
        case 4: OnWindowGroup160Code4(sender); break;
        case 5: OnWindowSize(sender); break;
        case 6: OnWindowGroup160Code6(sender); break;
        case 7: OnWindowGroup160Code7(sender); break;
        case 8: OnWindowGroup160Code8(sender); break;
        case 9: OnWindowGroup160Code9(sender); break;
        case 10: OnWindowGroup160Code10(sender); break;
        case 11: OnWindowGroup160Code11(sender); break;
        case YWS_EVENT_INITIALIZE: OnWindowInitialize(sender); break;
        case YWS_EVENT_DESTROYED: OnWindowClosed(sender); break;
        default: break;
        }
    }

    void DispatchDropEvent(uint32_t code, YWSWindow* sender, const YWS_DROP_PAYLOAD& d)
    {
        YWSDataObject* data = static_cast<YWSDataObject*>(YWSResolve(d.data));
        const YWS_MOUSE_PAYLOAD& m = d.mouse;
        switch (code)
        {
        case 0: OnWindowDropEnter(sender, m.button, m.x, m.y, data, d.allowed, d.effect); break;
        case 1: OnWindowDropOver(sender, m.button, m.x, m.y, data, d.allowed, d.effect); break;
        case 2: OnWindowDropLeave(sender, m.button, m.x, m.y, data, d.allowed, d.effect); break;
        case 3: OnWindowDropDrop(sender, m.button, m.x, m.y, data, d.allowed, d.effect); break;
        case 4: OnWindowDropFeedback(sender, m.button, m.x, m.y, data, d.allowed, d.effect); break;
        default: break;
        }
    }
};
