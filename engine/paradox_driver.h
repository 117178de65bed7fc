#pragma once
// The Paradox file driver behind the engine's driver interface. When the
// Paradox driver is not part of the build the functions throw and
// paradoxDriverAvailable() is false.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/table_driver.h"

namespace lhp::engine {

bool paradoxDriverAvailable();
std::unique_ptr<TableDriver> openParadoxDriver(const std::filesystem::path& path, bool readOnly,
                                               const std::vector<std::string>& passwords);
void createParadoxFile(const std::filesystem::path& path, const std::vector<FieldDef>& fields, int keyFieldCount,
                       const std::string& password);
void emptyParadoxFile(const std::filesystem::path& path, const std::vector<std::string>& passwords);
void restructureParadoxFile(const std::filesystem::path& path, const std::vector<FieldDef>& newFields,
                            const std::vector<int>& sourceIndex, const std::vector<std::string>& passwords);

}  // namespace lhp::engine
