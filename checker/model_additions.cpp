// The checker's additions to the forest model: computed values and label counts.
#include "checker/model_additions.h"

#include <array>
#include <charconv>
#include <cmath>

#include "checker/check_engine.h"
#include "forest/management/code_list_container.h"
#include "forest/tree/plan_tree.h"
#include "framework/tools/general_helpers.h"

namespace lhp::checker {

namespace {

// The first n characters of a UTF-8 text.
std::string firstChars(std::string_view s, std::size_t n) {
  // i counts bytes and k characters; the two part ways as soon as a letter with a diacritic
  // appears.
  std::size_t i = 0, k = 0;
  while (i < s.size() && k < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of the sequence. A byte that starts no valid sequence counts
    // as one character, so the loop always advances.
    i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    ++k;
  }
  // A sequence cut off at the end can push i past the text: a lone lead byte of a two-byte letter
  // gives i = 2 for size 1.
  return std::string(s.substr(0, std::min(i, s.size())));
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "á" with its two bytes is
// one character.
std::size_t charCount(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The third character is a blank.
bool thirdIsBlank(std::string_view s) {
  // The length of the two-character prefix is the byte offset of the third character; a label of
  // two characters or fewer answers false.
  const std::string two = firstChars(s, 2);
  return s.size() > two.size() && s[two.size()] == ' ';
}

// Calls f on the layers of the stand group by group; an element for which As gives null is
// skipped.
template <class F>
void eachLayer(const TPorost& stand, F f) {
  TPorostniSkupinaMN* groups = stand.PorostniSkupinaMN();
  for (int g = 0; g < groups->Count(); ++g) {
    auto* group = As<TPorostniSkupina>(groups->GetElement(g));
    if (!group) continue;
    TEtazMN* layers = group->EtazMN();
    for (int e = 0; e < layers->Count(); ++e)
      if (auto* layer = As<TEtaz>(layers->GetElement(e))) f(*layer);
  }
}

}  // namespace

namespace {

// The model's values, their range error as the checks' error.
template <class F>
std::int32_t checked(F f) {
  try {
    // This handler comes first so that a CheckError passes on unchanged instead of being wrapped
    // again below.
    return f();
  } catch (const CheckError&) {
    throw;
  } catch (const Exception& e) {
    throw CheckError(e.what());
  }
}

}  // namespace

// Inside the lambda the call goes to the member of TDrevina, not back to this function; checked
// only translates its error.
std::int32_t SpocteneDR_TO(const TDrevina& d) { return checked([&] { return d.SpocteneDR_TO(); }); }

std::int32_t PrumerTloustTV(const TDrevina& d) { return checked([&] { return d.PrumerTloustTV(); }); }

std::int32_t PrumerTloustTVzeSpoctenehoProcentaTV(const TDrevina& d) {
  return checked([&] { return d.PrumerTloustTVzeSpoctenehoProcentaTV(); });
}

int CisloEtaze(std::string_view label) {
  std::string digits;
  for (char c : firstChars(label, 2))
    if (c != ' ') digits += c;
  if (digits.empty()) return 0;
  int value = 0;
  // The whole text must be consumed: for "1p" the parse stops at p after reading 1, and the answer
  // is -2, not 1.
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || p != digits.data() + digits.size()) return -2;
  return value;
}

LayerCount PocetEtaziBezIndexu(const TPorost& stand, std::string_view label) {
  LayerCount out;
  const int number = CisloEtaze(label);
  eachLayer(stand, [&](const TEtaz& layer) {
    const std::string& stored = layer.ETAZ();
    // Numbers are compared, not texts, so " 3" finds " 3 " as well as " 3a"; the third character
    // decides further down.
    if (CisloEtaze(stored) != number) return;
    if (charCount(stored) < 3) {
      out.notes.push_back("V etáži " + layer.CeleOznaceni() + " krátké označení etáže.*" + stored + "*");
      return;
    }
    if (thirdIsBlank(stored)) ++out.count;
  });
  return out;
}

bool JeEtazVicekrat(const TPorost& stand, std::string_view label, std::vector<std::string>* notes) {
  int count = 0;
  eachLayer(stand, [&](const TEtaz& layer) {
    // Here the full label must match byte for byte, index included, unlike in PocetEtaziBezIndexu.
    if (charCount(layer.ETAZ()) > 2 && layer.ETAZ() == label) ++count;
  });
  if (count == 0) {
    if (notes) notes->push_back("V " + stand.CeleOznaceni() + " podivná chyba při kontrole jedinečnosti etáže.");
    return true;
  }
  return count > 1;
}

std::int32_t ORPzKU6(std::int32_t kodKu6, CadastralTables& tables) { return OrpZKatastru(kodKu6, tables).value_or(0); }

void VynulujPlochyP0135(TPorostniSkupina& group) {
  // Each slot is reached through an activity code that selects it.
  const std::int32_t srafa = group.SRAFA();
  for (std::int32_t code : {1, 31006, 31004, 31046, 31108}) {
    group.SetSRAFA(code);
    group.SetPl_Zasahu_P0135(0);
  }
  group.SetSRAFA(srafa);
}

void VynulujPlochyP0135(TOddeleni& compartment) {
  TDilecMN* subs = compartment.DilecMN();
  // A missing list or element at any level ends just that branch; the rest of the compartment is
  // still cleared.
  for (int d = 0; subs && d < subs->Count(); ++d) {
    auto* sub = As<TDilec>(subs->GetElement(d));
    TPorostMN* stands = sub ? sub->PorostMN() : nullptr;
    for (int p = 0; stands && p < stands->Count(); ++p) {
      auto* stand = As<TPorost>(stands->GetElement(p));
      TPorostniSkupinaMN* groups = stand ? stand->PorostniSkupinaMN() : nullptr;
      for (int g = 0; groups && g < groups->Count(); ++g)
        if (auto* group = As<TPorostniSkupina>(groups->GetElement(g))) VynulujPlochyP0135(*group);
    }
  }
}

std::string GEN_KLASKontroly(std::string_view stored, std::string_view drZkr, std::int32_t vek) {
  // The comparison is case-sensitive, so a stored "b" falls through to the age rule.
  if (stored == "A" || stored == "B" || stored == "D" || stored == "S") return std::string(stored);
  static constexpr std::array<std::string_view, 11> k30 = {"OL", "OLZ", "OLS", "BR", "BRX", "BRP",
                                                           "TP", "TPC", "TPS", "TPX", "OS"};
  static constexpr std::array<std::string_view, 3> k40 = {"DG", "JDO", "VJ"};
  // Blanks are removed so that a padded code such as "TP " still finds its threshold.
  std::string code;
  for (char c : drZkr)
    if (c != ' ') code += c;
  int threshold = 60;
  for (auto s : k30)
    if (code == s) threshold = 30;
  for (auto s : k40)
    if (code == s) threshold = 40;
  // The age must exceed the threshold: TP at 30 gives an empty text, at 31 "C".
  return vek > threshold ? "C" : "";
}

std::string NormalizedCodeUpper(std::string_view code) { return NormalizeCodeUpper(code); }

}  // namespace lhp::checker
