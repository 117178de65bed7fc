// The exchange-standard text forms of the plan tree's values and the writes that register codes in the code-list container.

#include "forest/tree/exchange_forms.h"

#include <cmath>

#include "base/codepage.h"
#include "base/number_format.h"
#include "base/string_helpers.h"
#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_rounding.h"
#include "forest/management/owners.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

// Adds computed properties to the plan tree's classes, so that the values of one element can be
// read and written by name in the text shapes of the exchange standard. A read formats a field or
// getter through the number forms. A write parses the text back and passes it to a setter, a field
// or a property found by name. Forms marked neverStored are views over other data and stay out of
// a saved plan. Some writes also register a code in the lists of the unit. The switch and two rule
// pointers below are shared by all plans and are consulted when a property is used, not when it is
// published.
bool topolyOd30 = false;
GenKlasRule genKlasRule = nullptr;
OrpZKU6Rule orpZKU6Rule = nullptr;

// Zero stands for "no code" in these forms, so 0 gives an empty text and 12 gives "12".
std::string decimalOrEmpty(std::int32_t v) { return v == 0 ? std::string() : std::to_string(v); }

// A float property of the element by name, so that the rule of the class
// that publishes it answers; fallback when the class has none.
double floatProp(const Object& o, std::string_view name, double fallback) {
  const PropInfo* p = o.classInfo().find(name);
  if (!p || !p->getFloat) return fallback;
  return p->getFloat(o);
}

// Writes a float property by name; false when the class has no such setter.
bool setFloatProp(Object& o, std::string_view name, double v) {
  // The result tells whether a setter was found and called. The layer forms below ignore it, so on
  // a class without that setter the value is dropped with no message.
  const PropInfo* p = o.classInfo().find(name);
  if (!p || !p->setFloat) return false;
  p->setFloat(o, v);
  return true;
}

// A missing container is reported and returned as null. The callers then skip only the
// registration; the element's own field is still written, so an import goes on with the code kept
// on the element.
TCiselGremo* gremoOrReport(const TObecnyLesniPrvek& e, const std::string& what) {
  TCiselGremo* g = CiselGremoOf(&e);
  if (!g) ReportForestMessage("Prvek \"" + e.Name() + "\" nemá číselníky celku: " + what + " nebyl zapsán do seznamu.");
  return g;
}

// ---- areas ----

// The area forms of an area element under the names of its class:
// volume (V), area (P), original area (P0).
template <class C>
void publishAreaForms(ClassBuilder<C>& b, const std::string& v, const std::string& p, const std::string& p0) {
  using A = TLesniPlosnyPrvek;
  // The value is rounded to two places before it is printed with four, so 12.3456 reads as
  // "12.3500". The last two digits are padding and carry no precision.
  b.template computed<std::string>(
      v, [](const C& c) { return R2Form(c.Vymera(), 4); },
      [](C& c, std::string t) { c.SetVymera(NumberFromText(t, true)); })
      .neverStored();
  // The read gives Vymera instead of Plocha when the element says that the one stands for the
  // other. The write goes to SetPlocha in both cases.
  b.template computed<std::string>(
      p,
      [](const C& c) {
        const A& a = c;
        return R2Form(a.PouzivatPlochuJakoVymeru() ? a.Vymera() : a.Plocha(), 2);
      },
      [](C& c, std::string t) { c.SetPlocha(NumberFromText(t, true)); })
      .neverStored();
  b.template computed<std::string>(
      p0, [](const C& c) { return R2Form(c.Plocha0(), 4); },
      [](C& c, std::string t) { c.SetPlocha0(NumberFromText(t, true)); })
      .neverStored();
}

