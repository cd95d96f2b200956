/* Resource identifiers of Tovik.scr, shared by the resource script and the code. */
#pragma once

#define IDI_TOVIK 1
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_SETTINGS 102
#define IDD_DECK 103
#define IDC_ABOUT_VERSION 1101
#define IDC_ABOUT_PROGRAM 1102
#define IDC_ABOUT_SETTINGS 1103
#define IDC_DECK_TEXT 1201
#define IDC_DECK_LIST 1202
#define IDC_BLANK 134
#define IDB_EMBLEM 143
#define IDB_LOGO 144
