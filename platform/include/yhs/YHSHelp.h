// The help service as the kit's help facility binds it.
#pragma once

#include "YOSInterface.h"

class YHSHelpManager : public YOSInterface
{
public:
    // Opens the help page of a topic (a help page path).
    virtual YOSBOOL ShowHelp(const wchar_t* topic) = 0;
};
