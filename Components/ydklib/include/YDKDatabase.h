// The kit's helpers over the core's database service.
#pragma once

#include "YDKPtr.h"
#include "YOSDatabase.h"

// Asks the root's database factory for a new database of the type ("SQLITE")
// in place of the one the holder had, then opens the file at the path (made
// when absent). When the root has no factory the holder keeps its object and
// that one is opened. True when the holder's database opened.
bool YDKOpenDatabase(YDKPtr<YOSDatabase>& database, const wchar_t* path, const wchar_t* typeName);
