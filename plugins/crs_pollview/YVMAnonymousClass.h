// The vote model's one hidden class, whose 64 students are known by their
// handsets only. The bus host makes sure of it at every start.
#pragma once

#include <cstdint>

class YVMManager;

constexpr int32_t YVM_ANONYMOUS_STUDENTS = 64;

// The first hidden class of the model is the anonymous class: it gets the
// name when it has another. Without one, a hidden class of that name is
// made with hidden students "1" to "64" on handsets 0 to 63 (a student that
// cannot be made is skipped). Failures leave the model as it is.
void YVMEnsureAnonymousClass(YVMManager* manager, const wchar_t* name);
