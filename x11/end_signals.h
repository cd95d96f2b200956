#pragma once
// The end signals (SIGTERM, the daemon's; SIGINT; SIGHUP) end the module as
// the system would, by that signal, so the daemon counts it a normal end.
// Before they do, the session gets a moment to end as on its own: the
// window's loop sees the signal on a pipe and returns, and the session
// writes the learner's last place. Whatever the module is doing when the
// signal comes (reading a file, decoding a picture, waiting on the server),
// the signal ends it kGraceMilliseconds later at the most.
#include <atomic>

class EndSignals {
 public:
  static constexpr int kGraceMilliseconds = 1000;

  // Installs the handling for the process's life. Called first thing in
  // main, before any other thread starts, so that every thread keeps the
  // signals blocked and only the waiting thread takes them.
  static EndSignals& Install();

  // Readable once an end signal came (-1 when no pipe could be made: the
  // signals then end the module at once).
  int Fd() const { return m_pipe[0]; }
  // Where the session has ended: ends the process by the signal that came,
  // if one did; returns otherwise.
  void EndIfSignalled() const;

 private:
  EndSignals();
  void Wait();

  int m_pipe[2] = {-1, -1};
  std::atomic<int> m_signal{0};
};
