/*
 * Seeds a test database with one shop, one item and its stock, then drives the real shell, retail
 * and offers modules over it until a bill line or an offer stands ready. Rows go in first, the
 * shell is opened on workstation ws1 second, and activation runs last. The modules share the one
 * connection from `db()` and the session held by `shell`. `openOffer` builds on a constructed
 * till, and the destructor cancels and closes the queries while the modules still exist.
 */
#pragma once
// The till of the write guard's table, for the entries of every area that
// write at it (retail's own, production's service bills).

#include "write_entries.h"

#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "ledger/dm1_ledger.h"
#include "retail/dm1_retail.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

namespace kovra::test {

// The retail part on shop P1 (price group 1, kind "DP", stock checked with
// 50 pieces of item A1 in its cache), the workstation's till 1, operator
// "ana" logged in; with `bill`, 10 June's day activated and its first bill
// holding one line of two pieces of A1.
struct Till {
    static inline const QString P1 = QStringLiteral("P1");

    // Without `bill` the till stops after activation, with no day activated and no bill begun.
    Till(WriteCase& c, bool bill)
    {
        const data::Session& s = c.session;
        Scenario scenario(db());
        scenario.tenant(s.knig).client(s.client, QStringLiteral("Клиент")).year(s.godina).goodsKinds();
        scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), s.client},
                                                     {QStringLiteral("grupaf"), s.client},
                                                     {QStringLiteral("kcg"), s.kcg()},
                                                     {QStringLiteral("user_id"), s.userId},
                                                     {QStringLiteral("prod_mp"), P1},
                                                     {QStringLiteral("kasa2"), 1}});
        db().exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, f_brzo, cgrupa, kontrola1) values"
                            " (?,?,?,?,'P',1,1,1)",
                            {s.knig, s.client, P1, goods::cmag(s.knig, s.client, P1)}));
        db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,'DP',?)",
                            {s.knig, s.client, P1, goods::magdok(P1, QStringLiteral("DP"))}));
        db().exec("insert into ddvtarifi (ddvt, ddvp) values (1, 18)", {});
        // The price columns agree with the tax row above: cena0 100 with ddvp 18 per cent added
        // gives cena1 118, while cena2 is a separate 120. For knig 1 and client 2, citemno becomes
        // "1#2#A1".
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, cena0, cena1, cena2)"
                            " values (?,?,'A1',?,'Сок','бр.',1,100,118,120)",
                            {s.knig, s.client, QStringLiteral("%1#%2#A1").arg(s.knig).arg(s.client)}));
        // The keys nest: kcgm is kcg plus "#P1", and kcgmi adds "#A1" to that. They repeat the
        // row's own mag and itemno, so a change of shop or item has to reach all of them.
        db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kcg, kcgm, kcgmi, kolicina)"
                            " values (?,?,?,?,'A1',?,?,?,50)",
                            {s.knig, s.client, s.godina, P1, s.kcg(), s.kcg() + QStringLiteral("#P1"),
                             s.kcg() + QStringLiteral("#P1#A1")}));
        // Fixed before the shell opens, so that whatever asks this clock gets 10 June 2024, 10:00,
        // the date `day()` also names.
        shell.clock = [] { return QDateTime(QDate(2024, 6, 10), QTime(10, 0)); };
        shell.openQcomp(QStringLiteral("ws1"), QString::number(s.knig));
        announce(s);
        if (!bill)
            return;
        // The steps build on each other: the day, then a bill in it, then a line in edit, and only
        // then the field values that `saveLine` stores.
        retail.activateDay(day());
        retail.nextBill();
        retail.editLine();
        retail.Qpblok.fieldByName(QStringLiteral("itemno"))->setAsString(QStringLiteral("A1"));
        retail.Qpblok.fieldByName(QStringLiteral("kol0"))->setAsString(QStringLiteral("2"));
        retail.saveLine();
    }
    ~Till()
    {
        // Offers queries go from Qprof2 back to Qdok_prof, the reverse of the order `openOffer`
        // opens them in.
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof, &retail.Qpblok,
                               &retail.Qdok3, &retail.Qdok3b, &retail.Qdnpr, &retail.QPdata, &retail.Qmpdok1,
                               &goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz, &goods.Qmag_iz}) {
            // Each query has its own try, so one that throws doesn't keep the rest from closing.
            // An exception leaving a destructor would end the test program.
            try {
                q->cancel();
                q->close();
            } catch (const std::exception&) {
                // a denied run's row stays behind unwritten
            }
        }
    }
    // Offer 1 of kind ponud in P1 with one A1 at 100, open as the offers
    // tab opens it.
    void openOffer()
    {
        const data::Session s = shell.scope();
        // The same key goes into the dok1 header and the dok2 line, which is what ties the line to
        // its offer.
        const QString key = goods::dokbroj1(s.kcg(), P1, QStringLiteral("ponud"), 1);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id)"
                            " values (?,?,?,?,?,?,'ponud',1,?,'2024-06-10',?)",
                            {s.knig, s.client, s.godina, s.kcg(), P1, goods::cmag(s.knig, s.client, P1), key, s.userId}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, cena02)"
                            " values (?,?,?,?,?,'ponud','A1',1,100)",
                            {key, s.knig, s.client, s.godina, P1}));
        // The workstation's row changes after the constructor has already opened it, hence the
        // second `openQcomp`.
        db().exec("update comp set dok_prof='ponud' where comp_id='ws1'", {});
        shell.openQcomp(QStringLiteral("ws1"), QString::number(s.knig));
        goods.profSwitches = {true, true};
        offers.Qdok_prof.open();
        // Each query is placed on its row before the next one opens: first kind ponud, then offer
        // 1, then its lines.
        offers.Qdok_prof.locate(QStringLiteral("dok"), QStringLiteral("ponud"));
        offers.Qprof.open();
        offers.Qprof.locate(QStringLiteral("broj"), 1);
        offers.Qprof1.open();
    }
    static retail::Dm1Retail::DayChoice day() { return {QStringLiteral("10-06-24"), QStringLiteral("1"), false}; }
    void announce(const data::Session& s)
    {
        (void)shell.activation.reopenDatasets(s);
        shell.activation.runActivationSteps(false);
    }

    // Declaration order matters: each module takes references to those above it, so they are built
    // first and destroyed last.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{db(), shell, clients, ledger};
    sales::Dm1Sales sales{db(), shell, clients, ledger, goods};
    retail::Dm1Retail retail{db(), shell, clients, ledger, goods, sales};
    sales::Dm1Offers offers{db(), shell, goods};
};

} // namespace kovra::test
