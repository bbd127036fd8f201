// Control panels: fixed arrangements of active regions (buttons) printed on
// or beside the writing surface of a capture device. Each panel is placed on
// the devices of its product as a virtual child device shaped like the
// panel's outline, so that strokes inside it reach the panel instead of the
// page; the panel reports the region under the pen to its callback.
//
// Threads: panels, the manager and the factory may be called from any
// thread. The pen callbacks run on the event host thread of the thread that
// made the panel, never concurrently for one panel, and without a panel lock
// held. Objects handed out through out-parameters carry one reference for the
// caller or are new copies, except the images, which stay the panel's.
#pragma once

#include <cstdint>

#include "YOSGeometry.h"
#include "YOSInterface.h"

class YCSDevice;
class YOSList;
class YOSString;

// The pen calls of a panel: the placement key (-1 when the pen's device is
// not one of this panel's), the region's name, the pen value (0 a plain pen,
// a stylus's number, an eraser's width rounded up, -1 another kind), the
// point in panel units and the pen event's extra value, unchanged.
class YCSControlPanelCallback
{
public:
    virtual ~YCSControlPanelCallback() {}
    virtual void OnDeviceAdded(int32_t key) { (void)key; }
    virtual void OnDeviceRemoved(int32_t key) { (void)key; }
    virtual void OnRegionPenDown(int32_t key, const wchar_t* region, int32_t pen, float x, float y,
                                 uint32_t extra) = 0;
    virtual void OnRegionPenMove(int32_t key, const wchar_t* region, int32_t pen, float x, float y,
                                 uint32_t extra) = 0;
    virtual void OnRegionPenUp(int32_t key, const wchar_t* region, int32_t pen, float x, float y,
                               uint32_t extra) = 0;
};

class YCSControlPanel : public YOSInterface
{
public:
    virtual YOSBOOL GetSysName(YOSString** out) = 0;
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual uint32_t GetStyle() = 0;
    // The panel's own images (graphics images), not retained; null when the
    // package has none. Always true.
    virtual YOSBOOL GetDisplayImage(YOSObject** out) = 0;
    virtual YOSBOOL GetIconImage(YOSObject** out) = 0;
    // A copy of the outline in panel units; false when the panel has none.
    virtual YOSBOOL GetForm(YOSShape** out) = 0;

    // Regions in the order added; the first of a name wins in every lookup
    // and, where regions overlap, in hit testing.
    virtual YOSBOOL AddRegion(const wchar_t* name, YOSShape* shape) = 0;
    virtual YOSBOOL RemoveRegion(const wchar_t* name) = 0;
    virtual YOSBOOL GetRegionShape(const wchar_t* name, YOSShape** out) = 0;
    virtual uint32_t GetRegionCount() = 0;
    virtual YOSBOOL GetRegionName(uint32_t index, YOSString** out) = 0;

    // Places the panel on a physical device when a location is known for it
    // (the device's own before its product's); returns 0.
    virtual int32_t AttachDevice(YCSDevice* device) = 0;
    // Places the panel at the rectangle of the device's coordinates, after
    // removing its placements there; the new placement's key (keys are never
    // reused), or -1 when nothing was placed: the panel has no outline, the
    // outline or the rectangle has no area, or the device refuses the child.
    virtual int32_t PlaceOnDevice(YCSDevice* device, float left, float top, float right, float bottom) = 0;
    virtual YOSBOOL RemovePlacement(int32_t key) = 0;
    // Removes every placement on the device.
    virtual YOSBOOL DetachDevice(YCSDevice* device) = 0;
    virtual uint32_t GetPlacementCount() = 0;
    // Those on the device (all of them for null).
    virtual uint32_t GetPlacementCount(YCSDevice* device) = 0;
    // The key of the index-th placement, -1 when there is none.
    virtual int32_t GetPlacementKey(uint32_t index) = 0;
    virtual int32_t GetPlacementKey(YCSDevice* device, uint32_t index) = 0;
    // Where the panel lies on every device of the product, in device
    // coordinates; returns 0.
    virtual int32_t SetFixedLocation(uint32_t productId, float left, float top, float right, float bottom) = 0;
};

// The loaded panels by their unique name (SYSNAME).
class YCSControlPanelManager : public YOSInterface
{
public:
    // A new list of every panel, by name; false and none when there is none.
    virtual YOSBOOL GetControlPanels(YOSList** out) = 0;
    virtual YOSBOOL GetControlPanel(const wchar_t* sysName, YCSControlPanel** out) = 0;
};

class YCSControlPanelFactory : public YOSInterface
{
public:
    // A new panel holding copies of the images and the outline, entered
    // under its name (replacing a panel of the same name). The callback is
    // not retained and must outlive the panel.
    virtual YOSBOOL CreateControlPanel(const wchar_t* sysName, const wchar_t* name, uint32_t style,
                                       YOSObject* displayImage, YOSObject* iconImage, YOSShape* form,
                                       YCSControlPanelCallback* callback, YCSControlPanel** out) = 0;
};

// A package's handler library: a shared object in the control-panel folder
// exporting "CreateControlPanelHandler", which hands out the handler. Only
// the three pen calls are made; the region name is valid during the call
// only; the system never deletes the handler.
class YCSControlPanelHandler
{
public:
    virtual ~YCSControlPanelHandler() {}
    virtual void OnDeviceAdded(int32_t key) { (void)key; }
    virtual void OnDeviceRemoved(int32_t key) { (void)key; }
    virtual void OnPenDown(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) = 0;
    virtual void OnPenMove(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) = 0;
    virtual void OnPenUp(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) = 0;
};

extern "C" typedef YCSControlPanelHandler* (*YCSCreateControlPanelHandlerFn)();

// The location button of a capture bar or a wireless pen (a pen button
// event's value).
constexpr uint32_t YCS_CONTROL_PANEL_LOCATION_BUTTON = 0x30001;
