/*
 * Builds the database ground for the year-end tests and reads the result back. setUpBooks() fills
 * the master data through Scenario, sets the session to client 1 and year 2025, and creates the
 * open-items and books modules. Tests then add journal lines of 2024 with line(), set the client's
 * flags with clientOptions(), run the transfer() object or the open-items walk, and compare
 * opening() with the expected rows. The tables have to be wiped before setUpBooks(), and the
 * session keys must agree with the key strings written out in the SQL here.
 */
#pragma once
// A client with its previous year (2024) in the journal and the session year
// 2025 empty: the ground the year-end transfer stands on. Lines are written
// straight into the previous year; the opening voucher is read back as text.

#include "books/dm1_books.h"
#include "books/yeartransfer.h"
#include "data/sql.h"
#include "ledger/openitems/dm1_openitems.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {

// Tests fill this by position, as in {5, "1200", date, 100, 0, "Ф-1"}, so the order of the fields
// is part of every such call; a new field belongs at the end, with a default.
struct PrevLine {
    int firma;
    QString konto;
    QDate data;
    double dolguva = 0;
    double pobaruva = 0;
    QString opis = {};
    QDate valuta = {};   // the document date when empty
    QString vvrska = {};
    QString svaluta = QStringLiteral("EUR");
    double doleur = 0;
    double pobeur = 0;
    QString edin = {};
};

inline QDate D24(int m, int d) { return QDate(2024, m, d); }

class BooksBase {
public:
    void setUpBooks()
    {
        Scenario(db())
            .tenant(1)
            .client(1, QStringLiteral("Клиент ДООЕЛ"))
            .year(2024, false)
            .year(2025)
            .chartGroup("000")
            .chart("000", {{"1000", QStringLiteral("Жиро сметка")},
                           {"1200", QStringLiteral("Купувачи во земјата")},
                           {"2200", QStringLiteral("Добавувачи во земјата")},
                           {"2400", QStringLiteral("Обврски за плати")},
                           {"4000", QStringLiteral("Потрошени материјали")},
                           {"7400", QStringLiteral("Приходи од продажба")}})
            .partner(0, {})
            .partner(5, QStringLiteral("Алфа ДОО"))
            .partner(7, QStringLiteral("Бета ДООЕЛ"))
            .accountPair("1200", "2200", {{"den", 1}, {"dev", 1}})
            .voucherSubgroup(0, "00", QStringLiteral("Почетна состојба"))
            .active(1, 2024)
            .active(1, 2025);
        session.knig = 1;
        session.client = 1;
        session.godina = 2025;
        session.grupaf = 1;
        session.grupak = QStringLiteral("000");
        session.userId = QStringLiteral("op1");
        // The transfer is refused without this right, so it is granted here and a test of the
        // refusal has to take it away again.
        session.rights.set(QStringLiteral("f01"), true);
        openitems = std::make_unique<ledger::Dm1OpenItems>(db());
        // A fixed day in place of the clock: an overpayment with no invoice is dated at the run,
        // and the expected rows name 10-01-2025.
        openitems->today = [] { return QDate(2025, 1, 10); };
        books = std::make_unique<books::Dm1Books>(db(), *openitems);
    }

    // All lines share one voucher, 10-0001 of 2024, whatever their date; a date in 2025 still
    // gives a line of the previous year. No voucher header is inserted.
    void line(const PrevLine& l)
    {
        auto amount = [](double v) { return QVariant::fromValue(core::Currency::fromDouble(v)); };
        db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,podgrupa_kn,nalog,kcgpn,konto,ckonto,firma,cfirma,"
                            "data,valuta,opis,vvrska,dolguva,pobaruva,svaluta,doleur,pobeur,edin) values "
                            "(1,1,2024,'1#1#2024','10','10-0001','1#1#2024#10#10-0001',?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                            {l.konto, QStringLiteral("1#000#") + l.konto, l.firma, session.cfirma(l.firma), l.data,
                             l.valuta.isValid() ? l.valuta : l.data, l.opis, l.vvrska, amount(l.dolguva),
                             amount(l.pobaruva), l.svaluta, amount(l.doleur), amount(l.pobeur), l.edin}));
    }

    // Sets all three flags at once, so a call that names just f_otvoreni puts hrono and fl19 back
    // to 0.
    void clientOptions(int f_otvoreni, int hrono = 0, int fl19 = 0)
    {
        db().exec(data::Sql("update clients set f_otvoreni=?, hrono=?, fl19=? where knig=1 and client=1",
                            {f_otvoreni, hrono, fl19}));
    }

    // Each call gives a new object. Settings such as roundSize, status or linesWritten last no
    // longer than that object, so a test that needs them keeps it in a variable.
    books::YearTransfer transfer() { return books::YearTransfer(*books, session); }

    // The opening voucher's lines in line order:
    // "konto|firma|opis|valuta|zabeleska|dolguva|pobaruva|doleur|pobeur|svaluta|edin".
    QStringList opening()
    {
        QStringList rows;
        auto rs = db().query(data::Sql(
            "select konto, firma, opis, valuta, zabeleska, dolguva, pobaruva, doleur, pobeur, svaluta, edin from gkniga "
            "where kcgpn='1#1#2025#00#00-0001' order by red"));
        while (rs.next()) {
            QStringList c;
            // Column 3 is a date and columns 5 to 8 are amounts with two decimals. The rest is
            // plain text, including zabeleska, which holds an item's document date and is empty on
            // a balance line.
            for (int i = 0; i < 11; ++i)
                c << (i == 3 ? rs.value(i).toDate().toString(QStringLiteral("dd-MM-yyyy"))
                             : (i >= 5 && i <= 8 ? rs.amount(i).toString(2) : rs.text(i)));
            rows << c.join(u'|');
        }
        return rows;
    }
    bool openingHeader()
    {
        return db().scalar(data::Sql("select count(*) from gkniga2 where kcgpn='1#1#2025#00#00-0001'")).toInt() == 1;
    }

    data::Session session;
    std::unique_ptr<ledger::Dm1OpenItems> openitems;
    std::unique_ptr<books::Dm1Books> books;
};

} // namespace kovra::test
