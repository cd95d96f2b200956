#pragma once
// The module's wording of the session's messages. A module runs under a
// daemon or in a preview, where no key reaches it: the session's "(Press
// Enter ...)" hint belongs only to a window of its own. Where the session
// says only that no valid pack was selected, the module adds which file it
// tried and why it could not use it, as a Linux user needs to know.
#include <string>

// Why the file at path cannot be opened as a pack or a logo ("does not
// exist", "is a folder, not a file", "cannot be read: Permission denied"),
// or empty when a plain file is there to be read.
std::string FileProblem(const std::string& path);

// The session's message text as the module shows it: without the Enter hint
// unless bOwnWindow, and for "You need to select a valid pack!" with the
// pack's path and its FileProblem after it.
std::string ModuleMessage(const std::string& text, const std::string& packPath, bool bOwnWindow);

// The line on the window while the pack of a learner's file is made.
std::string MakingPackLine(const std::string& chosen);

// The one line written to standard error when the logo at path does not
// load and the built-in one is shown instead.
std::string LogoFallbackNote(const std::string& path);
