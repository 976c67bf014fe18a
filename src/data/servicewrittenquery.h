#pragma once
// A dataset whose rows a service has already written when they are posted
// or deleted: the dataset's events call the service (which checks, writes
// and may refuse), and the dataset keeps the rows in memory only.

#include "data/query.h"

namespace kovra::data {

class ServiceWrittenQuery : public Query {
public:
    using Query::Query;

protected:
    void writeInsert(int) override {}
    void writeUpdate(int, const RowEntry&) override {}
    void writeDelete(int) override {}
    void afterWrite() override {}
    bool canModify() const override { return true; }
};

} // namespace kovra::data
