#pragma once
// Data exchange for the settings dialog's own member types: pack text, kept
// 8-bit or wide as the pack holds it, and the preference numbers, taken by
// the number-field rules (settings/number_field.h) and checked to lie in
// low..high, with the rules' message when they do not.
#include <cstdint>

#include "framework/dialog_win.h"
#include "pack/pack_text.h"

// Pack text shows with its line breaks as a visible mark (the fields have one
// line). Taking text back leaves the member alone while its control still
// shows exactly what the member showed, so neither the mark nor a conversion
// can alter it.
void DDX_Text(CDataExchange* pDX, int id, PackText& value);
void DDX_Number(CDataExchange* pDX, int id, std::int16_t& value, std::int16_t low, std::int16_t high);