// The width forms of the land kinds; the area as the class publishes it.
template <class C>
void publishWidthForms(ClassBuilder<C>& b, const std::string& area, const std::string& p, const std::string& v) {
  // The property name is captured by copy because the lambda is kept by the builder and runs long
  // after the reference parameter has gone. Plocha is the fallback for a class that publishes no
  // such float property.
  b.template computed<std::string>(
      p, [area](const C& c) { return WidthForm(floatProp(c, area, c.Plocha())); },
      [](C& c, std::string t) { c.SetPlocha(NumberFromText(t, true)); })
      .neverStored();
  b.template computed<std::string>(
      v, [](const C& c) { return WidthForm(c.Vymera()); },
      [](C& c, std::string t) { c.SetVymera(NumberFromText(t, true)); })
      .neverStored();
}

// ---- the owner code ----

template <class C>
std::string vlastnik(const C& c) {
  // One text joins the kind and the code padded to five digits: kind 1 with code 42 gives
  // "100042". setVlastnik cuts at the same place, so the padding must stay.
  return std::to_string(c.MAJ_DRUH()) + PadLeft(std::to_string(c.MAJ_KOD()), 5, '0');
}

// Splits the six-character owner text into its first character, the kind, and the remaining five,
// the code: "100042" gives 1 and 42. Another length is reported to the user under the name in who,
// and both fields keep their values. Only the length is checked here, not that the characters are
// digits.
template <class C>
void setVlastnik(C& c, const std::string& text, const std::string& who) {
  if (text.size() != 6) {
    BeepAndShowMessage(who + " není vlastník \"" + text + "\" šestimístný.");
    return;
  }
  c.SetMAJ_DRUH(DigitsToInt(text.substr(0, 1)));
  c.SetMAJ_KOD(DigitsToInt(text.substr(1)));
}

// ---- stand group text ----

bool contains(std::string_view text, std::string_view marker) { return text.find(marker) != std::string_view::npos; }

// The part of the text in front of the marker, without the marker itself.
std::string before(std::string_view text, std::string_view marker) {
  std::string b, a;
  SplitAtSubstring(text, marker, b, a);
  return b;
}

// The counterpart of before. castZa calls it only once the marker is known to be present.
std::string after(std::string_view text, std::string_view marker) {
  std::string b, a;
  SplitAtSubstring(text, marker, b, a);
  return a;
}

// The free note is what precedes the first of the two markers, in whichever order they come:
// "xNMD:aDTO:b" and "xDTO:bNMD:a" both give "x". When only DTO: occurs, the first split finds
// nothing, so this relies on SplitAtSubstring leaving the whole text in its first half.
std::string poznamkaText(const std::string& t) {
  if (!contains(t, "NMD:") && !contains(t, "DTO:")) return t;
  std::string part = before(t, "NMD:");
  return contains(part, "DTO:") ? before(part, "DTO:") : part;
}

// The text after one marker, ended by the other when that one follows. For "xNMD:aDTO:b" the NMD:
// part is "a" and the DTO: part is "b". Without the marker the result is empty.
std::string castZa(const std::string& t, std::string_view marker, std::string_view other) {
  if (!contains(t, marker)) return std::string();
  std::string part = after(t, marker);
  return contains(part, other) ? before(part, other) : part;
}

// ---- layers ----

// The layer's afforestation area: the property of the afforestation rules
// when the layer publishes one, else the rows' areas added up.
double zalPEtaze(const TEtaz& e) {
  // Looking the property up by name lets a class that has its own rule for ZAL_P take precedence
  // over the plain sum.
  if (const PropInfo* p = e.classInfo().find("ZAL_P"); p && p->getFloat) return p->getFloat(e);
  const TZalesneniMN* rows = e.ZalesneniMN();
  return rows->SoucetProperty("ZAL_P");
}

// One category whose code begins with "21" is enough. A null set counts as empty, which suits the
// caller, as it asks for the set without creating it.
bool zacinaNa21(const TKategorie1MN* set) {
  for (int i = 0; set && i < set->Count(); ++i) {
    auto* k = As<TKategorie1>(set->GetElement(i));
    if (k && RemoveSpaces(k->KATEGORIE()).starts_with("21")) return true;
  }
  return false;
}

