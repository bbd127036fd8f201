// Printers as GTK enumerates them. GTK's own waiting enumeration never
// returns when every print backend answers at once, so the enumeration here
// runs without it, in a bounded loop of our own on the GTK main context.
// Call on the GTK thread, after GTK is initialised.
#pragma once

#include "YGSGraphicsCommon.h"

// Answers whether the printer is the one looked for.
typedef bool (*YGSPrinterTest)(GtkPrinter* printer, void* data);

// The first printer the test accepts, with one more reference (the caller
// unrefs it), or null when the enumeration ended or the time ran out before
// one was found. data stays the caller's: the test is not called after the
// function returns.
GtkPrinter* YGSFindPrinter(YGSPrinterTest test, void* data, int timeoutMilliseconds);
// The printer that reports itself as the default, within 5 s.
GtkPrinter* YGSFindDefaultPrinter();
