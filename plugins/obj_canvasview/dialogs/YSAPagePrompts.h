// The page-selection and password dialogs as the document manager's
// prompts: the module registers them while it runs.
#pragma once

void YSARegisterPagePrompts();
void YSAUnregisterPagePrompts();
