#include "payrollreports/dm2_otherincome.h"

#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"

namespace kovra::payrollreports {

using core::Currency;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;
using data::Sql;

Dm2OtherIncome::Dm2OtherIncome(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    for (data::Query* q : {&Qpdd_giozp, &Qpddgikod2, &Qpddz_gi2})
        q->setConnection(&conn);

    Qpddgikod2.setObjectName(QStringLiteral("Qpddgikod2"));
    Qpddgikod2.setSql(QStringList{QStringLiteral("select * from pddgikod"), QStringLiteral("where gioz=2"),
                                  QStringLiteral("order by kod")});
    Qpddgikod2.setReadOnly(true);

    data::Query& q = Qpdd_giozp;
    q.setObjectName(QStringLiteral("Qpdd_giozp"));
    q.setSql(QStringList{QStringLiteral("select * from pdd_gi"), QStringLiteral("where (kcg=:kcg) and (gioz=2)"),
                         QStringLiteral("order by idpdd_gi")});
    q.setUpdatingTable(QStringLiteral("pdd_gi"));
    q.setKeyFields(QStringLiteral("idpdd_gi"));
    q.setWriteRule([this] { return writeRule(); });
    q.addDataField(QStringLiteral("bruto"), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    q.addDataField(QStringLiteral("sfirma"), FieldType::Integer);
    for (const auto& [f, size] : {std::pair{"baraj", 20}, {"embg", 18}, {"imeprez", 40}, {"adresa", 40}, {"kod", 8}})
        q.addDataField(QLatin1String(f), FieldType::String, size);
    const auto guard = [this](Dataset& ds) {
        if (!m_shell.liveServer() || !mayChange())
            ds.abortSilently();
    };
    q.beforeInsert = guard;
    q.beforeEdit = guard;
    q.beforeDelete = guard;
    q.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "kcg")->setAsString(s.kcg());
        F(ds, "gioz")->setAsInteger(2);
        F(ds, "sfirma")->setAsInteger(0);
        F(ds, "bruto")->setAsCurrency(Currency());
        for (const char* f : {"baraj", "embg", "imeprez", "adresa", "kod"})
            F(ds, f)->setAsString(QString());
    };
    F(q, "sfirma")->onChange = [this](Field& f) { partnerChanged(f); };
    m_shell.activation.followDataset(&q, [](data::Query& rows, const data::Session& s) {
        rows.setParam(QStringLiteral("kcg"), s.kcg());
    });

    Qpddz_gi2.setObjectName(QStringLiteral("Qpddz_gi2"));
    Qpddz_gi2.setSql(QStringList{
        QStringLiteral("select a.embg, max(a.imeprez) as imeprez, max(a.adresa) as adresa, a.kod, max(c.opis) as opis,"
                       " sum(a.bruto) as bruto from pdd_gi a"),
        QStringLiteral("left outer join pddgikod c on (c.gioz=2) and (c.kod=a.kod)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.gioz=2) and (a.bruto>0) and (a.embg>=:embg1) and (a.embg<=:embg2)"),
        QStringLiteral("group by a.embg, a.kod"), QStringLiteral("order by a.kod,a.embg")});
    Qpddz_gi2.setReadOnly(true);
}

data::Session Dm2OtherIncome::session() const { return m_shell.activation.current(); }

data::WriteRule Dm2OtherIncome::writeRule() const
{
    return data::WriteRule(session(), data::Right("f03"), data::WriteScope::Year);
}

void Dm2OtherIncome::reopenAll()
{
    postRows();
    Qpddgikod2.close();
    Qpddgikod2.open();
    data::reopen(Qpdd_giozp, {{"kcg", session().kcg()}});
}

void Dm2OtherIncome::postRows()
{
    if (data::editing(Qpdd_giozp))
        Qpdd_giozp.post();
}

// A partner number above 0 fills the recipient from the partner register.
void Dm2OtherIncome::partnerChanged(Field& f)
{
    const int firma = f.asInteger();
    if (firma <= 0)
        return;
    data::ResultSet rs = m_conn.query(Sql("select fir_edb, fir_ime, fir_adresa, fir_mesto from firmi where kn_fgr=? and firma=?",
                                          {session().kn_fgr(), firma}));
    if (!rs.next())
        return;
    Dataset& ds = *f.dataset();
    F(ds, "embg")->setAsString(rs.text(0).left(18));
    F(ds, "imeprez")->setAsString(rs.text(1).left(40));
    F(ds, "adresa")->setAsString((rs.text(2) + u' ' + rs.text(3)).left(40));
}

} // namespace kovra::payrollreports
