// The tape program on Windows: Tape.com or Tape.exe found beside this
// program or on PATH, started with CreateProcessW in a process group of its
// own, handed only the handles it needs.
#include <windows.h>

#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/file_system.h"
#include "runtime/interrupt.h"
#include "runtime/interrupt_windows.h"
#include "runtime/run_error.h"
#include "volumes/tape_program.h"
#include "volumes/tape_program_common.h"

namespace kestrix {
namespace {

class TickClock : public StopClock {
 public:
  double Seconds() override { return MonotonicSeconds(); }
};

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The folder this program was started from, with its trailing separator;
// empty when the system cannot say.
std::wstring ProgramFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(name.size());
    DWORD got = GetModuleFileNameW(nullptr, name.data(), size);
    if (got == 0) return {};
    if (got < size) {
      name.resize(got);
      break;
    }
    name.resize(name.size() * 2);
  }
  std::size_t separator = name.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  return name.substr(0, separator + 1);
}

// Tape.com, then Tape.exe, in `directory` (with its trailing separator).
std::wstring TapeProgramIn(const std::wstring& directory) {
  for (const wchar_t* name : {L"Tape.com", L"Tape.exe"}) {
    std::wstring candidate = directory + name;
    if (IsFile(candidate)) return candidate;
  }
  return {};
}

// The tape program beside kestrix.exe, as Windows finds a program's own
// companions, so that the unpacked folder works from anywhere without
// being on PATH; then in each directory of PATH, in order. Tape.com before
// Tape.exe in each; never a batch file, which would bring a command
// interpreter back, and never the current directory unless PATH names it.
std::wstring FindTapeProgram() {
  std::wstring beside = ProgramFolder();
  if (!beside.empty()) {
    std::wstring program = TapeProgramIn(beside);
    if (!program.empty()) return program;
  }
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring directory = path.substr(start, end - start);
    start = end + 1;
    if (directory.size() >= 2 && directory.front() == L'"' &&
        directory.back() == L'"') {
      directory = directory.substr(1, directory.size() - 2);
    }
    if (directory.empty()) continue;
    if (directory.back() != L'\\' && directory.back() != L'/') {
      directory += L'\\';
    }
    std::wstring program = TapeProgramIn(directory);
    if (!program.empty()) return program;
  }
  return {};
}

// The handles and the attribute list, released however the call is left.
struct StartSetup {
  // The run's own, which it goes on holding; a start that fails discards
  // it.
  HANDLE listing = INVALID_HANDLE_VALUE;
  HANDLE output_read = nullptr;  // the tape program's standard error
  HANDLE output_write = nullptr;
  std::vector<char> attribute_bytes;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes = nullptr;
  ~StartSetup() {
    for (HANDLE handle : {output_read, output_write}) {
      if (handle) CloseHandle(handle);
    }
    if (attributes) DeleteProcThreadAttributeList(attributes);
  }
};

// The running tape program: its output passed on, its end waited for, and
// stopped when the run is interrupted.
class RunningProgram {
 public:
  RunningProgram(PROCESS_INFORMATION info, HANDLE output,
                 TapeProgramWatcher& watcher)
      : info_(info), output_(output), watcher_(watcher) {}
  ~RunningProgram() {
    // Left early: the program is not left running behind the run's back.
    if (!ended_) {
      TerminateProcess(info_.hProcess, kControlCExit);
      WaitForSingleObject(info_.hProcess, INFINITE);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  DWORD WaitFor() {
    for (;;) {
      StopIfAsked();
      DWORD waited = WaitForSingleObject(info_.hProcess, 10);
      PassOutputOn();
      if (waited != WAIT_TIMEOUT) {
        ended_ = true;
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        PassOutputOn();
        return code;
      }
      watcher_.OnWake();
    }
  }

  bool Stopped() const { return stop_.asked(); }

 private:
  // Ctrl-Break to its group on the first interrupt; ended when it has not
  // stopped in the grace period or the user asked again.
  void StopIfAsked() {
    if (!InterruptPending()) return;
    if (stop_.AskNow() &&
        !GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, info_.dwProcessId)) {
      stop_.NoGrace();
    }
    if (stop_.EndNow(InterruptedAgain())) {
      TerminateProcess(info_.hProcess, kControlCExit);
    }
  }

  void PassOutputOn() {
    for (;;) {
      DWORD waiting = 0;
      if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &waiting, nullptr) ||
          waiting == 0) {
        return;
      }
      char bytes[4096];
      DWORD got = 0;
      DWORD want = waiting < sizeof bytes ? waiting : sizeof bytes;
      if (!ReadFile(output_, bytes, want, &got, nullptr) || got == 0) return;
      watcher_.OnOutput(std::string_view(bytes, got));
    }
  }

  PROCESS_INFORMATION info_;
  HANDLE output_;
  TapeProgramWatcher& watcher_;
  bool ended_ = false;
  TickClock clock_;
  TapeProgramStop stop_{clock_};
};

