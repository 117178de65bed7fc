// The label checks of sub-compartments and stands: letters, series, one stand each, I/CH/Q, categories.
#include "checker/label_checks.h"

#include "base/codepage.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp::checker {

namespace {

// Letters are told by their cp1250 codes: a letter with a diacritic is
// neither capital nor small, as the plans were always judged.
bool isCapital(unsigned char c) { return c >= 65 && c <= 90; }
bool isSmall(unsigned char c) { return c >= 97 && c <= 122; }

// A cp1250 string holds one byte per character, so size() counts characters: "Č" takes two bytes
// in UTF-8 and one here. The length tests below depend on this.
std::string cp1250(std::string_view utf8) { return Utf8ToCp1250(utf8); }

// The letter before a one-letter label in the series from `first`, passing over the letters
// labels must not use.
std::optional<std::string> predecessor(std::string_view label, bool (*isLetter)(unsigned char), char first,
                                       std::string_view forbidden) {
  const std::string bytes = cp1250(label);
  // An empty label or one of several letters has no place in the series, so the gap checks stay
  // silent on it and leave it to the length checks.
  if (bytes.size() != 1) return std::nullopt;
  unsigned char c = static_cast<unsigned char>(bytes[0]);
  // Stopping at the first letter also bounds the loop below: c starts above `first`, and `first`
  // is not forbidden, so the loop ends there at the latest.
  if (!isLetter(c) || c == static_cast<unsigned char>(first)) return std::nullopt;
  // Only the letters stepped onto are tested, not the starting one. "R" steps to Q, which is
  // forbidden, and ends at "P"; "Q" itself still gives "P".
  do {
    --c;
  } while (forbidden.find(static_cast<char>(c)) != std::string_view::npos);
  return Cp1250ToUtf8(std::string(1, static_cast<char>(c)));
}

// The 0 for an empty string lies outside both letter ranges, so it can't pass for a letter.
unsigned char firstByte(const std::string& bytes) { return bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]); }

// ---- sub-compartment -------------------------------------------------------------

void check1(CheckContext& ctx) {
  if (!ctx.enabled(1)) return;
  const std::string bytes = cp1250(ctx.dilec().DIL());
  // Length and letter are judged separately, so one label can give two rows: "" fails both tests,
  // "AB" only this one and "a" only the next.
  if (bytes.size() != 1) ctx.ZapisChybu(1, "Chybné označení dílce - počet znaků různý od jedné", 1);
  if (bytes.empty() || !isCapital(firstByte(bytes)))
    ctx.ZapisChybu(1, "Chybné označení dílce - Dílec musí být označen velkým písmenem.", 1);
}

void check2(CheckContext& ctx) {
  if (!ctx.enabled(2)) return;
  const std::optional<std::string> before = PredchoziDilec(ctx.dilec().DIL());
  if (before && !ctx.oddeleni().DilecJmenem(*before))
    ctx.ZapisChybu(2, "Chybí předcházející dílec \"" + *before + "\"", 1);
}

void check5(CheckContext& ctx) {
  if (!ctx.enabled(5)) return;
  // A sub-compartment without stands is reported too, not just one with several.
  if (ctx.dilec().PorostMN()->PocetPrvku() != 1) ctx.ZapisChybu(5, "V dilci není jen jeden porost", 1);
}

// Relies on check84 for the enabled test. Only the first byte counts, so "CH" passes here and is
// left to the length test of check1.
void check84Dilec(CheckContext& ctx) {
  const std::string bytes = cp1250(ctx.dilec().DIL());
  if (bytes.empty()) {
    ShowMessage(" V oddělení " + std::to_string(ctx.oddeleni().ODD()) + " chybí dílce");
    return;
  }
  const unsigned char c = firstByte(bytes);
  if (c == 'I' || c == 'Q') ctx.ZapisChybu(84, "Chybné označení dílce - nesmí být použito I,CH,Q.", 1);
}

