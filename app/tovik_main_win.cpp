// The one application object of Tovik.scr.
#include "app/tovik_app.h"

CTovikApp theApp;
