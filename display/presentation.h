#pragma once
// Presentation: what the pair scheduler asks of the session it runs in. The
// presenter implements it with real drawing on its front end's canvas;
// tests record the calls.
// Every call returns at once; nothing here waits.
#include <cstdint>

class Presentation {
 public:
  virtual ~Presentation() = default;
  // Fetches the pair at the next position of the order. False: the session is
  // ending (a message box was shown and the window went), do nothing more this
  // tick. After a false result the scheduler touches nothing of itself, so the
  // window may have destroyed it meanwhile; a call after that may return false
  // again without showing anything.
  virtual bool NextPair() = 0;
  virtual void LayoutPair() = 0;            // place the block and clear the window
  virtual void DrawString(int nWhich) = 0;  // 1 or 2
  virtual void ShowTitleText() = 0;         // the three title lines (title phase 1)
  // Clears the window and draws the logo, centred (title phase 2) or at a
  // random place (logo interlude).
  virtual void ShowLogo(bool bCentred) = 0;
  // Calls the scheduler's OnWake once, when the calendar clock shows this
  // second (a one-shot timer); a later request replaces an earlier one.
  virtual void WakeAt(std::int64_t calendarSecond) = 0;
};
