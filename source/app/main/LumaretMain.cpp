#include "app/LumaretApp.h"

wxIMPLEMENT_APP(LumaretApp);