// Raises the failure to start the program, leaving no listing behind.
[[noreturn]] void FailToStart(ListingCapture& listing, DWORD failure) {
  listing.Discard();
  Raise(failure == ERROR_NOT_ENOUGH_MEMORY || failure == ERROR_OUTOFMEMORY
            ? kOutOfMemory
            : kIllegalFunctionCall,
        static_cast<int>(failure), "Tape");
}

}  // namespace

unsigned RunTapeProgram(std::string_view volume_text, ListingCapture& listing,
                        TapeProgramWatcher& watcher) {
  StartSetup setup;
  // The listing is written into the run's own file, held open by the run:
  // never one opened by a name the tape program may have changed.
  setup.listing = reinterpret_cast<HANDLE>(listing.file());
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  if (!CreatePipe(&setup.output_read, &setup.output_write, &security, 0)) {
    FailToStart(listing, GetLastError());
  }
  std::wstring program = FindTapeProgram();
  if (program.empty()) {
    listing.Discard();
    RaiseSaying(kIllegalFunctionCall, "Tape",
                "not found beside kestrix.exe or on PATH");
  }

  // Only these are inherited, whatever else the run has open.
  std::vector<HANDLE> inherited = {setup.listing, setup.output_write};
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  bool pass_input =
      input != nullptr && input != INVALID_HANDLE_VALUE &&
      SetHandleInformation(input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  if (pass_input) inherited.push_back(input);
  for (HANDLE handle : {setup.listing, setup.output_write}) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  setup.attribute_bytes.resize(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(
      setup.attribute_bytes.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    FailToStart(listing, GetLastError());
  }
  setup.attributes = attributes;
  if (!UpdateProcThreadAttribute(
          attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
          inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
    FailToStart(listing, GetLastError());
  }

  STARTUPINFOEXW start{};
  start.StartupInfo.cb = sizeof start;
  start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  start.StartupInfo.hStdInput = pass_input ? input : nullptr;
  start.StartupInfo.hStdOutput = setup.listing;
  start.StartupInfo.hStdError = setup.output_write;
  start.lpAttributeList = attributes;
  std::wstring command;
  for (const std::string& word : TapeArguments(volume_text)) {
    if (!command.empty()) command += L' ';
    for (char c : word) command += static_cast<wchar_t>(c);
  }
  PROCESS_INFORMATION info{};
  BOOL started =
      CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                     CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT,
                     nullptr, nullptr, &start.StartupInfo, &info);
  DWORD failure = GetLastError();
  if (pass_input) SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
  // The run goes on holding the listing: no later program inherits it.
  SetHandleInformation(setup.listing, HANDLE_FLAG_INHERIT, 0);
  if (!started) FailToStart(listing, failure);
  CloseHandle(setup.output_write);
  setup.output_write = nullptr;

  DWORD code;
  bool stopped;
  {
    RunningProgram running(info, setup.output_read, watcher);
    code = running.WaitFor();
    stopped = running.Stopped();
  }
  CheckInterrupt();
  // A program ended by a crash or by someone else has left a cut-short
  // listing.
  if (!stopped && (code & 0xC0000000) == 0xC0000000) Raise(kDeviceIoError);
  return code;
}

}  // namespace kestrix