bool statutProOdvoz(const TZvlStMN* set) {
  for (int i = 0; set && i < set->Count(); ++i) {
    auto* z = As<TZvlSt>(set->GetElement(i));
    std::int32_t n = 0;
    // The status is compared as a number, so blanks around it do not matter, and a text that does
    // not parse is passed over rather than treated as zero.
    if (z && TryStrToInt(RemoveSpaces(z->ZVL_STATUT()), n) && (n == 2 || n == 6 || n == 10 || n == 11)) return true;
  }
  return false;
}

// The age above which GenetickaKlasifikace may answer "C". Codes are compared exactly, so the
// caller removes blanks first: "DG" gives 40, while "DG " would fall through to 60.
int vekovyPrah(const std::string& species) {
  static const char* const k30[] = {"OL", "OLZ", "OLS", "BR", "BRX", "BRP", "OS"};
  static const char* const k40[] = {"DG", "JDO", "VJ"};
  static const char* const kTopoly[] = {"TP", "TPC", "TPS", "TPX"};
  for (const char* s : k30)
    if (species == s) return 30;
  for (const char* s : k40)
    if (species == s) return 40;
  // The third group has the lower limit only while the switch is on; otherwise it shares the
  // general 60.
  if (topolyOd30)
    for (const char* s : kTopoly)
      if (species == s) return 30;
  return 60;
}

}  // namespace

// ---- number forms -----------------------------------------------------------------------

std::string R2Form(double v, int decimals) { return CommaToPoint(FormatFixed(RoundHalfEvenTo(v, 2), decimals)); }
// Formats without the half-even rounding that R2Form does first, so the two may differ on values
// lying halfway between hundredths. Choose by the form that the property already uses.
std::string PlainForm(double v) { return CommaToPoint(FormatFixed(v, 2)); }
// The width form may hold padding and a decimal comma. A caller that needs a compact text with a
// point must convert it, as ZAL_P_xml does.
std::string WidthForm(double v) { return FormatFloatWidth(6, 2, v); }

// Blanks are removed before the cut to 63 characters, so they do not use up the limit. With
// removeBlanks false the text reaches StrToFloatAny with its blanks.
double NumberFromText(std::string_view text, bool removeBlanks) {
  std::string t = removeBlanks ? RemoveSpaces(text) : std::string(text);
  if (t.size() > 63) t.resize(63);
  return StrToFloatAny(t);
}

void SetTopolyGenKlasOd30(bool on) { topolyOd30 = on; }
bool TopolyGenKlasOd30() { return topolyOd30; }
// A rule set here replaces the built-in classification completely; nullptr brings the built-in one
// back.
void SetGenKlasRule(GenKlasRule rule) { genKlasRule = rule; }
// While no rule is set, a write to NactiORPzKU6 changes nothing.
void SetOrpZKU6Rule(OrpZKU6Rule rule) { orpZKU6Rule = rule; }

// ---- area elements ----------------------------------------------------------------------

