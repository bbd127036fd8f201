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

// Whether a command line made by YDKReadMenuParameter comes through the
// core's splitting of command lines as the one command word it was written
// as: inside the quotes "<...>" with no other '>' and no '"' (the writer
// escapes both in attributes and text, but not inside CDATA).
bool YDKIsWholeCommandLine(const std::wstring& commandLine);
