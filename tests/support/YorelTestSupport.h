// Helpers shared by the tests of every component.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "YOSInterface.h"

namespace yoreltest
{
// How an object kind counts its references.
enum class Counting
{
    Counted,   // Retain/Release change the count
    NotCounted // Retain/Release answer 1 and change nothing (the logger)
};

// Checks the interface contract on one object: every listed id is answered
// (and the YOSInterface id always), QueryInterface is reflexive and symmetric
// (every answered interface leads back to the same object), an unknown id
// answers 0 with null, and the counts balance.
void ExpectInterfaceContract(YOSInterface* object, std::initializer_list<YOSIID> answered,
                             Counting counting = Counting::Counted);

// Waits until `condition` holds or the deadline passes; answers the last value.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(20));

// For a core's start or stop seen from a test: it loads or ends its plug-ins,
// under the sanitizer many times slower on a busy machine than alone.
constexpr std::chrono::seconds kCoreRunDeadline{120};

// The staged installation tree and the source tree, from the test environment.
std::string StageDir();
std::string SourceDir();
} // namespace yoreltest
