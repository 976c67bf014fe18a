#pragma once
// Issue lines on the sales fixture: the warehouse M1 with the issue kinds
// the line rules treat apart, two VAT rates, three items (one a service), a
// buyer of price group 3, and a header seeded straight into dok1 and opened
// as the outgoing tab opens it. Fields are written either as a rule or code
// writes them (no column selected) or as typed into their column.

#include "data/editcontext.h"
#include "sales_fixture.h"
#include "support/ui_harness.h"

namespace kovra::sales::testing {

struct Value {
    const char* field;
    const char* value;
};

class IssueLinesTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        db().exec(QStringLiteral("replace into dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2) values"
                                 " ('crdnt', 'Кредитно одобрение', 2, 20, 0, 0, -1, 0, 0),"
                                 " ('trbp', 'Требување', 2, 21, 1, 0, 1, 0, 0),"
                                 " ('pprm2', 'Пренос', 2, 22, 1, 0, 1, 1, 0)"));
        kinds(M1, {"DP", "crdnt", "trbp", "rshd", "pren", "pprm2"});
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (5, 5)"));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, cena0, cena1, cena2,"
                            " cena3, cena4, cena5, descr_item, unt, packunit, pack_kol) values"
                            " (?,1,'A1',?,'Стол','бр.',1,100,110,120,130,140,150,'Chair','pcs','кутија',6),"
                            " (?,1,'B2',?,'Маса','бр.',5,50,55,60,65,70,75,'','','',0)",
                            {Knig, QStringLiteral("1#1#A1"), Knig, QStringLiteral("1#1#B2")}));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, usluga, cena0)"
                            " values (?,1,'S1',?,'Превоз',1,1,30)",
                            {Knig, QStringLiteral("1#1#S1")}));
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        scenario.partner(15, QStringLiteral("Купувач"));
        db().exec(QStringLiteral("update firmi set cgrupa=3 where firma=15"));
        db().exec(QStringLiteral("update comp set user_id='u1' where comp_id='ws1'"));
        goods.izlezSwitches = {true, true};
        sales.autoizlez = &autoizlez;
    }
    void TearDown() override
    {
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qparts, &goods.Qimazaliha1,
                               &sales.Qcenitender, &sales.Qrez_list, &sales.Qlot_vlez})
            q->close();
        ui.reset();
        SalesTest::TearDown();
    }

    // An issue of kind `dok` numbered `broj` in M1 dated 10-03-2025, with
    // the header assignments `set` (an SQL assignment list of fixed texts),
    // opened with its lines.
    void openIssue(const QString& dok, const QString& set = {}, int broj = 1)
    {
        const QString key = goods::dokbroj1(kcg(), M1, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id)"
                            " values (?,?,?,?,?,?,?,?,?,'2025-03-10','u1')",
                            {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), dok, broj, key}));
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        goods.Qmag_iz.close();   // the warehouse's options read afresh
        openKind(dok);
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), broj));
        for (data::Query* q : {&goods.Qizlez1, &goods.Qizlez2})
            if (!q->isActive())
                q->open();
        ASSERT_TRUE(goods.Qizlez2.isActive());
    }

public:   // the case tables' set-up steps call these
    // A new line; its fields written as a rule writes them.
    void newLine(const QList<Value>& values = {})
    {
        goods.Qizlez2.append();
        ASSERT_FALSE(goods.Qizlez2.lastOperationAborted());
        put(values);
    }
    void put(const QList<Value>& values)
    {
        data::FieldSelection none(goods.Qizlez2, {});
        for (const Value& v : values)
            line(v.field)->setAsString(QString::fromUtf8(v.value));
    }
    // Typed into the column of `field` (or of `column` when given).
    void type(const char* field, const QString& value, const char* column = nullptr)
    {
        data::FieldSelection typed(goods.Qizlez2, QLatin1String(column ? column : field));
        line(field)->setAsString(value);
    }
    data::Field* line(const char* name) { return goods.Qizlez2.fieldByName(QLatin1String(name)); }
    // An amount of the line in four decimals, trailing zeros dropped.
    QString amount(const char* name)
    {
        QString t = line(name)->asCurrency().toString(4);
        while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.')))
            t.chop(1);
        return t;
    }
    QStringList messages() { return ui->dialogs().messages(); }
    // A client option (a fixed column name) as the client's list reads it.
    void clientOption(const char* column, int value)
    {
        db().exec(data::Sql(QStringLiteral("update clients set %1=?").arg(QLatin1String(column)), {value}));
        data::Query& q = clients.Qclients;
        q.close();
        q.setParam(QStringLiteral("knig"), Knig);
        q.setParam(QStringLiteral("ifclient"), 1);
        q.setParam(QStringLiteral("grcl2"), QString());
        q.open();
        q.locate(QStringLiteral("client"), Client);
    }
    // The cache row of an item in M1 (or `mag`).
    void stock(const char* itemno, const char* kolicina, const char* rezerv = "0", const QString& mag = M1)
    {
        db().exec(data::Sql("insert into zaliha (knig, client, godina, kcg, mag, itemno, kcgmi, kolicina, rezerv)"
                            " values (?,?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, kcg(), mag, QLatin1String(itemno),
                             kcg() + u'#' + mag + u'#' + QLatin1String(itemno), QLatin1String(kolicina),
                             QLatin1String(rezerv)}));
    }

    // A document of kind `dok` (tenders, earlier sales, receipts) with its
    // lines written straight into the tables.
    void seed(const char* dok, int broj, const QString& set, const QList<QList<Value>>& lines)
    {
        const QString key = goods::dokbroj1(kcg(), M1, QLatin1String(dok), broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                            " values (?,?,?,?,?,?,?,?,'2025-03-01')",
                            {Knig, Client, Godina, kcg(), M1, QLatin1String(dok), broj, key}));
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        for (const QList<Value>& l : lines) {
            QString cols = QStringLiteral("dokbroj1, knig, client, godina, mag, dok");
            QString marks = QStringLiteral("?,?,?,?,?,?");
            QVariantList values{key, Knig, Client, Godina, M1, QLatin1String(dok)};
            for (const Value& v : l) {
                cols += QStringLiteral(", ") + QLatin1String(v.field);
                marks += QStringLiteral(",?");
                values << QString::fromUtf8(v.value);
            }
            db().exec(data::Sql(QStringLiteral("insert into dok2 (%1) values (%2)").arg(cols, marks), values));
        }
    }

    bool autoizlez = false;
    std::unique_ptr<test::UiScope> ui;
};

} // namespace kovra::sales::testing