void PublishExchangeForms(ClassBuilder<TLesniPlosnyPrvek>& b) {
  using C = TLesniPlosnyPrvek;
  auto kuKodRead = [](const C& c) { return decimalOrEmpty(c.KU_KOD()); };
  auto kuKodWrite = [](C& c, std::string t) {
    // The plan's cadastral list learns every code the exchange file names.
    if (TCiselGremo* g = gremoOrReport(c, "katastr " + t)) {
      // The list entry keeps the code as the text that arrived, while the element keeps it as a
      // number.
      TKodPopisMN* list = g->katastryMN();
      list->SetNovyPrvek(t);
      if (auto* k = As<TKodPopis>(list->AktualniPrvek())) k->Kod = t;
    }
    c.SetKU_KOD(DigitsToInt(t));
  };
  b.computed<std::string>("KU_KOD_xml", kuKodRead, kuKodWrite).neverStored();
  b.computed<std::string>("KATUZE_KOD", kuKodRead, kuKodWrite).neverStored();
  // Integer division keeps what stands above the last five digits: 612345 gives 6. With no reader,
  // the property serves only to be written.
  b.computed<std::int32_t>("LES_URAD_Z_KU_KOD", nullptr, [](C& c, std::int32_t v) { c.SetLLES_URAD(v / 100000); })
      .neverStored();
  b.computed<std::int32_t>("NactiORPzKU", nullptr, [](C& c, std::int32_t v) {
    std::string text;
    if (tciselnik* cis = c.Ciselnik()) {
      try {
        // The lookup may throw when the table cannot be opened. The failure is reported and the
        // element keeps its office code, so one bad table does not stop the load.
        text = cis->KodNaText(CodeList::tb_Katastry, "Kod", std::to_string(v), false, "ORP");
      } catch (const std::exception& ex) {
        ReportForestMessage(std::string("Číselník katastrů nelze otevřít: ") + ex.what());
        return;
      }
    }
    // A cadastral area that the table does not know answers "*" and its
    // own code, which is no office code.
    if (text.starts_with('*')) return;
    c.SetLES_URAD(DigitsToInt(text));
  }).neverStored();
  b.computed<std::int32_t>("NactiORPzKU6", nullptr, [](C& c, std::int32_t v) {
    tciselnik* cis = c.Ciselnik();
    if (cis && orpZKU6Rule) c.SetLES_URAD(orpZKU6Rule(*cis, v));
  }).neverStored();
}

void PublishExchangeForms(ClassBuilder<TLesniPlosnyNeporostniPrvek>& b) {
  using C = TLesniPlosnyNeporostniPrvek;
  b.computed<std::string>(
       "VLASTNIK", [](const C& c) { return vlastnik(c); },
       [](C& c, std::string t) { setVlastnik(c, t, "U prvku " + c.Name()); })
      .neverStored();
}

void PublishExchangeForms(ClassBuilder<TBezlesi>& b) {
  publishAreaForms(b, "BZL_V_XML", "BZL_P_XML", "BZL_P0_XML");
  publishWidthForms(b, "BZL_P", "BZL_P_st", "BZL_V_st");
}

void PublishExchangeForms(ClassBuilder<TJinyPozemek>& b) {
  publishAreaForms(b, "JP_V_XML", "JP_P_XML", "JP_P0_XML");
  publishWidthForms(b, "JP_P", "JP_P_st", "JP_V_st");
}

void PublishExchangeForms(ClassBuilder<TOstatni>& b) {
  publishAreaForms(b, "OST_V_XML", "OST_P_XML", "OST_P0_XML");
  // The same three areas are published again under a second set of names; both sets read and write
  // the same values, so a later write through either one wins.
  publishAreaForms(b, "OP_V_XML", "OP_P_XML", "OP_P0_XML");
  publishWidthForms(b, "OST_P", "OST_P_st", "OST_V_st");
}

// ---- the unit ---------------------------------------------------------------------------

void PublishExchangeForms(ClassBuilder<TLHC>& b) {
  using C = TLHC;
  // The sums of the unit are read-only here: they have no writer.
  b.computed<std::string>("MVYCH_DO40_XML", [](const C& c) { return PlainForm(c.mvychDo40_); }, nullptr)
      .neverStored();
  b.computed<std::string>("VYCH_DO40_XML", [](const C& c) { return PlainForm(c.vychDo40_); }, nullptr)
      .neverStored();
  b.computed<std::int32_t>("ETAT_TO_XML", [](const C& c) { return c.etatTo_; }, nullptr).neverStored();
  b.computed<std::int32_t>("ETAT_TV_XML", [](const C& c) { return c.etatTv_; }, nullptr).neverStored();
  // KU_DATUM stays the stored field: every program reads what was written.
}

// ---- stands -----------------------------------------------------------------------------

