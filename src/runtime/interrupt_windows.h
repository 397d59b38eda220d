// What the Windows side of the program needs to know of the interrupt
// handling: the exit status of a program that Ctrl-C ended.
#ifndef KESTRIX_RUNTIME_INTERRUPT_WINDOWS_H_
#define KESTRIX_RUNTIME_INTERRUPT_WINDOWS_H_

#include <windows.h>

namespace kestrix {

// What Windows reports for a program that Ctrl-C ended: this program's
// own status when an interrupt ends it, and the tape program's when the
// run has to end it.
inline constexpr DWORD kControlCExit = 0xC000013A;

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_INTERRUPT_WINDOWS_H_
