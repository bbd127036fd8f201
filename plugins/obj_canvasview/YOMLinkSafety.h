// What a link of a lesson may open on the desktop. Lessons come from
// anywhere, so a link must not start a program: web addresses only with
// http, https, ftp and mailto; files only when they are readable regular
// files that are neither executable nor launchers, and only after the user
// said yes to the full path.
#pragma once

#include <string>

class YWSWindow;

enum class YOMLinkOpen
{
    Opened,
    Declined, // the user said no
    Refused   // unsafe, missing, or the desktop would not open it
};

bool YOMIsAllowedWebAddress(const wchar_t* target);
// The absolute, resolved path of a file a link may open, or why not (log text).
bool YOMCheckLinkFile(const wchar_t* path, std::wstring* resolved, const char** refusal);
// Opens a web address, or (file) a file after asking over the parent window.
YOMLinkOpen YOMOpenLinkTarget(const wchar_t* target, bool file, YWSWindow* parent);
