// Applying a staged update: the component manager leaves a committed tree in
// <application folder>/update and restarts the suite; before any module of
// the new run loads, that tree is moved onto the installation.
//
// 1. Every file of the tree is renamed onto the same relative path below the
//    installation (folders made 0755); no link is followed on either side,
//    and a link in the tree is refused and logged.
// 2. The files that update/system/aps_addonmanager/installed/removed_files.xml
//    lists are deleted; each location is checked again to stay below the
//    installation, and a bad one is skipped and logged.
// 3. The update folder is removed.
//
// A file that cannot be moved stops the step with an error line in the
// shared log and leaves the update folder; an interrupted step is applied
// again from 1 by the next start and gives the same tree.
#pragma once

#include <cstddef>
#include <string>

#include "YOSDebug.h"

#define YOS_UPDATE_LOG(logger, level, ...)                                                                  \
    (logger).LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, (level), YOS_LOG_FLAG_SHARED, 0, \
                       nullptr, __VA_ARGS__)

// The update folder's name below the installation.
constexpr const char YOS_UPDATE_FOLDER[] = "update";

enum class YOSUpdateResult
{
    NONE,    // no update folder waits
    APPLIED, // applied, the update folder is gone
    FAILED,  // stopped, the update folder stays for the next start
};

// Applies <installation>/update. `moveLimit` is a test seam: the step stops
// (as an interruption would) before the move after that many.
YOSUpdateResult YOSApplyStagedUpdate(const std::string& installation, YOSDebug& logger,
                                     size_t moveLimit = static_cast<size_t>(-1));
