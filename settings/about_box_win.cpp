/*
 * Ties the About box to its dialog template, IDD_ABOUTBOX.
 */
#include "settings/about_box_win.h"

#include "res/resource.h"

CAboutBox::CAboutBox() : CDialog(IDD_ABOUTBOX) {}
