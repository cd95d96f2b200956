#pragma once
// What tovik-pack says when it is started on its own, with nothing to do (a
// double-click in Explorer): what it is for, how to give it a file, and
// where to read more.
#include <string>

// readme: the README's path (UTF-8), or empty when it is not beside the program.
std::string DoubleClickText(const std::string& readme);