void PublishExchangeForms(ClassBuilder<TPorost>& b) {
  using C = TPorost;
  // For source kind 6 the third character gives way to a blank, so "31a" reads as "31 ". The field
  // itself keeps the full code, and the XML form below removes the blank again.
  auto lesObl = [](const C& c) {
    if (const_cast<C&>(c).DruhZdroje() == 6) return c.lesObl_.substr(0, 2) + " ";
    return c.lesObl_;
  };
  b.computed<std::string>("LES_OBL", lesObl, [](C& c, std::string v) { c.lesObl_ = NormalizeShortCode(v); });
  b.computed<std::string>(
       "LES_OBL_XML", [lesObl](const C& c) { return RemoveSpaces(lesObl(c)); },
       [](C& c, std::string v) { c.lesObl_ = NormalizeShortCode(v); })
      .neverStored();
  // Upper case is applied on reading, so the field keeps the spelling that was written. DAN of the
  // stand group does the opposite and converts on writing.
  b.computed<std::string>(
      "PAS_OHR", [](const C& c) { return UpperCaseAscii(c.pasOhr_); }, [](C& c, std::string v) { c.pasOhr_ = v; });

  // The code comes from OLH_99 for source kind 6 and from OLH_98 for the others. The write in
  // OLH_XML always goes to the 98 field.
  auto olh = [](const C& c) {
    return const_cast<C&>(c).DruhZdroje() == 6 ? ReadPropAsText(&c, "OLH_99") : c.OLH_98();
  };
  b.computed<std::string>("OLH", olh, nullptr).neverStored();
  b.computed<std::string>("OLH_XML", olh, [](C& c, std::string t) {
     c.olh98_ = t;
     if (TCiselGremo* g = gremoOrReport(c, "OLH " + t)) {
       TOLHMN* list = g->OLHMN();
       list->SetNovyPrvek(t);
       if (auto* o = As<TOLH>(list->AktualniPrvek())) {
         o->KOD = t;
         // The licence is taken from the stand at this moment, so it must be set before the OLH
         // code is written for the list entry to receive it.
         o->CIS_LIC = c.OLH_LIC();
         o->JMENO = o->CIS_LIC;
       }
     }
   }).neverStored();
  // The write registers the name in the owner list and leaves the stand itself unchanged. Its key
  // and kind come from the stand, so VLASTNIK, or MAJ_KOD and MAJ_DRUH, must be written first;
  // otherwise the name is filed under the earlier code.
  b.computed<std::string>(
       "MAJ_NAZ_xml", [](const C& c) { return ReadPropAsText(&c, "MAJ_NAZ"); },
       [](C& c, std::string t) {
         const std::string key = std::to_string(c.MAJ_KOD());
         if (TCiselGremo* g = gremoOrReport(c, "vlastník " + key)) {
           TmajetkyMN* list = g->majetkyMN();
           list->SetNovyPrvek(key);
           // An owner already registered keeps its name.
           if (auto* m = As<Tmajetky>(list->AktualniPrvek())) {
             m->SetMAJ_KOD_C(key);
             m->SetMAJ_DRUH_C(std::to_string(c.MAJ_DRUH()));
             m->SetMAJ_NAZ_C(t);
           }
         }
       })
      .neverStored();
  auto porText = [](C& c, std::string t) { c.porText_ = SplitByListSeparator(t); };
  b.computed<std::string>("POR_TEXT_Xml", [](const C& c) { return c.POR_TEXT_Vse(); }, porText).neverStored();
  b.computed<std::string>("POR_TEXT_Vse", [](const C& c) { return c.POR_TEXT_Vse(); }, porText).neverStored();
  b.computed<std::string>(
       "ORG_UROVEN",
       [](const C& c) {
         // Reading must not create the set, so the variant that may return null is used, and a
         // stand without levels gives an empty text.
         const TOrg_UrovenMN* set = c.Org_UrovenMNKdyzJe();
         return set ? set->SpojHodnotyProperty("ORG_UROVEN", "$") : std::string();
       },
       [](C& c, std::string t) {
         // A write replaces the whole set. The old levels go before the text is looked at, so a
         // blank text clears them.
         TOrg_UrovenMN* set = c.Org_UrovenMN();
         while (set->Count() > 0) set->FreeElement(set->GetElement(set->Count() - 1));
         if (TrimBlanks(t).empty()) return;
         std::string rest = t;
         // Takes one piece up to each "$": "1$3" gives levels 1 and 3. A trailing "$" adds
         // nothing, since the rest is then empty, but "1$$3" also creates an element for the empty
         // piece in the middle.
         while (!rest.empty()) {
           const std::size_t dollar = rest.find('$');
           const std::string head = rest.substr(0, dollar);
           rest = dollar == std::string::npos ? std::string() : rest.substr(dollar + 1);
           set->SetNovyPrvekVzdy(head);
           if (auto* level = As<TOrg_Uroven>(set->AktualniPrvek())) level->SetORG_UROVEN(DigitsToInt(head));
         }
       })
      .neverStored();
  b.computed<std::string>(
       "VLASTNIK", [](const C& c) { return vlastnik(c); },
       [](C& c, std::string t) { setVlastnik(c, t, "U porostu " + c.CeleOznaceni()); })
      .neverStored();
}

