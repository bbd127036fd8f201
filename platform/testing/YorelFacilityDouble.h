// A test double of the facility services the kit binds: graphics, window
// system, multimedia, help and device system. Each service is a counted
// object that answers its own id and does nothing else; the multimedia
// system hands out one audio player, the help manager counts its topics.
#pragma once

#include <string>
#include <vector>

#include "YOSCore.h"

class YOSObjectFactory;

namespace yoreldouble
{
// The ids a facility registers, by facility bit (0 graphics ... 4 device
// system); the device system includes both factories.
std::vector<YOSIID> FacilityIds(uint32_t bit);

// A new double for one facility id (one reference), or null for another id.
YOSInterface* CreateFacilityService(const YOSIID& id);

// Registers a double for every id of the facilities in the mask (bits 0 to
// 4); answers the ids it registered. Unregister them with the same list.
std::vector<YOSIID> RegisterFacilities(YOSRoot* root, uint32_t mask);
void UnregisterFacilities(YOSRoot* root, const std::vector<YOSIID>& ids);

// The media devices of a kind the multimedia manager doubles list, their
// names made through the factory (kept, not retained).
void SetMediaDevices(YOSObjectFactory* factory, uint32_t kind, const std::vector<std::wstring>& names);

// Topics the help doubles of this library were asked to show, in order.
const std::vector<std::wstring>& ShownHelpTopics();
// The key codes the window-system doubles report held (IsKeyDown).
void SetHeldKeys(const std::vector<uint32_t>& codes);
} // namespace yoreldouble
