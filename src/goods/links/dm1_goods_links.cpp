// DM1's rows hanging on the goods headers by their key: the files linked to
// the incoming and the outgoing document and the costs of the outgoing one
// (goods/links/links.h gives their rules).

#include "goods/dm1_goods.h"

#include "data/fields.h"
#include "goods/links/links.h"

namespace kovra::goods {

void Dm1Goods::setUpLinks()
{
    struct Rows {
        data::Query* rows;
        const char* name;
        const char* table;
        GuardedTab tab;
    };
    for (const Rows& r : {Rows{&Qvlez_link, "Qvlez_link", "dok_link", GuardedTab::Incoming},
                          Rows{&Qizlez_link, "Qizlez_link", "dok_link", GuardedTab::Outgoing},
                          Rows{&Qizlez1_tros, "Qizlez1_tros", "dok_tros", GuardedTab::Outgoing}}) {
        const bool incoming = r.tab == GuardedTab::Incoming;
        data::Query& header = incoming ? Qvlez1 : Qizlez1;
        r.rows->setObjectName(QLatin1String(r.name));
        DocumentRows owner;
        owner.conn = &m_conn;
        owner.document = [&header] { return data::text(header, "dokbroj1"); };
        owner.mayNotChange = [this, incoming] { return incoming ? DaliMatVlez() : DaliMatIzlez(); };
        owner.rule = [this, tab = r.tab](const QString& dokbroj1) { return documentWriteRule(tab, dokbroj1); };
        owner.refused = [this](const QString& reason) {
            forgetGuardReads();
            if (guardStatus)
                guardStatus(reason);
        };
        setUpDocumentRows(*r.rows, r.table, incoming ? DQvlez1 : DQizlez1, std::move(owner));
    }
}

} // namespace kovra::goods
