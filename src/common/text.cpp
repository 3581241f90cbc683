#include "common/text.h"

#include <algorithm>

std::string withoutBlanks(const std::string& text) {
  std::string result = text;
  result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
  return result;
}
