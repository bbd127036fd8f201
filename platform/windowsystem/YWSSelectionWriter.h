// Answers other clients' requests for this process's selection data in
// place of GTK 2, which sends data over 256 KiB in 256 KiB steps (INCR),
// each waiting for the requestor, the X server and this process to wake up
// in turn, keeps a second copy of the data meanwhile, and ends the program
// on the X error of a step sent to a requestor's window that has gone.
// Here data up to 1 MiB goes in one property, larger data in 1 MiB steps
// (16 MiB in 17 round trips instead of 65; larger steps were no faster),
// and a failed step only ends its transfer. GTK still answers everything else (TARGETS, TIMESTAMP, MULTIPLE,
// targets the process does not hold). GTK thread only.
#pragma once

#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace ywsselection
{
enum class Answer
{
    kNotOurs, // GTK answers
    kData,    // bytes hold the data
    kNone,    // ours, but there is no data: the request is refused
};

// The answer for a target of the selection while this process owns it.
using Render = std::function<Answer(const std::string& target, std::string* bytes)>;

// Takes over the answers of `selection` (e.g. "CLIPBOARD") that `render`
// gives, for requests that reach `owner`, the widget GTK owns the selection
// with. Called again, it replaces the render function.
void ServeSelection(GtkWidget* owner, const char* selection, Render render);
// Lets go of the owner widget and every transfer in progress (the window
// system's shutdown).
void StopServing();
} // namespace ywsselection
