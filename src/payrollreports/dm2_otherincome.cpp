/*
 * Sets up and refreshes three queries: the editable pdd_gi rows with gioz 2, the codes for them,
 * and their sums per embg and kod. The constructor wires SQL, fields, defaults and guards once;
 * reopenAll then posts a row still in edit before it reads codes and rows again for the session's
 * kcg. The session is asked from the shell's activation at each call, so the write rule and
 * new-row defaults follow the client and year current at that moment. Qpddz_gi2 is prepared but
 * not opened here.
 */
#include "payrollreports/dm2_otherincome.h"

#include "data/fields.h"
#include "ledger/masters/lookups.h"
#include "payrollreports/returnrows.h"
#include "shell/dm1shell.h"

namespace kovra::payrollreports {

using core::Currency;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;

Dm2OtherIncome::Dm2OtherIncome(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    for (data::Query* q : {&Qpdd_giozp, &Qpddgikod2, &Qpddz_gi2})
        q->setConnection(&conn);

    Qpddgikod2.setObjectName(QStringLiteral("Qpddgikod2"));
    Qpddgikod2.setSql(QStringList{QStringLiteral("select * from pddgikod"), QStringLiteral("where gioz=2"),
                                  QStringLiteral("order by kod")});
    Qpddgikod2.setReadOnly(true);

    data::Query& q = Qpdd_giozp;
    setUpReturnRows(q, "Qpdd_giozp",
                    {QStringLiteral("select * from pdd_gi"), QStringLiteral("where (kcg=:kcg) and (gioz=2)"),
                     QStringLiteral("order by idpdd_gi")},
                    [this] { return writeRule(); });
    q.addDataField(QStringLiteral("bruto"), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    q.addDataField(QStringLiteral("sfirma"), FieldType::Integer);
    for (const auto& [f, size] : {std::pair{"baraj", 20}, {"embg", 18}, {"imeprez", 40}, {"adresa", 40}, {"kod", 8}})
        q.addDataField(QLatin1String(f), FieldType::String, size);
    // The lambda reads both conditions when it is called, so a mayChange set after construction
    // still takes effect.
    ledger::guardChanges(q, [this] { return m_shell.liveServer() && mayChange(); });
    q.onNewRecord = [this](Dataset& ds) {
        seedReturnRow(ds, session(), 2);
        F(ds, "sfirma")->setAsInteger(0);
        F(ds, "bruto")->setAsCurrency(Currency());
        for (const char* f : {"baraj", "embg", "imeprez", "adresa", "kod"})
            F(ds, f)->setAsString(QString());
    };
    // A partner fills the recipient from the partner register.
    F(q, "sfirma")->onChange = [this](Field& f) { fillPayee(f, m_conn, session(), {"embg", "imeprez", "adresa"}); };
    m_shell.activation.followDataset(&q, [](data::Query& rows, const data::Session& s) {
        rows.setParam(QStringLiteral("kcg"), s.kcg());
    });

    Qpddz_gi2.setObjectName(QStringLiteral("Qpddz_gi2"));
    // Rows are filtered before they are summed: bruto 100 and -30 for one embg and kod give 100,
    // not 70. The left join keeps a sum whose kod is not among the codes, with a null opis.
    Qpddz_gi2.setSql(QStringList{
        QStringLiteral("select a.embg, max(a.imeprez) as imeprez, max(a.adresa) as adresa, a.kod, max(c.opis) as opis,"
                       " sum(a.bruto) as bruto from pdd_gi a"),
        QStringLiteral("left outer join pddgikod c on (c.gioz=2) and (c.kod=a.kod)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.gioz=2) and (a.bruto>0) and (a.embg>=:embg1) and (a.embg<=:embg2)"),
        QStringLiteral("group by a.embg, a.kod"), QStringLiteral("order by a.kod,a.embg")});
    Qpddz_gi2.setReadOnly(true);
}

data::Session Dm2OtherIncome::session() const { return m_shell.activation.current(); }

data::WriteRule Dm2OtherIncome::writeRule() const { return returnWriteRule(session()); }

void Dm2OtherIncome::reopenAll()
{
    // Posted first, so that the rows read again below already contain the edit.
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

} // namespace kovra::payrollreports
