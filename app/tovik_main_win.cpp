// The one application object of Tovik.scr.
#include "app/tovik_app_win.h"

CTovikApp theApp;
