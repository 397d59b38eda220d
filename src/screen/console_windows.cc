// Consoles on Windows: live drawing through virtual-terminal sequences
// with the same cell-by-cell painter as a POSIX terminal, or through
// WriteConsoleOutputW where the console takes no such sequences; and,
// when standard output is no console, the final screen as text.
#include <windows.h>

#include <array>
#include <string>
#include <thread>

#include "runtime/cp437.h"
#include "runtime/environment.h"
#include "screen/ansi_painter.h"
#include "screen/console.h"
#include "screen/console_common.h"
#include "screen/screen.h"

namespace kestrix {
namespace {

// What the console needs to be given back; written once before the crash
// handler can read it.
struct SavedConsole {
  HANDLE output = nullptr;
  DWORD mode = 0;
  UINT code_page = 0;
  WORD attributes = 0x07;
  bool vt = false;
  volatile LONG saved = 0;
};
SavedConsole saved_console;

// The colours reset and the cursor shown, in the wide characters the
// console is written in; made before any handler can need them.
constexpr auto kGiveBack = [] {
  std::array<wchar_t, kColoursOff.size() + kShowCursor.size()> wide{};
  std::size_t at = 0;
  for (std::string_view part : {kColoursOff, kShowCursor}) {
    for (char c : part) wide[at++] = static_cast<wchar_t>(c);
  }
  return wide;
}();

void GiveConsoleBack() {
  if (saved_console.saved == 0) return;
  if (saved_console.vt) {
    DWORD written;
    WriteConsoleW(saved_console.output, kGiveBack.data(),
                  static_cast<DWORD>(kGiveBack.size()), &written, nullptr);
  } else {
    SetConsoleTextAttribute(saved_console.output, saved_console.attributes);
  }
  SetConsoleMode(saved_console.output, saved_console.mode);
  SetConsoleOutputCP(saved_console.code_page);
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                 static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      out.data(), size);
  return out;
}

// The visible part of the console's buffer, in rows and columns.
SMALL_RECT ConsoleWindow(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) {
    return {0, 0, kColumns - 1, kRows - 1};
  }
  return info.srWindow;
}

// The parts both live consoles share: the bell, the tone, the wait, and
// giving the console back.
class LiveConsole : public Console {
 public:
  explicit LiveConsole(HANDLE output) : output_(output) {}

  void Bell() override {
    tone_.AwaitEnd();
    MessageBeep(0xFFFFFFFF);
  }

  // Beep waits for its tone to end: it sounds from a thread of its own.
  void Tone(int frequency, int ticks) override {
    DWORD milliseconds = static_cast<DWORD>(ticks * 1000 / kTicksPerSecond);
    std::thread([frequency, milliseconds] {
      Beep(static_cast<DWORD>(frequency), milliseconds);
    }).detach();
    tone_.Started(ticks);
  }

  void Wait(int ticks) override {
    WaitTicks(ticks, [this] {
      if (last_screen_ && WindowChanged()) Present(*last_screen_);
    });
  }

 protected:
  // Once, whether by Close or by the destructor.
  void GiveBack() {
    if (given_back_) return;
    given_back_ = true;
    GiveConsoleBack();
    saved_console.saved = 0;
  }

  bool WindowChanged() {
    SMALL_RECT now = ConsoleWindow(output_);
    bool changed = now.Left != window_.Left || now.Top != window_.Top ||
                   now.Right != window_.Right || now.Bottom != window_.Bottom;
    window_ = now;
    return changed;
  }
  int Rows() const { return window_.Bottom - window_.Top + 1; }
  int Columns() const { return window_.Right - window_.Left + 1; }

  HANDLE output_;
  SMALL_RECT window_{};
  const Screen* last_screen_ = nullptr;
  ToneClock tone_;

 private:
  bool given_back_ = false;
};

class VtConsole : public LiveConsole {
 public:
  VtConsole(HANDLE output, PaintStyle style)
      : LiveConsole(output), painter_(style) {
    WindowChanged();
    painter_.Resize(Rows(), Columns());
  }
  ~VtConsole() override { GiveBack(); }

  void Present(const Screen& screen) override {
    last_screen_ = &screen;
    if (WindowChanged()) painter_.Resize(Rows(), Columns());
    Write(painter_.Paint(screen));
  }

  void Overwritten() override { painter_.Invalidate(); }

  bool Close(const Screen& screen) override {
    Present(screen);
    bool written = Write(painter_.PlaceCursor(screen));
    GiveBack();
    return written;
  }

 private:
  bool Write(std::string_view utf8) {
    std::wstring text = Wide(utf8);
    DWORD written = 0;
    return WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()),
                         &written, nullptr) &&
           written == text.size();
  }

  AnsiPainter painter_;
};

