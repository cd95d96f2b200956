#include "x11/end_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

sigset_t Ending() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal);
  return ending;
}

[[noreturn]] void EndBy(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);  // pending in this thread until it is unblocked
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal);  // not reached: the signal's default action ends the process
}

}  // namespace

EndSignals& EndSignals::Install() {
  static EndSignals* const installed = new EndSignals;  // never destroyed: its thread waits to the end
  return *installed;
}

EndSignals::EndSignals() {
  // The system's action, even when whoever started the module ignored them;
  // blocked, so that they wait for the thread below.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
  if (::pipe2(m_pipe, O_CLOEXEC) != 0) {
    const sigset_t ending = Ending();
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    return;
  }
  const sigset_t ending = Ending();
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  std::thread([this] { Wait(); }).detach();
}

void EndSignals::Wait() {
  const sigset_t ending = Ending();
  int signal = 0;
  while (sigwait(&ending, &signal) != 0) {
  }
  m_signal = signal;
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(m_pipe[1], &byte, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(kGraceMilliseconds));
  EndBy(signal);
}

void EndSignals::EndIfSignalled() const {
  if (const int signal = m_signal) EndBy(signal);
}
