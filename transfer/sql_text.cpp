// Local SQL texts of the transfer, with outside names quoted as identifiers.
#include "transfer/sql_text.h"

namespace lhp::transfer {

std::string QuotedIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string SelectAllFrom(std::string_view fileStem) { return "select * from " + QuotedIdentifier(fileStem); }

}  // namespace lhp::transfer
