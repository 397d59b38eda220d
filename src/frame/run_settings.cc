/*
 * Turns the argument list into the settings of the run: the arguments are joined into one tail,
 * the tail is trimmed and upper-cased, then split at spaces and read token by token. ReadSettings
 * compares switches in upper case only, so the tail must go through PrepareTail first.
 */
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
  // The length 2 is given because the literal would otherwise end at its zero byte, and only a
  // carriage return would be searched for.
  std::size_t end = tail.find_first_of(std::string_view("\r\0", 2));
  if (end != tail.npos) tail = tail.substr(0, end);
  return Upper(TrimRight(TrimLeft(tail)));
}

std::vector<std::string> ParseArgs(std::string& text, std::size_t max_tokens) {
  GroupScope group(kGroupRoutine);
  std::vector<std::string> tokens;
  std::size_t start = 0;
  // The closing space lets the loop end the last token like the others: "A /M" becomes "A /M " and
  // gives two tokens. Text past the last token allowed is dropped.
  if (text.empty() || text.back() != ' ') text += ' ';
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && tokens.size() < max_tokens) {
      tokens.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return tokens;
}

TailVerdict ReadSettings(std::string tail, RunSettings& settings) {
  std::vector<std::string> tokens = ParseArgs(tail, kMaxTokens);
  CatalogueSettings& catalogue = settings.catalogue;
  VolumeSettings& volumes = settings.volumes;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (i == 0) {
      catalogue.tape_arg = token;
      catalogue.tape_name = Left(token, 8);
      if (Find(catalogue.tape_name, "/") != 0) {
        return TailVerdict::kBadTapeName;
      }
      continue;
    }
    std::string_view head = Left(token, 2);
    if (head == "/D") {
      catalogue.quote_char = Mid(token, 3, 1);
    } else if (head == "/M") {
      catalogue.merge = true;
    } else if (head == "/S") {
      catalogue.split_name = true;
    } else if (head == "/K") {
      volumes.keep_listings = true;
    } else if (head == "/C") {
      catalogue.csv = true;
    } else if (head == "/V") {
      std::string_view rest = Mid(token, 3, kMaxTextLength);
      // "/V-3" reads as -3 and is stored as 3; its dash then sets onward.
      volumes.start_volume = ToInt16(std::fabs(NumberFromText(rest)));
      if (Find(token, "-") != 0) volumes.onward = true;
    } else if (!token.empty()) {
      settings.not_switches.push_back(token);
    }
  }
  return TailVerdict::kRun;
}

}  // namespace kestrix
