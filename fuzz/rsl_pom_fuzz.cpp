// RSL.POM files come from users, older programs and damaged disks: the import
// must end on any bytes, either with ERslPomError or with tables whose
// written file imports again to the same rows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "forest/management/code_list_container.h"
#include "forest/forest_classes.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "seteditor/rsl_files.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string rows(const lhp::seteditor::RslPomTables& t) {
  std::string out;
  for (int i = 0; i < t.lesTypy->Count(); ++i)
    for (const std::string& c : lhp::As<lhp::TLesTypRsl>(t.lesTypy->GetElement(i))->SlLesTyp) out += c + "|";
  out += "\n";
  for (int i = 0; i < t.hospSoubory->Count(); ++i) {
    auto* r = lhp::As<lhp::THospSoubRsl>(t.hospSoubory->GetElement(i));
    out += std::to_string(r->CisRad1) + ":";
    for (const std::string& c : r->SlHospSoub) out += c + "|";
  }
  out += "\n" + std::to_string(t.drevinyKategorie->Count());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (lhp::RegisterForestClasses(), true);
  (void)registered;
  lhp::ScopedRecordingUi ui;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  lhp::seteditor::RslPomTables first;
  try {
    first = lhp::seteditor::ParseRslPom(bytes);
  } catch (const lhp::seteditor::ERslPomError&) {
    return 0;
  }
  const std::string firstRows = rows(first);
  lhp::TCiselGremo gremo;
  gremo.SetLesTypRslMN(first.lesTypy.release());
  gremo.SetHospSoubRslMN(first.hospSoubory.release());
  gremo.SetDrKtgRslMN(first.drevinyKategorie.release());
  const std::string written = lhp::seteditor::RslPomBytes(gremo);
  // The written file always imports (an ERslPomError here is a fault), to the same rows.
  lhp::seteditor::RslPomTables again = lhp::seteditor::ParseRslPom(written);
  check(rows(again) == firstRows);
  return 0;
}
