#pragma once
// The goods part of DM1 on the test database: tenant 1, client 1, year 2025,
// the installation's document kinds, and a workstation whose session record
// the part reads; helpers that write documents the way their writers will.

#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "ledger/dm1_ledger.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <map>

namespace kovra::goods::testing {

class GoodsTest : public ::testing::Test {
protected:
    static constexpr int Knig = 1;
    static constexpr int Client = 1;
    static constexpr int Godina = 2025;

    data::Connection& db() { return test::db(); }
    void SetUp() override
    {
        test::wipeTables(db());
        scenario.tenant(Knig).client(Client, QStringLiteral("Клиент")).year(Godina).active(Client, Godina).goodsKinds();
        // The record's keys as the client's activation leaves them.
        scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1}, {QStringLiteral("grupaf"), 1}, {QStringLiteral("kcg"), QStringLiteral("1#1#2025")}});
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
    }
    void TearDown() override
    {
        for (data::Query* q : {&goods.Qmag_dok, &goods.Qmag, &goods.Qmag6, &goods.QMag_vl, &goods.Qmag_iz})
            q->close();
    }
    // The session record as it stands, with its operator's rights as the
    // login reads them, announced to the part: the session the datasets'
    // writes take. Nothing pending is dropped on the way.
    void activate()
    {
        const QStringList dropped = shell.activation.reopenDatasets(shell.session());
        EXPECT_TRUE(dropped.isEmpty()) << dropped.join(u' ').toStdString();
        shell.activation.runActivationSteps(false);
    }
    // An operator with the goods right (and `more`) logged in on the
    // workstation, and the session activated with him: the writes of the
    // goods datasets and services need the right.
    void goodsOperator(const QString& userId = QStringLiteral("op"), QStringList more = {})
    {
        scenario.user(userId, QStringLiteral("Оператор"), QStringList{QStringLiteral("f02")} + more);
        db().exec(data::Sql("update comp set user_id=? where comp_id='ws1'", {userId}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
    }
    data::Session session() { return shell.scope(); }
    QString kcg() { return session().kcg(); }

    void warehouse(const QString& mag, int f_brzo = 1)
    {
        db().exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, f_brzo) values (?,?,?,?,?,?)",
                            {Knig, Client, mag, cmag(Knig, Client, mag), mag.left(1), f_brzo}));
    }
    // Document kinds allowed in a warehouse (`f2`: the mark the incoming
    // tests give them).
    void kinds(const QString& mag, std::initializer_list<const char*> doks, int f2 = 0)
    {
        for (const char* dok : doks)
            db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok, f2) values (?,?,?,?,?,?)",
                                {Knig, Client, mag, QLatin1String(dok), magdok(mag, QLatin1String(dok)), f2}));
    }
    // A document of the year: its header, and a line per (item, quantity,
    // price) moving as its kind says.
    struct Line {
        QString itemno;
        const char* kol0;
        const char* cena = "1";
        QString icolor = {};
        QList<int> sizes = {};
    };
    // A line of the stored document `key` with the columns given, as
    // stored (no movement worked out); its id.
    qint64 storedLine(const QString& key, const QString& itemno, const std::map<QString, QString>& values)
    {
        QString mag, dok;
        {
            auto rs = db().query(data::Sql("select mag, dok from dok1 where dokbroj1=?", {key}));
            rs.next();
            mag = rs.text(0);
            dok = rs.text(1);
        }
        QString cols = QStringLiteral("dokbroj1, knig, client, godina, mag, dok, itemno, citemno");
        QString marks = QStringLiteral("?,?,?,?,?,?,?,?");
        QVariantList v{key, Knig, Client, Godina, mag, dok, itemno, session().citemno(itemno)};
        for (const auto& [col, value] : values) {
            cols += u',' + col;
            marks += QStringLiteral(",?");
            v << value;
        }
        db().exec(data::Sql(QStringLiteral("insert into dok2 (%1) values (%2)").arg(cols, marks), v));
        return db().scalar(QStringLiteral("select last_insert_id()")).toLongLong();
    }
    void document(const QString& mag, const QString& dok, int broj, QDate data, const QList<Line>& lines,
                  const QString& mag2 = {}, const QString& kcgOf = {})
    {
        const QString key = kcgOf.isEmpty() ? kcg() : kcgOf;
        const QString dokbroj = dokbroj1(key, mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, mag2)"
                            " values (?,?,?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, key, mag, dok, broj, dokbroj, data, mag2}));
        KindFlags k;
        {
            auto rs = db().query(data::Sql("select vid, mat, dol, pob, dol2, pob2 from dok where dok=?", {dok}));
            if (rs.next())
                k = {rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(),
                     rs.value(4).toInt(), rs.value(5).toInt()};
        }
        for (const Line& l : lines) {
            const core::Currency kol0 = core::Currency::fromString(QString::fromLatin1(l.kol0));
            const core::Currency cena = core::Currency::fromString(QString::fromLatin1(l.cena));
            const LineMovement m = lineMovement(k, mag2, kol0, cena, cena);
            auto v = [](core::Currency c) { return QVariant::fromValue(c); };
            db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, cena_m1, cena_m2,"
                                " kol_vl, kol_iz, kol_vl2, kol_iz2, dolguva_m1, pobaruva_m1, dolguva_m2, pobaruva_m2)"
                                " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                {dokbroj, Knig, Client, Godina, mag, dok, l.itemno, v(kol0), v(cena), v(cena),
                                 v(m.kol_vl), v(m.kol_iz), v(m.kol_vl2), v(m.kol_iz2), v(m.dolguva_m1),
                                 v(m.pobaruva_m1), v(m.dolguva_m2), v(m.pobaruva_m2)}));
            if (l.icolor.isEmpty())
                continue;
            const int iddok2 = db().scalar(QStringLiteral("select last_insert_id()")).toInt();
            const int vi = k.vid == Issues ? -1 : 1;
            QVariantList values{dokbroj, iddok2, vi, l.icolor};
            QString cols = QStringLiteral("dokbroj1, iddok2, vi, icolor");
            QString marks = QStringLiteral("?,?,?,?");
            for (int i = 0; i < l.sizes.size(); ++i) {
                cols += QStringLiteral(", k%1").arg(i + 1);
                marks += QStringLiteral(",?");
                values << l.sizes[i];
            }
            db().exec(data::Sql(QStringLiteral("insert into sizeskol (%1) values (%2)").arg(cols, marks), values));
        }
    }
    qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }
    // The client's colour/size and serial-number switches, as its list reads them.
    void clientFlags(int colorsize, int ima_sb)
    {
        db().exec(data::Sql("update clients set colorsize=?, ima_sb=?", {colorsize, ima_sb}));
        data::Query& q = clients.Qclients;
        q.close();
        q.setParam(QStringLiteral("knig"), Knig);
        q.setParam(QStringLiteral("ifclient"), 1);
        q.setParam(QStringLiteral("grcl2"), QString());
        q.open();
        q.locate(QStringLiteral("client"), Client);
    }

    test::Scenario scenario{test::db()};
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    Dm1Goods goods{test::db(), shell, clients, ledger};
};

} // namespace kovra::goods::testing