// ---- stand -----------------------------------------------------------------------

void check3(CheckContext& ctx) {
  if (!ctx.enabled(3)) return;
  const std::string bytes = cp1250(ctx.porost().POR());
  if (bytes.size() != 1) ctx.ZapisChybu(3, "Chybné označení porostu - počet znaků různý od jedné", 2);
  if (bytes.empty() || !isSmall(firstByte(bytes)))
    ctx.ZapisChybu(3, "Chybné označení porostu - Porost musí být označen malým písmenem.", 2);
}

void check4(CheckContext& ctx) {
  if (!ctx.enabled(4)) return;
  const std::optional<std::string> before = PredchoziPorost(ctx.porost().POR());
  if (before && !ctx.dilec().PorostJmenem(*before))
    ctx.ZapisChybu(4, "Chybí předcházející porost \"" + *before + "\"", 2);
}

void check6(CheckContext& ctx) {
  if (!ctx.enabled(6)) return;
  // Only a to z change case, so "a" matches "A" and "ab" matches "AB", but "č" stays as it is and
  // differs from "Č".
  if (UpperCaseAscii(ctx.porost().POR()) != ctx.dilec().DIL()) ctx.ZapisChybu(6, "Porost je jiný než dílec", 2);
}

void check84Porost(CheckContext& ctx) {
  const std::string bytes = cp1250(ctx.porost().POR());
  if (bytes.empty()) {
    std::string text;
    // Building the full label may throw; the message then falls back to the compartment number, so
    // the user still gets one.
    try {
      text = " V dílci " + ctx.dilec().CeleOznaceni() + " chybí porosty.";
    } catch (const std::exception&) {
      text = " V oddělení " + std::to_string(ctx.oddeleni().ODD()) + " chybí dílce";
    }
    ShowMessage(text);
    return;
  }
  const unsigned char c = firstByte(bytes);
  if (c == 'i' || c == 'q') ctx.ZapisChybu(84, "Chybné označení porostu - nesmí být použito i,ch,q.", 2);
}

// 84 runs at both levels; it keeps its own failures to a message so that a
// label it cannot read never ends the run.
void check84(CheckContext& ctx) {
  if (!ctx.enabled(84)) return;
  try {
    // At a level other than these two the check does nothing.
    if (ctx.level() == CheckLevel::SubCompartment)
      check84Dilec(ctx);
    else if (ctx.level() == CheckLevel::Stand)
      check84Porost(ctx);
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void check8(CheckContext& ctx) {
  if (!ctx.enabled(8)) return;
  TPorost& stand = ctx.porost();
  // The order matters: the same categories in another order are reported.
  const std::string fromSet = stand.Kategorie1MN()->KategorieVcetnePrekryvu();
  // Both sides are compared as whole texts, so "10/20" against "20/10" is a difference.
  const std::string fromTable = ReadPropAsText(&stand, "KategorieVcetnePrekryvu_zTabulkyPorostu");
  if (fromSet != fromTable)
    ctx.ZapisChybu(8,
                   "Kategorie v tabulce  Kategorie porostů :\"" + fromTable + "\" se liší od kategorie v porostu \"" +
                       fromSet + "\"",
                   2);
}

}  // namespace

std::optional<std::string> PredchoziDilec(std::string_view dil) { return predecessor(dil, isCapital, 'A', "IQ"); }
std::optional<std::string> PredchoziPorost(std::string_view por) { return predecessor(por, isSmall, 'a', "iq"); }

void addLabelChecks(CheckTable& table) {
  // The index is the check number that each routine also passes to enabled() and ZapisChybu(); the
  // three must stay equal.
  table[1] = check1;
  table[2] = check2;
  table[3] = check3;
  table[4] = check4;
  table[5] = check5;
  table[6] = check6;
  table[8] = check8;
  table[84] = check84;
}

}  // namespace lhp::checker
