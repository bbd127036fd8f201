#include "YSAPageTransitionDlg.h"
