#pragma once
// The rules a statement line follows while it is filled and saved: the
// partner from the counter account, what a partner brings (its name, its own
// counter account), the references zadolz and povikuvanje, and the account a
// line is saved with.

#include "data/connection.h"
#include "data/dataset.h"
#include "data/session.h"
#include "money/statement_match.h"
#include "money/statements.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

namespace kovra::money {

// What the line rules read of a partner.
struct StatementPartner {
    int firma = 0;
    QString fir_ime;
    bool natural = false;     // plice = 1
    QString raskonto;
    QStringList accounts;     // fir_smetka1, fir_smetka2, fir_dep1, fir_dep2, trimmed
};

// The partners of the session's partner group, read once by load() so that
// a statement of many lines asks the server once.
class StatementPartners {
public:
    StatementPartners(data::Connection& conn, std::function<data::Session()> session);
    void load();
    // Partners holding the account in one of their four account fields.
    QList<int> byAccount(const QString& account) const;
    std::optional<StatementPartner> partner(int firma) const;

private:
    data::Connection& m_conn;
    std::function<data::Session()> m_session;
    QHash<int, StatementPartner> m_partners;
    QMultiHash<QString, int> m_byAccount;
};

class StatementLineRules {
public:
    // Hangs the rules on the lines table of `tables`.
    StatementLineRules(StatementTables& tables, const StatementPartners& partners);

    QList<SchemeRule> rules;     // the scheme's rules in Qak2's order
    DefaultAccounts defaults;    // k120 and k220 of the window
    // The partner a line takes becomes the current partner.
    std::function<void(int firma)> onPartner;
    // A line's counter account that its partner does not hold yet.
    std::function<void()> onAccountToAssign;

    // The rules of Qak2's rows, in its order.
    static QList<SchemeRule> rulesOf(const data::Dataset& Qak2);

private:
    void counterAccountChanged(data::Dataset& lines);
    void partnerChanged(data::Dataset& lines);
    void referenceChanged(data::Field& field, Reference which);
    void beforePost(data::Dataset& lines);

    StatementTables& m_t;
    const StatementPartners& m_partners;
};

} // namespace kovra::money
