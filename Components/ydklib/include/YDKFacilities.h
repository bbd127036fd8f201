// The kit's facilities: the graphics, window-system, multimedia, help and
// device services a module asks for with its facility mask, bound from the
// root into the library's own globals.
//
// Each facility has three functions: Add...ServiceIds appends the ids the
// facility needs to a core list of 16-byte data objects, Load...Facility binds
// the services (and takes the facility's table from the library's resource
// archive when one is open; a missing table is no failure) and answers
// whether all were present, Unload...Facility releases and nulls its globals.
// A failed load leaves nothing bound.
#pragma once

#include "YDKPtr.h"
#include "ycs/YCSDevices.h"
#include "ygs/YGSGraphics.h"
#include "yhs/YHSHelp.h"
#include "yms/YMSMultimedia.h"
#include "yws/YWSWindowSystem.h"

class YOSList;

// Facility bits of a module's facility mask; the same bit shifted by 16 makes
// the facility optional.
constexpr uint32_t YDK_FACILITY_GRAPHICS = 0x1;
constexpr uint32_t YDK_FACILITY_WINDOW_SYSTEM = 0x2;
constexpr uint32_t YDK_FACILITY_MULTIMEDIA = 0x4;
constexpr uint32_t YDK_FACILITY_HELP = 0x8;
constexpr uint32_t YDK_FACILITY_DEVICE_SYSTEM = 0x10;
constexpr uint32_t YDK_FACILITY_COUNT = 5;
constexpr uint32_t YDK_FACILITY_OPTIONAL_SHIFT = 16;

extern YDKPtr<YGSGraphicsFactory> g_oGraphicsFactory;
extern YDKPtr<YGSGraphicsManager> g_oGraphicsManager;
extern YDKPtr<YGSImageTable> g_oImageTable;

extern YDKPtr<YWSWindowFactory> g_oWindowFactory;
extern YDKPtr<YWSWindowManager> g_oWindowManager;
extern YDKPtr<YWSWindowSystem> g_oWindowSystem;
extern YDKPtr<YWSWindowTable> g_oWindowTable;

extern YDKPtr<YMSMultimediaFactory> g_oMultimediaFactory;
extern YDKPtr<YMSMultimediaManager> g_oMultimediaDevices;
extern YDKPtr<YMSMultimediaSystem> g_oMultimediaSystem;
extern YDKPtr<YMSAudioManager> g_oAudioManager;
extern YDKPtr<YMSAudioPlayer> g_pAudioPlayer;
extern YDKPtr<YMSAudioClipTable> g_pAudioClipTable;

extern YDKPtr<YHSHelpManager> g_oHelp;

extern YDKPtr<YCSDeviceManager> g_oDeviceManager;
extern YDKPtr<YCSPenManager> g_oPenManager;
// Bound only in the process that hosts the message bus.
extern YDKPtr<YCSDeviceFactory> g_oDeviceFactory;
extern YDKPtr<YCSPenFactory> g_oPenFactory;

// Graphics: factory and manager; "IMAGETABLE".
void AddImageTableServiceIds(YOSList* list);
bool LoadImageTableFacility();
void UnloadImageTableFacility();

// Window system: factory, manager and window-system service; "WINDOWTABLE".
void AddWindowSystemServiceIds(YOSList* list);
bool LoadWindowSystemFacility();
void UnloadWindowSystemFacility();

// Multimedia: factory, system and audio manager are declared; the media
// manager is bound as well, and the audio player the system hands out;
// "AUDIOTABLE".
void AddMultimediaServiceIds(YOSList* list);
bool LoadMultimediaFacility();
void UnloadMultimediaFacility();

// Help: the help manager.
void AddHelpServiceIds(YOSList* list);
bool LoadHelpFacility();
void UnloadHelpFacility();

// Device system: device and pen managers, and in the bus-host process the
// device and pen factories.
void AddDeviceSystemServiceIds(YOSList* list);
bool LoadDeviceSystemFacility();
void UnloadDeviceSystemFacility();

// Appends a copy of the id as a 16-byte data object; nothing when the object
// factory is not bound.
void YDKAddIdToList(YOSList* list, const YOSIID& id);
