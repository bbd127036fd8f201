// Ids and interfaces shared by the loader tests' host program and their
// test plug-ins.
#pragma once

#include "YOSInterface.h"

YOS_DEFINE_IID(YTPJournal, 0x2F08350D, 0x6662, 0x4776, 0x95, 0x07, 0xE8, 0x62, 0x91, 0x1B, 0xAB, 0xA3);
YOS_DEFINE_IID(YTPService, 0xB7DA2518, 0x9901, 0x442F, 0xBB, 0x24, 0x92, 0x82, 0x4D, 0x22, 0xB1, 0x17);
YOS_DEFINE_IID(YTPServiceX, 0x8BFB7144, 0x2714, 0x4E33, 0x8A, 0x86, 0x0A, 0x51, 0x84, 0xDE, 0xA6, 0x9B);
YOS_DEFINE_IID(YTPServiceY, 0xAE64E584, 0x1E63, 0x45B8, 0x93, 0xDB, 0xEC, 0xCE, 0xE0, 0x4F, 0x33, 0x82);
YOS_DEFINE_IID(YTPServiceZ, 0xC314A6EF, 0x2635, 0x45B0, 0x93, 0xE8, 0xF2, 0x4A, 0xCC, 0x58, 0x9E, 0x1B);
YOS_DEFINE_IID(YTPServiceSetup, 0x38D8C349, 0x9C5D, 0x4AA7, 0x90, 0xC2, 0x4B, 0x5E, 0xCA, 0xAC, 0x9A, 0xA5);
YOS_DEFINE_IID(YTPServiceWindow, 0xD0ED1B40, 0xA522, 0x41B8, 0x98, 0x80, 0x47, 0xFB, 0x9B, 0x4C, 0x4C, 0x15);

// The host's record of what the modules did, in order ("<module> <step>").
class YTPJournal : public YOSInterface
{
public:
    virtual void Record(const wchar_t* entry) = 0;
};

// Every service of a test plug-in answers its own id and this one.
class YTPService : public YOSInterface
{
public:
    virtual const wchar_t* GetModuleName() = 0;
};

// The test ids by the names the host's command line uses.
struct YTPNamedId
{
    const wchar_t* name;
    const YOSIID* id;
};
inline constexpr YTPNamedId kYTPNamedIds[] = {
    {L"X", &IID_YTPServiceX},         {L"Y", &IID_YTPServiceY},          {L"Z", &IID_YTPServiceZ},
    {L"SETUP", &IID_YTPServiceSetup}, {L"WINDOW", &IID_YTPServiceWindow},
};
