// The one place every failure is reported.
#ifndef KESTRIX_FRAME_ERROR_TRAP_H_
#define KESTRIX_FRAME_ERROR_TRAP_H_

namespace kestrix {

struct RunError;
class Screen;

// Bell, then for a failure opening the output files the output-name
// message on the text window's first row and a 2-second wait; otherwise the
// line "Error # <n>  Occurred at line  <group> ".
void ReportError(const RunError& error, int start_row, Screen& screen);

}  // namespace kestrix

#endif  // KESTRIX_FRAME_ERROR_TRAP_H_
