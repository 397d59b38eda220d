#include "frame/run_settings.h"

#include <cmath>

#include "runtime/run_error.h"
#include "runtime/text.h"
#include "runtime/whole_number.h"

namespace kestrix {

std::string CommandTail(const std::vector<std::string_view>& arguments) {
  std::string tail;
  for (std::string_view argument : arguments) {
    if (!tail.empty()) tail += ' ';
    tail += argument;
  }
  if (tail.size() > kMaxCommandTail) tail.resize(kMaxCommandTail);
  return tail;
}

std::string PrepareTail(std::string_view tail) {
  std::size_t end = tail.find_first_of(std::string_view("\r\0", 2));
  if (end != tail.npos) tail = tail.substr(0, end);
  return Upper(TrimRight(TrimLeft(tail)));
}

int ParseArgs(std::string& text, int max_tokens,
              std::array<std::string, kMaxTokens + 1>& tokens) {
  GroupScope group(kGroupRoutine);
  int count = 0;
  std::size_t start = 0;
  if (text.empty() || text.back() != ' ') text += ' ';
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && count < max_tokens) {
      ++count;
      tokens[count] = text.substr(start, i - start);
      start = i + 1;
    }
  }
  return count;
}

TailVerdict ReadSettings(std::string tail, RunSettings& settings) {
  std::array<std::string, kMaxTokens + 1> tokens;
  int count = ParseArgs(tail, kMaxTokens, tokens);
  for (int i = 1; i <= count; ++i) {
    const std::string& token = tokens[i];
    if (i == 1) {
      settings.TapeArg = token;
      settings.TapeName = Left(token, 8);
      if (Find(settings.TapeName, "/") != 0) return TailVerdict::kBadTapeName;
      continue;
    }
    std::string_view head = Left(token, 2);
    if (head == "/D") settings.QuoteChar = Mid(token, 3, 1);
    if (head == "/M") settings.Merge = 1;
    if (head == "/S") settings.SplitName = 1;
    if (head == "/K") settings.KeepListings = 1;
    if (head == "/C") settings.Csv = 1;
    if (head == "/V") {
      std::string_view rest = Mid(token, 3, kMaxTextLength);
      settings.StartVolume = ToInt16(std::fabs(NumberFromText(rest)));
      if (Find(token, "-") != 0) settings.Onward = 1;
    }
    bool known = false;
    for (std::string_view prefix : {"/D", "/M", "/S", "/K", "/V", "/C"}) {
      if (head == prefix) known = true;
    }
    if (!known && !token.empty()) settings.NotSwitches.push_back(token);
  }
  return TailVerdict::kRun;
}

VolumeSettings VolumeSettingsOf(const RunSettings& settings) {
  VolumeSettings volumes;
  volumes.TapeName = settings.TapeName;
  volumes.StartVolume = settings.StartVolume;
  volumes.Onward = settings.Onward;
  volumes.KeepListings = settings.KeepListings;
  return volumes;
}

CatalogueSettings CatalogueSettingsOf(const RunSettings& settings) {
  CatalogueSettings catalogue;
  catalogue.TapeArg = settings.TapeArg;
  catalogue.TapeName = settings.TapeName;
  catalogue.QuoteChar = settings.QuoteChar;
  catalogue.Merge = settings.Merge;
  catalogue.SplitName = settings.SplitName;
  catalogue.Csv = settings.Csv;
  return catalogue;
}

}  // namespace kestrix