// ---- stand groups -----------------------------------------------------------------------

void PublishExchangeForms(ClassBuilder<TPorostniSkupina>& b) {
  using C = TPorostniSkupina;
  publishAreaForms(b, "PSK_V_XML", "PSK_P_XML", "PSK_P0_XML");
  b.computed<std::string>(
      "DAN", [](const C& c) { return c.dan_; }, [](C& c, std::string v) { c.dan_ = UpperCaseAscii(v); });
  b.computed<bool>(
       "JePritomenNMD_DTO", [](const C& c) { return contains(c.pskText_, "NMD:") || contains(c.pskText_, "DTO:"); },
       nullptr)
      .neverStored();
  b.computed<std::string>("Poznamka_Text", [](const C& c) { return poznamkaText(c.pskText_); }, nullptr)
      .neverStored();
  b.computed<std::string>("NMD_Text", [](const C& c) { return castZa(c.pskText_, "NMD:", "DTO:"); }, nullptr)
      .neverStored();
  b.computed<std::string>("DTO_Text", [](const C& c) { return castZa(c.pskText_, "DTO:", "NMD:"); }, nullptr)
      .neverStored();
}

// ---- layers -----------------------------------------------------------------------------

std::string OdvozTezby(const TEtaz& e) {
  TPorostniSkupina* g = e.OwnerPorostniSkupina();
  TPorost* p = g ? g->OwnerPorost() : nullptr;
  // Either condition on the stand gives "I". A layer with no group or no stand gets "D".
  if (p && (zacinaNa21(p->Kategorie1MNKdyzJe()) || statutProOdvoz(p->ZvlStMNKdyzJe()))) return "I";
  return "D";
}

