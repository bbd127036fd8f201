// What an installed application's manifest asks of a menu that lists it:
// the PARAM of the menu ("SYSTEM_MENU", "TOOL_MENU") with its MENU_LEVEL and
// COMMAND children.
#pragma once

#include <cstdint>
#include <string>

class YOSXMLElement;
class YOSXMLFactory;

// 0xFF: no level.
constexpr uint8_t YDK_MENU_NO_LEVEL = 0xFF;

// The level and command line of a menu PARAM: LEVEL parsed as "0x%02X" (its
// low byte), the COMMAND element written out as XML in double quotes. A
// later MENU_LEVEL or COMMAND replaces an earlier one; other children are
// ignored. Values not found leave the outputs as they were.
void YDKReadMenuParameter(YOSXMLFactory* xml, YOSXMLElement* parameter, uint8_t* level, std::wstring* commandLine);

// Whether the menu PARAM's COMMAND holds raw text that the XML writer puts
// out as it stands (CDATA, comments, processing instructions) with a '"' or
// a '>': such a command line comes apart in the core's splitting of command
// lines, which ends angle brackets at any '>'. Escaped text and attributes
// cannot.
bool YDKMenuCommandHasRawQuote(YOSXMLElement* parameter);
