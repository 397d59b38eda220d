// The one place every failure is reported.
#ifndef KESTRIX_FRAME_ERROR_TRAP_H_
#define KESTRIX_FRAME_ERROR_TRAP_H_

#include <string>
#include <string_view>

namespace kestrix {

struct RunError;
class Screen;

// Bell, then for a failure opening the output files the output-name
// message on the text window's first row and a 2-second wait; otherwise the
// line "Error # <n>  Occurred at line  <group> ".
void ReportError(const RunError& error, int start_row, Screen& screen);

// The same failure in one line for standard error, with the line end:
// "kestrix: <tape name>: error <n> (<meaning>) at line <group>", or for a
// failed system call "kestrix: <file>: <the system's words> (error <n> at
// line <group>)". Control codes in the tape name or the file show as "?".
std::string FailureLine(const RunError& error, std::string_view tape_name);

}  // namespace kestrix

#endif  // KESTRIX_FRAME_ERROR_TRAP_H_