void PublishExchangeForms(ClassBuilder<TEtaz>& b) {
  using C = TEtaz;
  // Reads and writes take different paths: the read shows ZAL_P or the sum over the rows, with
  // zero as an empty text, while the write sets ZAL_P_TAX.
  b.computed<std::string>(
       "ZAL_P_xml",
       [](const C& c) {
         const double z = zalPEtaze(c);
         return z == 0 ? std::string() : RemoveSpaces(CommaToPoint(WidthForm(z)));
       },
       [](C& c, std::string t) { setFloatProp(c, "ZAL_P_TAX", NumberFromText(t, false)); })
      .neverStored();
  b.computed<std::string>(
       "TV_P_XML", [](const C& c) { return R2Form(c.tvP_, 2); },
       [](C& c, std::string t) { c.tvP_ = NumberFromText(t, false); })
      .neverStored();
  b.computed<std::string>(
       "TO_P_XML", [](const C& c) { return R2Form(c.toP_, 2); },
       [](C& c, std::string t) { c.toP_ = NumberFromText(t, false); })
      .neverStored();
  b.computed<std::string>(
       "PRO_P_XML", [](const C& c) { return R2Form(c.proP_, 2); },
       [](C& c, std::string t) { c.proP_ = NumberFromText(t, false); })
      .neverStored();
  // The writes go to the areas themselves, whose rules follow the group.
  b.computed<std::string>(
       "ETAZ_PP_XML", [](const C& c) { return PlainForm(c.etazPp_); },
       [](C& c, std::string t) { setFloatProp(c, "ETAZ_PP", NumberFromText(t, false)); })
      .neverStored();
  b.computed<std::string>(
       "ETAZ_PS_XML", [](const C& c) { return PlainForm(c.etazPs_); },
       [](C& c, std::string t) { setFloatProp(c, "ETAZ_PS", NumberFromText(t, false)); })
      .neverStored();
  b.computed<std::string>("TVYB_P_XML", [](const C& c) { return PlainForm(c.tvybP_); }, nullptr).neverStored();
  b.computed<std::string>(
       "ZAL_DRUH_xml",
       [](const C& c) {
         // A dash means that no kind is given and leaves as an empty text. In return, a blank text
         // on writing is ignored, so it does not erase a kind already set.
         std::string z = ReadPropAsText(&c, "ZAL_DRUH");
         return z == "-" ? std::string() : z;
       },
       [](C& c, std::string t) {
         if (!RemoveSpaces(t).empty()) WritePropByName(&c, "ZAL_DRUH", t);
       })
      .neverStored();
  b.computed<std::string>(
      "TO_DUVOD", [](const C& c) { return RemoveSpaces(c.toDuvod_); }, [](C& c, std::string v) { c.toDuvod_ = v; });
  b.computed<std::string>(
      "TO_NAL", [](const C& c) { return RemoveSpaces(c.toNal_); }, [](C& c, std::string v) { c.toNal_ = v; });
  // A layer without its own percentage (-1) follows its age, also after a
  // save: the computed value is not streamed.
  b.computed<std::int32_t>(
       "M_TEZ_PROC", [](const C& c) { return c.mTezProc_ == -1 ? c.PROC_HS() : c.mTezProc_; },
       [](C& c, std::int32_t v) { c.mTezProc_ = v; })
      .storedIf([](const Object& o) { return static_cast<const C&>(o).mTezProc_ != -1; });
  // The read is worked out afresh from the stand each time; a written value is put in odvozTez_,
  // which this read does not consult.
  b.computed<std::string>(
      "ODVOZ_TEZ", [](const C& c) { return OdvozTezby(c); }, [](C& c, std::string v) { c.odvozTez_ = v; });
}

// ---- species rows -----------------------------------------------------------------------

std::string GenetickaKlasifikace(const TDrevina& d) {
  if (genKlasRule) {
    const TEtaz* e = d.OwnerEtaz();
    return genKlasRule(d.GEN_KLAS(), d.DR_ZKR(), e ? e->VEK() : 0);
  }
  const std::string stored = UpperCaseAscii(d.GEN_KLAS());
  if (stored == "A" || stored == "B" || stored == "S" || stored == "D") return stored;
  TEtaz* e = d.OwnerEtaz();
  const std::int32_t vek = e ? e->VEK() : 0;
  return vek > vekovyPrah(RemoveSpaces(d.DR_ZKR())) ? "C" : std::string();
}

// For source kind 6 a row with PROC_SOUS of exactly 100 is given a collective code, chosen by
// whether the species is coniferous. Other rows return their own code trimmed at the ends.
std::string DR_ZKRCteni(const TDrevina& d) {
  auto& self = const_cast<TDrevina&>(d);
  if (self.DruhZdroje() == 6 && d.PROC_SOUS() == 100) return d.Jehlicnaty() ? "SOJ" : "SOL";
  return TrimBlanks(d.DR_ZKR());
}

