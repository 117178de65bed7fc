#pragma once
// Code lists and owners from an exchange-standard directory: a code-list
// file (Cis_051.FST .. Cis_055.FST) or the owner file Maj.FST fills a set of
// the code-list container, one element per row keyed by the row number,
// each column written to the element's property of the same name (for the
// owners the name followed by "_C"), converted from code page 852.
//
// A file that cannot be opened adds nothing and shows nothing (a plan may
// lack its lists). A value that its property cannot take is reported with
// its file, row and column and left out; the rest of the file is read.

#include <string>

namespace lhp {
class TLesniMnozina;
class TmajetkyMN;
}  // namespace lhp

namespace lhp::sources {

// Both answer the number of elements added.
int NactiCiselnikZeStandardu(const std::string& fileName, TLesniMnozina& set);
int NactiMajiteleZeStandardu(const std::string& fileName, TmajetkyMN& set);

}  // namespace lhp::sources
