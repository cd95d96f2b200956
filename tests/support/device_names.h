/*
 * Pairs sample paths with the verdict expected for each, as constant data a test can loop over.
 */
#pragma once
// The device-name rule's cases, one table for both builds.
struct DeviceNameCase {
  const char* path;
  bool device;
};

// The last component up to its first dot decides: "nul.tar.gz" is a device, "NUL\\words.pac" is
// not, since NUL is a folder there. COM followed by a superscript one appears twice, as UTF-8 and
// as a single byte.
inline constexpr DeviceNameCase kDeviceNameCases[] = {
    {"NUL", true},           {"nul", true},          {"CON", true},
    {"COM1", true},          {"com9", true},         {"LPT3", true},
    {"PRN", true},           {"AUX", true},          {"CONIN$", true},
    {"conout$", true},       {"nul.pac", true},      {"NUL ", true},
    {" nul", true},          {"NUL.", true},         {"nul.tar.gz", true},
    {"COM1:", true},         {"C:NUL", true},        {"C:\\packs\\con.pac", true},
    {"/tmp/packs/aux", true}, {"folder/LPT1.txt", true}, {"COM\xC2\xB9", true},
    {"COM\xB9", true},       {"\\\\.\\C:\\x.pac", true}, {"\\\\.\\pipe\\tovik", true},
    {"//./COM1", true},      {"\\\\?\\GLOBALROOT\\Device\\Null", true},
    {"COM0", false},         {"COM10", false},       {"LPT", false},
    {"nullity.pac", false},  {"console.pac", false}, {"con-words.pac", false},
    {"NUL\\words.pac", false}, {"words.pac", false}, {"\\\\?\\C:\\packs\\words.pac", false},
    {"C:\\packs\\comics.pac", false}, {"", false},   {"..", false},
};
