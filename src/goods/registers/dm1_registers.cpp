/*
 * Connects three register datasets to the session and changes the colour register in bulk. The
 * constructor gives each dataset its SQL, key, new-row values and write checks, and hands it to
 * the shell's activation together with bindRegister. Opening a closed dataset fills its scope
 * parameters first. The bulk colour changes run as SQL in a transaction, outside the dataset, so
 * the class posts the open row before them and reads the rows again after.
 */
#include "goods/registers/dm1_registers.h"

#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "shell/dm1shell.h"

#include <algorithm>

namespace kovra::goods {

using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;
using data::Sql;
using data::toSearchKey;

// The check runs when an insert, edit or delete begins, not here, so a change of rights counts
// from the next attempt. The handlers keep their own copies of mayWrite, and whatever it captures
// must outlive the dataset.
void guardRegister(Query& q, std::function<bool()> mayWrite)
{
    auto guard = [mayWrite = std::move(mayWrite)](Dataset& ds) {
        if (!mayWrite())
            ds.abortSilently();
    };
    q.beforeInsert = guard;
    q.beforeEdit = guard;
    q.beforeDelete = guard;
}

void bindRegister(Query& q, const Session& s)
{
    // The registers' queries name different parameters: brands have knig and grupap, units only
    // kn_cli. findParam passes over those a query lacks, which lets one function serve them all.
    for (const auto& [name, value] : {std::pair{"kn_cli", QVariant(s.kn_cli())}, std::pair{"knig", QVariant(s.knig)},
                                      std::pair{"grupap", QVariant(s.grupap)}, std::pair{"client", QVariant(s.client)}})
        if (q.findParam(QLatin1String(name)))
            q.setParam(QLatin1String(name), value);
}

void openRegister(Query& q, const Session& s)
{
    // An open dataset is refreshed with the parameters it has; binding happens here only on the
    // way from closed to open.
    if (q.isActive()) {
        q.checkBrowseMode();
        q.refresh();
        return;
    }
    bindRegister(q, s);
    q.open();
}

int colourCodeNumber(const QString& icolor)
{
    // The leading 0 keeps the text a valid number when no digit follows: 12A becomes 012 and gives
    // 12, A7 gives 0. Eight digits at most, 99999999, fit an int.
    QString digits = QStringLiteral("0");
    for (QChar c : QStringView(icolor).left(8)) {
        if (c < u'0' || c > u'9')
            break;
        digits += c;
    }
    return digits.toInt();
}

data::WriteRule registerRule(const Session& s)
{
    return data::WriteRule(s, data::Right("f02"), data::WriteScope::Any);
}

int numberColours(data::Connection& conn, const Session& s)
{
    return data::runTransaction(conn, [&](data::Connection& c) {
        // The rule is checked first inside the transaction, so a refusal comes before any colour
        // is read or locked.
        data::guardWrite(c, registerRule(s));
        int m = 0;
        // Ids are collected here and written after the loop, because a row without a code may
        // stand before the row with the highest one.
        QList<int> empty;
        {
            auto rs = c.query(Sql("select idcolors, icolor from colors where (knig=?) and (client=?)"
                                  " order by idcolors for update",
                                  {s.knig, s.client}));
            while (rs.next()) {
                const QString icolor = rs.text(1);
                if (icolor.isEmpty())
                    empty << rs.value(0).toInt();
                else
                    m = std::max(m, colourCodeNumber(icolor));
            }
        }
        // With codes 3, none, 7B and none, m is 7 after the reading, and the two empty rows get 8
        // and 9 in idcolors order.
        for (int id : empty)
            c.exec(Sql("update colors set icolor=? where idcolors=?", {QString::number(++m), id}));
        return int(empty.size());
    });
}

int deleteColours(data::Connection& conn, const Session& s)
{
    return data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, registerRule(s));
        return int(c.exec(Sql("delete from colors where (knig=?) and (client=?)", {s.knig, s.client})));
    });
}

