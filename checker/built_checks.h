#pragma once
// The groups of numbered checks: each group puts the checks it performs
// into the table the engine runs (an entry is also what enables the
// check's box on the forms).

#include <cstdint>
#include <functional>
#include <string>

#include "checker/check_engine.h"

namespace lhp {
class Object;
struct PropInfo;
}

namespace lhp::checker {

void addLabelChecks(CheckTable& table);        // labels and series of sub-compartments and stands
void addLayerValueChecks(CheckTable& table);   // bare land, afforestation, interventions, shares, volumes
void addCodeListChecks(CheckTable& table);     // coded values against their code lists
void addRecomputedChecks(CheckTable& table);   // management set and terrain group against the rules
void addEnterpriseChecks(CheckTable& table);   // the state enterprise's rules
void addConsistencyChecks(CheckTable& table);  // recorded values against recomputed ones
void addGisAreaChecks(CheckTable& table);      // areas and attributes against the GIS plot table
void addFellingMapChecks(CheckTable& table);   // final fellings against the felling map

// A name that a property publishes from a code list by a code: read once
// per property and code while what the code-list checks learnt of the lists
// holds (the lists stay as they are, so a code names the same). `read`
// reads it the first time.
// ReadPropAsText(&o, name) and the element's ReadPropertyAsInteger(name)
// for the names the checks read on every element of a level: the property
// is found once per class and name (a literal, whose address keys it), not
// by its name each time.
std::string ReadPropByLiteral(const Object& o, const char* name);
std::int32_t ReadPropByLiteralAsInteger(const Object& o, const char* name);

const std::string& NazevDleKodu(CheckContext& c, const PropInfo* property, const std::string& code,
                                const std::function<std::string()>& read);

}  // namespace lhp::checker