// The character a cell shows, as the console takes it.
wchar_t CellCharacter(unsigned char code) {
  std::wstring glyph = Wide(Cp437Glyph(code));
  return glyph.empty() ? L' ' : glyph[0];
}

// A console without virtual-terminal sequences: the cells written with
// their attribute bytes, where a blinking cell shows a bright background.
class CellConsole : public LiveConsole {
 public:
  explicit CellConsole(HANDLE output) : LiveConsole(output) { WindowChanged(); }
  ~CellConsole() override { GiveBack(); }

  void Present(const Screen& screen) override {
    last_screen_ = &screen;
    WindowChanged();
    int rows = Rows() < kRows ? Rows() : kRows;
    int columns = Columns() < kColumns ? Columns() : kColumns;
    if (rows <= 0 || columns <= 0) return;
    CHAR_INFO cells[kRows * kColumns];
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const Cell& cell = screen.At(row + 1, column + 1);
        CHAR_INFO& out = cells[row * columns + column];
        out.Char.UnicodeChar = CellCharacter(cell.character);
        out.Attributes = cell.attribute;
      }
    }
    SMALL_RECT region{window_.Left, window_.Top,
                      static_cast<SHORT>(window_.Left + columns - 1),
                      static_cast<SHORT>(window_.Top + rows - 1)};
    ok_ = WriteConsoleOutputW(
              output_, cells,
              {static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, {0, 0},
              &region) != 0;
  }

  void Overwritten() override {}

  bool Close(const Screen& screen) override {
    Present(screen);
    int row = screen.Row() < Rows() ? screen.Row() : Rows();
    int column = screen.Column() < Columns() ? screen.Column() : Columns();
    SetConsoleCursorPosition(output_,
                             {static_cast<SHORT>(window_.Left + column - 1),
                              static_cast<SHORT>(window_.Top + row - 1)});
    GiveBack();
    return ok_;
  }

 private:
  bool ok_ = true;
};

// Not a console: the final screen as 25 lines of UTF-8 text, each ended
// with CR LF.
class TranscriptConsole : public Console {
 public:
  void Present(const Screen&) override {}
  void Bell() override {}
  void Tone(int, int) override {}
  void Wait(int ticks) override {
    WaitTicks(ticks, [] {});
  }
  void Overwritten() override {}
  bool Close(const Screen& screen) override {
    std::string text = TranscriptText(screen, Glyphs::kUtf8, "\r\n");
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string_view left = text;
    while (!left.empty()) {
      DWORD put = 0;
      if (!WriteFile(output, left.data(), static_cast<DWORD>(left.size()), &put,
                     nullptr) ||
          put == 0) {
        return false;
      }
      left.remove_prefix(put);
    }
    return true;
  }
};

// Whether this is Wine, whose ntdll alone has wine_get_version. Wine's
// console takes the virtual-terminal mode but does not carry the sequences
// out faithfully, so the screen comes out torn; the cells it draws well.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr &&
         GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

void Nap(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

int KeysWaiting() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    return -1;
  }
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(input, &count) || count == 0) return 0;
  INPUT_RECORD records[128];
  DWORD got = 0;
  if (!PeekConsoleInputW(input, records, count < 128 ? count : 128, &got)) {
    return 0;
  }
  int keys = 0;
  for (DWORD i = 0; i < got; ++i) {
    if (records[i].EventType == KEY_EVENT &&
        records[i].Event.KeyEvent.bKeyDown) {
      ++keys;
    }
  }
  return keys;
}

std::unique_ptr<Console> OpenConsole() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) {
    return std::make_unique<TranscriptConsole>();
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  saved_console.output = output;
  saved_console.mode = mode;
  saved_console.code_page = GetConsoleOutputCP();
  if (GetConsoleScreenBufferInfo(output, &info)) {
    saved_console.attributes = info.wAttributes;
  }
  saved_console.vt =
      !UnderWine() &&
      SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT |
                                 ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                 DISABLE_NEWLINE_AUTO_RETURN) != 0;
  // The handler looks at `saved` first: the rest is all there by then.
  MemoryBarrier();
  saved_console.saved = 1;
  if (!saved_console.vt) return std::make_unique<CellConsole>(output);
  SetConsoleOutputCP(CP_UTF8);
  return std::make_unique<VtConsole>(
      output,
      PaintStyle{.colour = Environment("NO_COLOR").empty(), .utf8 = true});
}

void GiveTerminalBackAtOnce() { GiveConsoleBack(); }

}  // namespace kestrix
