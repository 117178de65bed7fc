// Code lists and owners read from exchange-standard files into the sets of
// the code-list container.

#include "sources/exchange_code_lists.h"

#include <exception>
#include <vector>

#include "base/codepage.h"
#include "base/number_format.h"
#include "base/string_helpers.h"
#include "framework/core/class_info.h"
#include "forest/base/forest_set.h"
#include "forest/management/owners.h"
#include "framework/core/ui_services.h"
#include "sources/exchange_readers.h"

namespace lhp::sources {

namespace {

// A number property takes only a number (the property writer would store
// 0 for anything else); a blank cell leaves it as it is.
bool fitsProperty(const TElement& e, const std::string& property, const std::string& text) {
  const PropInfo* p = e.classInfo().find(property);
  if (!p) return true;
  std::string t = TrimBlanks(text);
  switch (p->kind) {
    case TypeKind::Integer:
    case TypeKind::Int64: {
      std::int32_t v = 0;
      return t.empty() || TryStrToInt(t, v);
    }
    case TypeKind::Float: return t.empty() || IsFloat(t);
    default: return true;
  }
}

// The rows of a reader into the set: for each column the property it goes
// to (empty: none), found on the first element.
template <class Reader>
int naplnMnozinu(Reader& r, TLesniMnozina& set, const char* suffix, const std::string& fileName) {
  int added = 0;
  std::vector<std::string> properties;
  bool known = false;
  while (!r.Konec()) {
    r.NactiDalsiRadek();
    if (r.Konec()) break;
    const std::string key = std::to_string(r.CisloNactenehoRadku());
    set.SetNovyPrvekVzdy(key);
    TElement* e = set.AktualniPrvek();
    if (!e) continue;
    ++added;
    const auto& names = r.JmenaSloupcu();
    const auto& values = r.Hodnoty();
    if (!known) {
      for (const std::string& n : names) properties.push_back(e->HasProperty(n + suffix) ? n + suffix : std::string());
      known = true;
    }
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
      if (properties[i].empty()) continue;
      const std::string text = Cp852ToUtf8(values[i]);
      auto report = [&](const std::string& why) {
        ShowMessage("Soubor \"" + fileName + "\", řádek " + key + ", sloupec " + names[i] + ": hodnotu \"" + text +
                    "\" nejde zapsat (" + why + ").");
      };
      if (!fitsProperty(*e, properties[i], text)) {
        report("není to číslo");
        continue;
      }
      try {
        e->WritePropertyAsText(properties[i], text);
      } catch (const std::exception& ex) {
        report(ex.what());
      }
    }
  }
  return added;
}

}  // namespace

int NactiCiselnikZeStandardu(const std::string& fileName, TLesniMnozina& set) {
  TPrenasecZeStandarduCiselnik r(fileName);
  return naplnMnozinu(r, set, "", fileName);
}

int NactiMajiteleZeStandardu(const std::string& fileName, TmajetkyMN& set) {
  TPrenasecZeStandarduData r(fileName);
  return naplnMnozinu(r, set, "_C", fileName);
}

}  // namespace lhp::sources
