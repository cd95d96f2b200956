#pragma once
// Presenter: one screen-saving session, whatever window it runs on. It owns
// the session: the pack and its order, the seed, the layout and the fonts'
// sizes, the title and the logo, and the pair scheduler, and it draws what
// the scheduler asks for on a canvas its front end lends it for each drawing.
//
// A front end (the Windows display window, the X11 module's window) only
//   - makes the canvas, the fonts and the timers (FrontEnd below);
//   - forwards its paints (OnPaint), its two timers' ticks (OnTimer), the
//     one-shot wake-up the presenter asked for (OnWake) and size changes
//     (OnResize);
//   - shows a message of the session when told (FrontEnd::ShowMessage) and
//     ends the run in its own way. After a message nothing more is drawn:
//     every later event is ignored.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/canvas.h"
#include "display/layout.h"
#include "display/pair_progress.h"
#include "display/presentation.h"
#include "display/scheduler.h"
#include "display/title_logo.h"
#include "pack/image_name.h"
#include "pack/pack_progress.h"
#include "pack/pack_session.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/random_source.h"

// What the presenter asks of the window it runs on.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Runs draw on a canvas over the presentation area, taken for this one
  // drawing and released afterwards.
  virtual void Draw(const std::function<void(Canvas&)>& draw) = 0;
  // The display's vertical pixels per logical inch, as it is now.
  virtual int PixelsPerInch() = 0;
  // Makes the label font and the 14 string fonts (at set-up), the title and
  // the logo lines' fonts (at each title, where they do not exist yet).
  virtual void MakeStringFonts(int /*pixelsPerInch*/) {}
  virtual void MakeTitleFonts(int /*pixelsPerInch*/) {}
  // Loads the logo file for the canvas to draw; its size, or nothing when it
  // does not load.
  virtual std::optional<CanvasPoint> LoadLogo(const std::string& path) = 0;
  // How far the logo lines stand in from the logo's corner, for a logo
  // of that width (0: at the corner).
  virtual int LogoLinesInset(int /*logoWidth*/) const { return 0; }
  // The message shown when the logo does not load.
  virtual std::string LogoFailedText(const std::string& path) const = 0;
  // Shows a message of the session (the presenter is stopped already), its
  // text in UTF-8: a pack is named by its long name, in any script. The
  // presenter may have been destroyed when it returns.
  virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
  // Puts what was drawn on the screen now: the first title lines show
  // while the rest of the set-up is done.
  virtual void Flush() {}
  // Calls OnWake once, after this many milliseconds; a later request
  // replaces an earlier one.
  virtual void WakeAfter(int milliseconds) = 0;
};

struct PresenterSettings {
  // A partner string that falls due after a title sequence (a repaint wiped
  // its first string) is drawn on the title's logo; false: it is left out,
  // and nothing of that pair is drawn over the logo.
  bool bPartnerAfterTitle = true;
};

class Presenter final : public Presentation {
 public:
  // The wake-up's bounds, in milliseconds: the shortest a window timer takes,
  // and the longest wait (the presenter asks again when it comes early).
  static constexpr int kShortestWakeMs = 10;
  static constexpr int kLongestWakeMs = 10000;

  Presenter(FrontEnd& frontEnd, const Clock& clock, FileSystem& files, ImageMeasurer& measurer,
            PresenterSettings settings = {});
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // The whole set-up: Begin, then CompleteSetUp. False after a message.
  bool InitDisplay(const std::string& packPath, const std::string& logoPath, RandomSource& random,
                   ProgressStore* progress = nullptr);
  // The session's inputs: the pack file (its folder holds the pictures), the
  // logo file, the random source every draw of the session takes from,
  // which the front end owns (SeedFromMinute seeds it), and the learner's
  // progress store, which the front end owns too and keeps until the
  // presenter ends (nullptr, or a store that is off: each session starts
  // its own order afresh; the stored round is looked up at the first pair,
  // so the title never waits for it). Reads the pack and makes the order
  // and the schedule: enough for the title. False after a message.
  bool Begin(const std::string& packPath, const std::string& logoPath, RandomSource& random,
             ProgressStore* progress = nullptr);
  // The fonts, the layout and the logo; done at the first drawing that needs
  // them when the front end has not asked for it before. False after a
  // message.
  bool CompleteSetUp();

  // The window was painted (the front end has blackened what it repaints):
  // client is the presentation area's rectangle as it is now. The title
  // sequence follows on the next tick.
  void OnPaint(const CanvasRect& client);
  // A tick of timer nIDEvent. False for a timer that is not the scheduler's
  // while the session runs (the front end gives it its default processing);
  // once a message has stopped the session, true for every timer: nothing of
  // the session's is left to process.
  bool OnTimer(unsigned nIDEvent);
  // The wake-up asked for with FrontEnd::WakeAfter.
  void OnWake();
  // The presentation area changed size: the layout is set up again.
  void OnResize(const CanvasRect& client);

  // A message was shown: the presenter draws nothing more.
  bool Stopped() const { return m_bStopped; }
  const PairLayout& Layout() const { return m_layout; }
  const TitleScreen& Title() const { return m_title; }
  // The pack, its order and the current pair.
  const PackSession& Pack() const { return m_pack; }

  // What the scheduler asks for.
  bool NextPair() override;
  void LayoutPair() override;
  void DrawString(int nWhich) override;
  void ShowTitleText() override;
  void ShowLogo(bool bCentred) override;
  void WakeAt(std::int64_t calendarSecond) override;

 private:
  // Stops the presenter, then lets the front end show the message.
  class SessionMessages final : public MessageSink {
   public:
    explicit SessionMessages(Presenter& presenter) : m_presenter(presenter) {}
    void Show(const std::string& text, MessageIcon icon) override;
    void ShowWide(const std::u16string& text, MessageIcon icon) override;

   private:
    Presenter& m_presenter;
  };

  PairView CurrentPair() const;

  FrontEnd& m_frontEnd;
  const Clock& m_clock;
  FileSystem& m_files;
  ImageMeasurer& m_measurer;
  PresenterSettings m_settings;

  PackSession m_pack;
  std::unique_ptr<PairProgress> m_progress;  // from Begin on; ends before m_pack, which it writes from
  bool m_bProgressBegun = false;             // the stored round was looked up (at the first pair)
  std::string m_strLogoPath;
  RandomSource* m_random = nullptr;  // the front end's, from Begin on
  PairLayout m_layout;  // client size, font heights, label width, the block
  TitleScreen m_title;  // title and logo heights, widths and credits
  PairScheduler m_scheduler;
  SessionMessages m_messages{*this};
  bool m_bBegun = false;     // the pack is read and the schedule set
  bool m_bComplete = false;  // the layout and the logo are set up
  bool m_bStopped = false;   // a message was shown
  bool m_bPairShown = false; // the current pair's block is on the window
};
