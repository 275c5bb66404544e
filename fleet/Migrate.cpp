/*
 * Copies every table that copiedTables lists from one engine to another: both schemas are upgraded
 * first, then rows are read in recording order and inserted inside one transaction of the target.
 */
#include "fleet/Migrate.h"

#include "fleet/Schema.h"

namespace fleet {

std::vector<std::pair<std::string, std::int64_t>> copyStore(Engine& from, Engine& to) {
    upgradeSchema(from);
    upgradeSchema(to);
    return inTransaction(to, [&] {
        std::vector<std::pair<std::string, std::int64_t>> copied;
        for (const TableRows& table : copiedTables()) {
            auto rows = from.query("SELECT " + table.columns + " FROM " + table.table + " ORDER BY " + table.order);
            std::string placeholders;
            for (std::size_t i = 1; !rows.empty() && i <= rows[0].size(); ++i) placeholders += (i > 1 ? ", $" : "$") + std::to_string(i);
            std::string insert = "INSERT INTO " + table.table + " (" + table.columns + ") VALUES (" + placeholders +
                                 ") ON CONFLICT DO NOTHING";
            std::int64_t count = 0;
            for (const Row& row : rows) {
                to.execute(insert, row);
                count += to.changed();
            }
            copied.emplace_back(table.table, count);
        }
        return copied;
    });
}

}  // namespace fleet
