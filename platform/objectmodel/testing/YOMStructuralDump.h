// A stable text of a model tree for tests: one line per object (kind,
// record, kind data), its metadata entries and its children indented below
// it. Ids and id texts appear only when asked, so that a copy dumps like
// its original.
#pragma once

#include <string>

class YOMObject;

constexpr unsigned YOM_DUMP_IDS = 0x1;

std::string YOMStructuralDump(YOMObject* object, unsigned options = 0);
