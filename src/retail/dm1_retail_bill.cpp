// The bills of a sales day and their lines.

#include "retail/dm1_retail.h"

#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "shell/dm1shell.h"

namespace kovra::retail {

void Dm1Retail::initBill()
{
    for (data::Query* q : {&Qdok3, &Qpblok, &Qpblok_cs, &Qpbsmet2, &Qonwait, &Qdok3fin1, &Qdok3fin2})
        q->setConnection(&m_conn);
    Qdok3.setObjectName(QStringLiteral("Qdok3"));
    Qpblok.setObjectName(QStringLiteral("Qpblok"));
    Qpblok_cs.setObjectName(QStringLiteral("Qpblok_cs"));
    Qpbsmet2.setObjectName(QStringLiteral("Qpbsmet2"));
    Qonwait.setObjectName(QStringLiteral("Qonwait"));
    Qdok3fin1.setObjectName(QStringLiteral("Qdok3fin1"));
    Qdok3fin2.setObjectName(QStringLiteral("Qdok3fin2"));

    // The bills of the day chosen in QPdata, and the current bill's lines.
    Qdok3.setSql(QStringList{"select a.*, b.fir_ime from dok3 a", "left outer join firmi b on (b.cfirma=a.cfirma)",
                             "where (a.dokbroj1=:dokbroj1) and (a.vid='1')", "order by a.pblok"});
    Qdok3.setUpdatingTable(QStringLiteral("dok3"));
    Qdok3.setKeyFields(QStringLiteral("iddok3"));
    Qdok3.setMasterSource(&DQPdata);
    Qpblok.setSql(QStringList{"select a.*, b.opis_item, b.em, b.ddvt, b.mk, b.usluga, b.vokutija from dok2 a",
                              "left outer join parts b on (b.citemno=a.citemno)", "where a.dokbroj2=:dokbroj2",
                              "order by a.iddok2"});
    Qpblok.setUpdatingTable(QStringLiteral("dok2"));
    Qpblok.setKeyFields(QStringLiteral("iddok2"));
    Qpblok.setMasterSource(&DQdok3);

    // A new bill belongs to the session's shop and till and to the day.
    Qdok3.onNewRecord = [this](data::Dataset& ds) {
        const data::Session s = m_shell.scope();
        auto set = [&ds](const char* name, const QVariant& v) { ds.fieldByName(QLatin1String(name))->setValue(v); };
        auto day = [this](const char* name) { return QPdata.fieldByName(QLatin1String(name))->value(); };
        set("knig", s.knig);
        set("client", s.client);
        set("godina", s.godina);
        set("kcg", s.kcg());
        set("user_id", s.userId);
        set("mag", m_shell.Qcomp.fieldByName(QStringLiteral("prod_mp"))->asString());
        set("kasa2", m_shell.Qcomp.fieldByName(QStringLiteral("kasa2"))->asInteger());
        set("vreme1", m_shell.clock().time());
        set("vid", QStringLiteral("1"));
        if (QPdata.isActive() && !QPdata.isEmpty()) {
            set("data", day("data"));
            set("smena", day("smena"));
            set("dokbroj1", day("dokbroj1"));
            set("broj", day("broj"));
        }
    };
    // The bill's key follows its number.
    Qdok3.addDataField(QStringLiteral("pblok"), data::FieldType::Integer)->onChange = [this](data::Field& f) {
        Qdok3.fieldByName(QStringLiteral("dokbroj2"))
            ->setAsString(Qdok3.fieldByName(QStringLiteral("dokbroj1"))->asString() + QLatin1Char('#') + f.asString());
    };
}

std::vector<std::pair<QString, QString>> Dm1Retail::deleteBillRows(data::Connection& c, const QStringList& dokbroj2)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString& key : dokbroj2) {
        if (key.isEmpty())
            continue;
        data::ResultSet lines = c.query("select distinct mag, itemno from dok2 where dokbroj2=? and itemno<>''", {key});
        while (lines.next())
            pairs.emplace_back(lines.text(0), lines.text(1));
        c.exec("delete s from sizeskol s join dok2 d on d.iddok2=s.iddok2 where d.dokbroj2=?", {key});
        c.exec("delete from dok2 where dokbroj2=?", {key});
        c.exec("delete from dok3 where vid='1' and dokbroj2=?", {key});
    }
    return pairs;
}

void Dm1Retail::deleteBill()
{
    if (!Qdok3.isActive() || Qdok3.isEmpty() || !mayWrite())
        return;
    const QString key = Qdok3.fieldByName(QStringLiteral("dokbroj2"))->asString();
    const auto pairs = data::runTransaction(m_conn, [&](data::Connection& c) { return deleteBillRows(c, {key}); });
    for (const auto& [mag, itemno] : pairs)
        m_goods.dodaj_nesred(mag, itemno, 1);
    m_goods.sredi_nesred();
    Qdok3.refresh();
}

} // namespace kovra::retail
