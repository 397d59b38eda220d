// A fake Tape program for the tests, the same on every system: it does
// what the steps file named by FAKE_TAPE_STEPS says, one step a line:
//   stdout <text>       writes the text (C escapes: \r \n \b \t \\ \ooo)
//   stderr <text>       the same on standard error
//   file <name>         writes the bytes of the file on standard output
//   args <file>         appends each of its arguments and a line feed
//   input <file>        copies a line of standard input, ended CR LF
//   remove <file>       deletes the file
//   empty <file>        cuts the file to no bytes
//   mkdir <dir>         makes the directory
//   exit <n>            ends with status n
// A step that starts with "/v=<n> " is taken only for that volume, one
// that starts with "!/v=<n> " only for the others.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    switch (c) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'b':
        out += '\b';
        break;
      case 't':
        out += '\t';
        break;
      default:
        if (c >= '0' && c <= '7') {
          int value = 0;
          for (int digits = 0; digits < 3 && i < text.size() &&
                               text[i] >= '0' && text[i] <= '7';
               ++digits, ++i) {
            value = value * 8 + (text[i] - '0');
          }
          --i;
          out += static_cast<char>(value);
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const char* steps_file = std::getenv("FAKE_TAPE_STEPS");
  if (steps_file == nullptr) return 125;
  std::ifstream steps(steps_file, std::ios::binary);
  std::string volume;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.rfind("/v=", 0) == 0) volume = argument;
  }
  for (std::string step; std::getline(steps, step);) {
    if (!step.empty() && step.back() == '\r') step.pop_back();
    bool negated = step.rfind("!/v=", 0) == 0;
    if (negated || step.rfind("/v=", 0) == 0) {
      std::size_t space = step.find(' ');
      std::string wanted =
          step.substr(negated ? 1 : 0, space - (negated ? 1 : 0));
      step = space == std::string::npos ? "" : step.substr(space + 1);
      if ((wanted == volume) == negated) continue;
    }
    std::size_t space = step.find(' ');
    std::string verb = step.substr(0, space);
    std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
    if (verb == "stdout" || verb == "stderr") {
      std::string bytes = Unescape(rest);
      std::FILE* out = verb == "stdout" ? stdout : stderr;
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fflush(out);
    } else if (verb == "file") {
      std::ifstream in(rest, std::ios::binary);
      std::cout << in.rdbuf();
      std::cout.flush();
    } else if (verb == "args") {
      std::ofstream log(rest, std::ios::binary | std::ios::app);
      for (int i = 1; i < argc; ++i) log << argv[i] << '\n';
    } else if (verb == "input") {
      std::string line;
      std::getline(std::cin, line);
      std::ofstream(rest, std::ios::binary) << line << "\r\n";
    } else if (verb == "remove") {
      std::remove(rest.c_str());
    } else if (verb == "empty") {
      std::filesystem::resize_file(rest, 0);
    } else if (verb == "mkdir") {
      std::filesystem::create_directory(rest);
    } else if (verb == "exit") {
      return std::atoi(rest.c_str());
    }
  }
  return 0;
}
