#include "production/dm1_production.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "goods/registers/dm1_registers.h"
#include "production/codetables.h"
#include "shell/dm1shell.h"

#include <QTimer>

namespace kovra::production {

using data::Dataset;
using data::FieldType;
using data::Query;

namespace {

// A typed item code: its search key, with the item's key in `keyField`.
void itemCode(Dataset& ds, const char* codeField, const char* keyField, const QString& kn_pgr)
{
    data::Field* code = ds.fieldByName(QLatin1String(codeField));
    if (data::normalised(*code))
        return;   // the change runs again on the stored key
    ds.fieldByName(QLatin1String(keyField))->setAsString(kn_pgr + u'#' + code->asString());
}

} // namespace

Dm1Production::Dm1Production(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    for (Query* q : {&Qsostav1, &Qsostav2, &Qsostav21})
        q->setConnection(&conn);

    Qsostav1.setObjectName(QStringLiteral("Qsostav1"));
    Qsostav1.setSql(QStringList{"select h.*, p.opis_item, p.em from sostav1 h",
                                "left join parts p on (p.citemno=h.citemno1)", "where h.kn_pgr=:kn_pgr",
                                "order by h.itemno1, h.verz, h.idsostav1"});
    Qsostav1.setUpdatingTable(QStringLiteral("sostav1"));
    Qsostav1.setKeyFields(QStringLiteral("idsostav1"));
    Qsostav1.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        ds.fieldByName(QStringLiteral("kn_pgr"))->setAsString(s.kn_pgr());
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(s.knig);
        ds.fieldByName(QStringLiteral("grupap"))->setAsInteger(s.grupap);
        ds.fieldByName(QStringLiteral("kol1"))->setAsCurrency(Currency::fromUnits(1));
    };
    Qsostav1.addDataField(QStringLiteral("itemno1"), FieldType::String, 20)->onChange = [this](data::Field& f) {
        itemCode(*f.dataset(), "itemno1", "citemno1", m_shell.scope().kn_pgr());
    };
    Qsostav1.addDataField(QStringLiteral("verz"), FieldType::String, 5)->onChange = data::toSearchKey;

    Qsostav2.setObjectName(QStringLiteral("Qsostav2"));
    Qsostav2.setSql(QStringList{"select l.*, p.opis_item, p.em from sostav2 l",
                                "left join parts p on (p.citemno=l.citemno2)",
                                "where (l.citemno1=:citemno1) and (l.verz=:verz)", "order by l.idsostav2"});
    Qsostav2.setUpdatingTable(QStringLiteral("sostav2"));
    Qsostav2.setKeyFields(QStringLiteral("idsostav2"));
    Qsostav2.setMasterSource(&DQsostav1);
    Qsostav2.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        ds.fieldByName(QStringLiteral("citemno1"))->setAsString(Qsostav1.fieldByName(QStringLiteral("citemno1"))->asString());
        ds.fieldByName(QStringLiteral("verz"))->setAsString(Qsostav1.fieldByName(QStringLiteral("verz"))->asString());
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(s.knig);
        ds.fieldByName(QStringLiteral("grupap"))->setAsInteger(s.grupap);
        ds.fieldByName(QStringLiteral("kol2"))->setAsCurrency(Currency::fromUnits(1));
        ds.fieldByName(QStringLiteral("mag"))->setAsString(QStringLiteral("M1"));
    };
    Qsostav2.addDataField(QStringLiteral("itemno2"), FieldType::String, 20)->onChange = [this](data::Field& f) {
        itemCode(*f.dataset(), "itemno2", "citemno2", m_shell.scope().kn_pgr());
    };
    Qsostav2.addDataField(QStringLiteral("mag"), FieldType::String, 8)->onChange = data::toSearchKey;

    auto guard = [this](Dataset& ds) {
        if (!mayChangeBills())
            ds.abortSilently();
    };
    for (Query* q : {&Qsostav1, &Qsostav2}) {
        q->beforeInsert = guard;
        q->beforeEdit = guard;
        q->beforeDelete = guard;
        q->setWriteRule([this] {
            return data::WriteRule(m_shell.activation.current(), data::Right("f02"), data::WriteScope::Any);
        });
    }
    // A head goes with its lines, in one transaction of the bill service;
    // the grid's own delete only reads the list again.
    Qsostav1.beforeDelete = [this](Dataset& ds) {
        if (mayChangeBills()) {
            try {
                boms().removeHead(ds.fieldByName(QStringLiteral("idsostav1"))->asLargeInt());
            } catch (const core::KovraError& e) {
                if (refusal && !e.text().isEmpty())
                    refusal(e.text());
            }
            // The list is read again once the grid's delete has returned.
            QTimer::singleShot(0, &Qsostav1, [this] { Qsostav1.refresh(); });
        }
        ds.abortSilently();
    };
    // A head or line is saved only for an item of the group.
    auto knownItem = [this](const char* codeField) {
        return [this, codeField](Dataset& ds) {
            const QString code = ds.fieldByName(QLatin1String(codeField))->asString();
            if (m_conn.scalar("select count(*) from parts where (citemno=?)", {m_shell.scope().citemno(code)}).toInt()
                > 0)
                return;
            if (refusal)
                refusal(QStringLiteral("Таков артикал не постои ") + code);
            ds.abortSilently();
        };
    };
    Qsostav1.beforePost = knownItem("itemno1");
    Qsostav2.beforePost = knownItem("itemno2");
    m_shell.activation.followDataset(&Qsostav1, [](Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("kn_pgr"), s.kn_pgr());
    });

    Qsostav21.setObjectName(QStringLiteral("Qsostav21"));
    Qsostav21.setSql(QStringList{"select h.itemno1 as itemno, h.verz, p.opis_item, l.kol2, p.em, l.mag",
                                 "from sostav2 l join sostav1 h on (h.citemno1=l.citemno1) and (h.verz=l.verz)",
                                 "left join parts p on (p.citemno=h.citemno1)", "where l.citemno2=:citemno2",
                                 "order by h.itemno1, h.verz"});
    Qsostav21.setReadOnly(true);

    codeTable(Qrn_vidovi, conn, shell,
              {"rn_vidovi", "idrn_vidovi",
               "select * from rn_vidovi where (knig=:knig) and (client=:client) order by presmetka, rn_vid", "rn_vid",
               5});
    codeTable(Qrn_edinici, conn, shell,
              {"rn_edinici", "idrn_edinici",
               "select * from rn_edinici where (knig=:knig) and (client=:client) order by rnedin", "rnedin", 8});
}

bool Dm1Production::mayChangeBills() const
{
    return switches.mozePromeni
        && data::mayWrite(m_shell.activation.current(), data::Right("f02"), data::WriteScope::Any);
}

Boms Dm1Production::boms()
{
    m_bomSession = m_shell.activation.current();
    return Boms(m_conn, m_bomSession, switches);
}

void Dm1Production::openBills()
{
    closeBills();
    Qsostav1.setParam(QStringLiteral("kn_pgr"), m_shell.scope().kn_pgr());
    Qsostav1.open();
    Qsostav2.open();
}

void Dm1Production::closeBills()
{
    for (Query* q : {&Qsostav2, &Qsostav1})
        if (q->isActive()) {
            q->checkBrowseMode();
            q->close();
        }
}

bool Dm1Production::whereUsed(const QString& itemno)
{
    data::reopen(Qsostav21, {{"citemno2", m_shell.scope().citemno(core::mb_en2(itemno).trimmed())}});
    return Qsostav21.recordCount() > 0;
}

} // namespace kovra::production
