// The one place every failure is reported.
#ifndef KESTRIX_FRAME_ERROR_TRAP_H_
#define KESTRIX_FRAME_ERROR_TRAP_H_

namespace kestrix {

struct RunError;
struct RunSettings;
class Screen;

// Bell, then for a failure opening the output files the output-name
// message and a 2-second wait; otherwise the line
// "Error # <n>  Occurred at line  <group> ".
void ReportError(const RunError& error, const RunSettings& settings,
                 Screen& screen);

}  // namespace kestrix

#endif  // KESTRIX_FRAME_ERROR_TRAP_H_
