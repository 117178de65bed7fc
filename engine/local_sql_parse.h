#pragma once
// Local SQL's own reading of statement text: the tables a statement names, ALTER TABLE as a restructure.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lhp::engine {

class Session;
class Database;

namespace local_sql {

// Rewrites the statement so that every table reference is a plain SQLite
// name, collecting the references (SQLite name, name as written).
std::string rewriteTables(const std::string& sql, std::vector<std::pair<std::string, std::string>>& refs);

// Runs an ALTER TABLE statement as a restructure of its table.
void runAlter(Session& session, Database& db, const std::string& sql);

// True when the text holds nothing but blanks, comments and semicolons.
bool onlyBlanksAndComments(std::string_view s);

// The statement's leading word upper-cased (up to a blank or "("), after
// leading blanks: what decides whether it only reads and whether it runs.
std::string statementVerb(std::string_view sql);

// True when the statement is a query (SELECT or WITH): it only reads.
bool isQueryStatement(std::string_view sql);

}  // namespace local_sql
}  // namespace lhp::engine
