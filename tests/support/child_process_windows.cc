#include <windows.h>

#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>

#include "child_process.h"
#include "scratch_dir.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), size);
  return out;
}

std::string TempFile() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path name = fs::temp_directory_path() /
                  ("kestrix-out-" + std::to_string(random() % 1000000000));
  WriteFile(name.string(), "");
  return name.string();
}

HANDLE Inherited(const std::string& name, bool write) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  HANDLE handle = CreateFileW(
      Wide(name).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security,
      write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + name + " for the child");
  }
  return handle;
}

// The program as the child's PATH finds it. The build's kestrix.exe is
// run as its copy alone in a folder: beside the stand-in Tape.exe it would
// take that one before the tape program the test put on PATH.
std::string Find(std::string program, const std::string& path) {
  if (fs::path(program).extension().empty()) program += ".exe";
  if (program == BinDir() + "/kestrix.exe") {
    return std::string(KESTRIX_ALONE_DIR) + "/kestrix.exe";
  }
  if (program.find_first_of("\\/") != std::string::npos) return program;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    fs::path candidate = fs::path(path.substr(start, end - start)) / program;
    if (fs::is_regular_file(candidate)) return candidate.string();
    start = end + 1;
  }
  return program;
}

// The environment of this process with the child's changes, as the block
// CreateProcessW takes: sorted, each entry ended by a zero.
std::wstring Environment(const ChildOptions& options, const std::string& path) {
  std::map<std::wstring, std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    std::wstring text(entry);
    std::size_t equals = text.find(L'=', 1);
    std::wstring name = text.substr(0, equals);
    // Names are the same whatever their case.
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    entries[name] = text;
  }
  FreeEnvironmentStringsW(block);
  entries.erase(L"TAPE");
  entries[L"PATH"] = L"PATH=" + Wide(path);
  for (const std::string& entry : options.environment) {
    std::wstring text = Wide(entry);
    std::wstring name = text.substr(0, text.find(L'='));
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    entries[name] = text;
  }
  std::wstring out;
  for (const auto& [name, text] : entries) {
    out += text;
    out += L'\0';
  }
  out += L'\0';
  return out;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv,
             const ChildOptions& options) {
  if (options.before_exec) {
    throw std::runtime_error("before_exec is for POSIX children only");
  }
  out_file_ = TempFile();
  err_file_ = TempFile();
  std::string path = options.path.empty() ? BinDir() : options.path;
  char system[MAX_PATH];
  if (GetSystemDirectoryA(system, MAX_PATH) > 0) {
    path += ";" + std::string(system);
  }
  // Each argument as it is, quoted only when it holds a space among other
  // characters: the program takes its command line as typed (a lone quote
  // of /D" too), and blank arguments are blanks of that line.
  std::wstring command;
  for (const std::string& argument : argv) {
    if (!command.empty()) command += L' ';
    bool quote = argument.find(' ') != std::string::npos &&
                 argument.find_first_not_of(' ') != std::string::npos;
    command += quote ? L"\"" + Wide(argument) + L"\"" : Wide(argument);
  }
  HANDLE in = Inherited(options.input.empty() ? "NUL" : options.input, false);
  // A handle open for reading refuses every write.
  HANDLE out = Inherited(out_file_, !options.unwritable_output);
  HANDLE err = Inherited(err_file_, true);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  std::wstring environment = Environment(options, path);
  std::wstring program = Wide(Find(argv[0], path));
  PROCESS_INFORMATION info{};
  BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr,
                                nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                environment.data(), nullptr, &start, &info);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start " + argv[0]);
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  pid_ = static_cast<int>(info.dwProcessId);
}

Child::~Child() {
  if (process_) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
  }
  DeleteFileW(Wide(out_file_).c_str());
  DeleteFileW(Wide(err_file_).c_str());
}

ChildResult Child::Wait() {
  ChildResult result;
  WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  CloseHandle(process_);
  process_ = nullptr;
  pid_ = -1;
  result.status = static_cast<int>(code);
  result.out = ReadFile(out_file_);
  result.err = ReadFile(err_file_);
  return result;
}

}  // namespace kestrix
