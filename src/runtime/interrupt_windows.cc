// Interrupts on Windows: Ctrl-C and Ctrl-Break at the console, and the
// console window being closed.
#include "runtime/interrupt_windows.h"

#include <windows.h>

#include <atomic>

#include "runtime/interrupt.h"

namespace kestrix {
namespace {

std::atomic<int> interrupt_count{0};
void (*emergency_restore)() = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (interrupt_count < 2) ++interrupt_count;
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // The process ends when this returns: the run is given the few
      // seconds Windows allows to write its records out.
      interrupt_count = 2;
      Sleep(4000);
      return TRUE;
    default:
      return FALSE;
  }
}

// A crash still gives the console back before Windows reports it.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  if (emergency_restore) emergency_restore();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void CatchInterrupts(void (*emergency)()) {
  emergency_restore = emergency;
  // A program started with Ctrl-C turned off (in a process group of its
  // own) keeps it off: the handler is then not called for it.
  SetConsoleCtrlHandler(OnControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
}

bool InterruptPending() { return interrupt_count > 0; }

int InterruptExitStatus() {
  return InterruptPending() ? static_cast<int>(kControlCExit) : 0;
}

bool InterruptedAgain() { return interrupt_count >= 2; }

void CheckInterrupt() {
  if (InterruptPending()) throw Interrupted{};
}

void EndAsInterrupted() { ExitProcess(kControlCExit); }

}  // namespace kestrix
