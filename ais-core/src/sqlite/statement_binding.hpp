// Binding a whole row of values to ?1, ?2, ... in one call, so that a store
// operation reads like its SQL: the values in the order of the parameters.
// The first failed binding stops the rest and is returned.
#pragma once

#include "core/result.hpp"
#include "sqlite/sqlite_statement.hpp"

namespace sondrel {

template <class... Values>
Status bind_values(SqliteStatement& statement, const Values&... values) {
    int index = 0;
    Status status;
    auto bind_next = [&](const auto& value) {
        if (status) status = statement.bind(++index, value);
    };
    (bind_next(values), ...);
    return status;
}

}  // namespace sondrel