Dm1GoodsRegisters::Dm1GoodsRegisters(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    for (Query* q : {&Qedinici, &Qbrendovi, &Qcolors})
        q->setConnection(&conn);

    Qedinici.setObjectName(QStringLiteral("Qedinici"));
    Qedinici.setSql(QStringList{"select * from edinici", "where kn_cli=:kn_cli", "order by edin"});
    Qedinici.setUpdatingTable(QStringLiteral("edinici"));
    Qedinici.setKeyFields(QStringLiteral("idedinici"));
    // The scope is read when the row is made, so a new row belongs to the session of that moment,
    // not of the constructor.
    Qedinici.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(s.knig);
        ds.fieldByName(QStringLiteral("client"))->setAsInteger(s.client);
        ds.fieldByName(QStringLiteral("kn_cli"))->setAsString(s.kn_cli());
    };
    // mb_en2 trims as well: the search key is the trimmed one.
    Qedinici.addDataField(QStringLiteral("edin"), FieldType::String, 10)->onChange = toSearchKey;
    m_shell.activation.followDataset(&Qedinici, bindRegister);

    Qbrendovi.setObjectName(QStringLiteral("Qbrendovi"));
    Qbrendovi.setSql(QStringList{"select * from brendovi", "where (knig=:knig) and (grupap=:grupap)", "order by red"});
    Qbrendovi.setUpdatingTable(QStringLiteral("brendovi"));
    Qbrendovi.setKeyFields(QStringLiteral("idbrendovi"));
    Qbrendovi.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(s.knig);
        ds.fieldByName(QStringLiteral("grupap"))->setAsInteger(s.grupap);
        ds.fieldByName(QStringLiteral("red"))->setAsInteger(99);   // the table's default, shown before the row is read again
    };
    Qbrendovi.addDataField(QStringLiteral("brend"), FieldType::String, 8)->onChange = toSearchKey;
    m_shell.activation.followDataset(&Qbrendovi, bindRegister);

    // Numbering and deleting walk the colours in row order: the order is
    // fixed so that it is the order the grid shows.
    Qcolors.setObjectName(QStringLiteral("Qcolors"));
    Qcolors.setSql(QStringList{"select * from colors", "where (knig=:knig) and (client=:client)", "order by idcolors"});
    Qcolors.setUpdatingTable(QStringLiteral("colors"));
    Qcolors.setKeyFields(QStringLiteral("idcolors"));
    Qcolors.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(s.knig);
        ds.fieldByName(QStringLiteral("client"))->setAsInteger(s.client);
    };
    m_shell.activation.followDataset(&Qcolors, bindRegister);

    // Brands are reached only by administrators; the other registers by the
    // operators of goods.
    const auto brands = [this] {
        return data::WriteRule(m_shell.activation.current(), data::Right("f00"), data::WriteScope::Any);
    };
    // Brands ask for f00 in both places: the guard stops an edit as it begins, and the write rule
    // goes with the write itself.
    guardRegister(Qbrendovi, [this] {
        return data::mayWrite(m_shell.activation.current(), data::Right("f00"), data::WriteScope::Any);
    });
    Qbrendovi.setWriteRule(brands);
    for (Query* q : {&Qedinici, &Qcolors}) {
        guardRegister(*q, [this] { return mayWrite(); });
        q->setWriteRule([this] { return registerRule(m_shell.activation.current()); });
    }
}

bool Dm1GoodsRegisters::mayWrite() const
{
    return data::mayWrite(m_shell.activation.current(), data::Right("f02"), data::WriteScope::Any);
}

void Dm1GoodsRegisters::openRegister(Query& q)
{
    goods::openRegister(q, m_shell.scope());
}

int Dm1GoodsRegisters::numberColours()
{
    // A code still being typed has to reach the table first, or the numbering would miss it when
    // it looks for the highest one.
    if (Qcolors.isActive())
        Qcolors.checkBrowseMode();
    const int n = goods::numberColours(m_conn, m_shell.activation.current());
    openRegister(Qcolors);
    return n;
}

int Dm1GoodsRegisters::deleteColours()
{
    if (Qcolors.isActive())
        Qcolors.checkBrowseMode();
    const int n = goods::deleteColours(m_conn, m_shell.activation.current());
    openRegister(Qcolors);
    return n;
}

} // namespace kovra::goods