void PublishExchangeForms(ClassBuilder<TDrevina>& b) {
  using C = TDrevina;
  b.computed<std::string>("PLOCHA_DREVINY_XML", [](const C& c) { return R2Form(c.plochaDreviny_, 2); }, nullptr)
      .neverStored();
  b.computed<std::string>("HMOT_XML", [](const C& c) { return PlainForm(c.HMOT()); }, nullptr).neverStored();
  b.computed<std::string>(
       "BON_A_XML", [](const C& c) { return decimalOrEmpty(c.BON_A()); },
       [](C& c, std::string t) { c.SetBON_A(DigitsToInt(t)); })
      .neverStored();
  b.computed<std::string>(
       "BON_R_XML", [](const C& c) { return decimalOrEmpty(c.BON_R()); },
       [](C& c, std::string t) { c.SetBON_R(DigitsToInt(t)); })
      .neverStored();
  b.computed<std::string>(
      "IMISE",
      [](const C& c) {
        // The zone is kept without blanks from its first read on.
        auto& self = const_cast<C&>(c);
        // This read changes the element, although it is const to the caller. The search for a
        // blank limits the assignment to values that need it.
        if (self.imise_.find(' ') != std::string::npos) self.imise_ = RemoveSpaces(self.imise_);
        const std::string& z = self.imise_;
        // Source kind 6 has coarser zones, so "4a" and "4b" merge into "4" and "hol" becomes "0".
        // The field keeps the finer value.
        if (const_cast<C&>(c).DruhZdroje() == 6) {
          if (z == "4a" || z == "4b") return std::string("4");
          if (z == "hol") return std::string("0");
        }
        // "01" is the stored spelling of the zone shown as "0/1", and the writer turns it back. An
        // empty zone reads as "0".
        if (z == "01") return std::string("0/1");
        return z.empty() ? std::string("0") : z;
      },
      [](C& c, std::string v) { c.imise_ = RemoveSpaces(v) == "0/1" ? std::string("01") : v; });
  // Joins the texts that the damage rows publish under POSKOZ_Slovne. The property is found by
  // name, so renaming it there must be matched here; the same holds for POSKOZ_ciselne.
  b.computed<std::string>(
       "Poskozeni_Slovne_Prelamane",
       [](const C& c) { return c.PoskozeniMN()->SpojHodnotyProperty("POSKOZ_Slovne", "@$&"); }, nullptr)
      .neverStored();
  b.computed<std::string>(
       "Poskozeni_Ciselne_Prelamane",
       [](const C& c) { return c.PoskozeniMN()->SpojHodnotyProperty("POSKOZ_ciselne", "@$&"); }, nullptr)
      .neverStored();
}

void PublishExchangeForms(ClassBuilder<TZalesneni>& b) {
  using C = TZalesneni;
  b.computed<std::string>(
       "ZAL_P_st", [](const C& c) { return WidthForm(c.zalP_); },
       [](C& c, std::string t) { c.zalP_ = NumberFromText(t, true); })
      .neverStored();
}

void PublishExchangeForms(ClassBuilder<TPoskozeni>& b) {
  using C = TPoskozeni;
  b.computed<std::string>(
       "POSKOZ_D_xml", [](const C& c) { return decimalOrEmpty(c.POSKOZ_D()); },
       [](C& c, std::string t) { c.SetPOSKOZ_D(DigitsToInt(t)); })
      .neverStored();
  b.computed<std::string>(
       "POSKOZ_R_xml",
       [](const C& c) {
         if (c.poskozR_ == 0) return std::string();
         // POSKOZ_R10: tenths, at least 1.
         const std::int32_t r10 = RoundHalfEvenInt(c.poskozR_ / 10.0);
         return std::to_string(r10 == 0 ? 1 : r10);
       },
       [](C& c, std::string t) { c.poskozR_ = DigitsToInt(t) * 10; })
      .neverStored();
  b.computed<std::string>(
       "POSKOZ_Slovne",
       [](const C& c) {
         // Uses the exact percentage, not the tenths: 25 appears as " -25%" after the damage name.
         return ReadPropAsText(&c, "POSKOZ_D_nazev") + " -" + std::to_string(c.poskozR_) + "%";
       },
       nullptr)
      .neverStored();
  b.computed<std::string>(
       "POSKOZ_ciselne",
       [](const C& c) { return std::to_string(c.POSKOZ_D()) + "-" + std::to_string(c.poskozR_) + "%"; }, nullptr)
      .neverStored();
}

}  // namespace lhp
