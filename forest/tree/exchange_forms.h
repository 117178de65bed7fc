#pragma once
// The exchange-standard text forms of the plan tree's values: areas, stocks
// and codes as the exchange files write and read them (properties ending in
// _XML, _xml and _st), normalised and derived codes, the parts of a stand
// group's text, damage texts, the six-digit owner code, and the words of the
// print options. Loaders write them by name, column by column; writers,
// checks and conditions read them by name.
//
// Number forms:
//  - R2 form: rounded to hundredths (halves to even), then printed with 2 or
//    4 decimals and a point. The 4-decimal form therefore always ends in
//    "00": exchange consumers read it so, and it stays.
//  - plain form: "%.2f" without that rounding, with a point.
//  - width form: six characters right-aligned, 2 decimals, the system's
//    decimal separator.
// A text that holds no number is 0; no write here reports a bad number.

#include <cstdint>
#include <string>
#include <string_view>

#include "forest/tree/plan_tree.h"
#include "forest/base/print_options.h"

namespace lhp {

// ---- number forms ----

std::string R2Form(double v, int decimals);
std::string PlainForm(double v);
std::string WidthForm(double v);
// The first 63 characters read with either decimal separator; 0 for none.
double NumberFromText(std::string_view text, bool removeBlanks);

// ---- the profile ----

// The checker counts poplars (TP, TPC, TPS, TPX) into the genetic class
// from 30 years, as the alders; the other programs from 60. Off by default.
void SetTopolyGenKlasOd30(bool on);
bool TopolyGenKlasOd30();

// A program whose model reads GEN_KLAS by its own rule (the stored class,
// the species abbreviation as stored, the owning layer's age) installs it
// here; nil: the shared rule below.
using GenKlasRule = std::string (*)(std::string_view stored, std::string_view species, std::int32_t age);
void SetGenKlasRule(GenKlasRule rule);

// The ORP code (CISORP + 200000, 0 when unknown) of a six-digit cadastral
// area from the code lists of the program that installs it: the command
// property NactiORPzKU6 stores it as LES_URAD. Nil (the default): the
// command does nothing.
using OrpZKU6Rule = std::int32_t (*)(tciselnik& ciselnik, std::int32_t kodKu6);
void SetOrpZKU6Rule(OrpZKU6Rule rule);

// ---- values that other rules read ----

// ODVOZ_TEZ: "I" when the layer's stand has a category beginning with "21"
// or a special status 2, 6, 10 or 11; else "D".
std::string OdvozTezby(const TEtaz& e);
// GEN_KLAS: the stored A, B, S or D (any case), else "C" above the
// species' age threshold, else "". Saves keep the stored class.
std::string GenetickaKlasifikace(const TDrevina& d);
// DR_ZKR: the stored abbreviation trimmed; under data-source kind 6 a row
// of a 100 % mixture reads "SOJ" for a conifer, else "SOL".
std::string DR_ZKRCteni(const TDrevina& d);

// ---- publishing: each class's forms (called from its class table) ----

void PublishExchangeForms(ClassBuilder<TLesniPlosnyPrvek>& b);
void PublishExchangeForms(ClassBuilder<TLesniPlosnyNeporostniPrvek>& b);
void PublishExchangeForms(ClassBuilder<TBezlesi>& b);
void PublishExchangeForms(ClassBuilder<TJinyPozemek>& b);
void PublishExchangeForms(ClassBuilder<TOstatni>& b);
void PublishExchangeForms(ClassBuilder<TLHC>& b);
void PublishExchangeForms(ClassBuilder<TPorost>& b);
void PublishExchangeForms(ClassBuilder<TPorostniSkupina>& b);
void PublishExchangeForms(ClassBuilder<TEtaz>& b);
void PublishExchangeForms(ClassBuilder<TDrevina>& b);
void PublishExchangeForms(ClassBuilder<TZalesneni>& b);
void PublishExchangeForms(ClassBuilder<TPoskozeni>& b);

}  // namespace lhp
