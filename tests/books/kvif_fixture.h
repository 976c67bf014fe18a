#pragma once
// The VAT invoice book on the journal's workstation session (tenant 1,
// client 1, year 2025, partners 5 "Алфа ДОО" and 7 "Бета ДООЕЛ"), the
// operator with the book's right f13, the four kinds with their column
// flags, the workstation on "vfd", the clock at 14 March 2025 10:00 and the
// three permission boxes ticked. Rows are added through the book or written
// straight into kvif_dok; ledger lines straight into gkniga.

#include "books/dm1_books.h"
#include "books/dm6_books.h"
#include "data/sql.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/ledger_journal_fixture.h"

namespace kovra::test {

class KvifTest : public JournalTest {
protected:
    // Every column shown, and the classic layout without the descriptions,
    // the cost kind and the currency.
    static constexpr const char* AllColumns = "111111111111111111";
    static constexpr const char* Classic = "111111101001111110";

    void SetUp() override
    {
        JournalTest::SetUp();
        setOne(users, "f13", 1);
        for (const char* k : {"vfd", "viu", "ifd", "iiii"})
            db().exec(data::Sql("insert into kvif_vid (vid_knig, opis, descr, cols, cols2) values (?,?,?,?,?)",
                                {QString::fromLatin1(k), QStringLiteral("Книга ") + QLatin1String(k),
                                 QStringLiteral("Book ") + QLatin1String(k), QString::fromLatin1(Classic),
                                 QString::fromLatin1(AllColumns)}));
        dm1shell->Qkvif_vid.close();
        dm1shell->Qkvif_vid.open();
        setKind("vfd");
        dm1shell->clock = [this] { return now; };
        openitems = std::make_unique<ledger::Dm1OpenItems>(db());
        dm1books = std::make_unique<books::Dm1Books>(db(), *openitems, *dm1shell);
        dm6 = std::make_unique<books::Dm6Books>(db(), *dm1shell);
        kvif = &dm6->kvif;
        kvif->boxes = {true, true, true};
        activate();
        kvif->openBook();
    }
    // The session announced with the operator's rights as they stand: the
    // book's rows are written on it (the rights read at activation).
    void activate() { ASSERT_TRUE(dm1shell->activation.reopenDatasets(dm1shell->session()).isEmpty()); }
    void TearDown() override
    {
        kvif = nullptr;
        dm6.reset();
        dm1books.reset();
        openitems.reset();
        JournalTest::TearDown();
    }

    // The workstation's kind, as another session left it.
    void setKind(const char* code)
    {
        db().exec(data::Sql("update comp set vid_knig=? where comp_id='ws1'", {QString::fromLatin1(code)}));
        dm1shell->Qcomp.refresh();
    }

    static QVariant money(double v) { return QVariant::fromValue(core::Currency::fromDouble(v)); }

    // A row written straight into the book.
    void bookRow(const char* kind, int no, const QDate& data, int firma, const QString& faktura, double iznos,
                 double plateno = 0, const QDate& valuta = {}, int godina = Godina)
    {
        db().exec(data::Sql("insert into kvif_dok (knig, client, godina, vid_knig, no, mes, data, firma, cfirma,"
                            " faktura, iznos, plateno, valuta) values (1,1,?,?,?,?,?,?,concat('1#1#',?),?,?,?,?)",
                            {godina, QString::fromLatin1(kind), no, data.month(), data, firma, firma, faktura,
                             money(iznos), money(plateno), valuta.isValid() ? QVariant(valuta) : QVariant()}));
    }

    // Appends a row through the book and saves it; false when refused.
    bool addRow(const QDate& data, int firma, const QString& faktura, double iznos, const QString& svaluta = {})
    {
        auto& q = kvif->Qkvif_dok;
        q.append();
        if (q.lastOperationAborted())
            return false;
        q.fieldByName(QStringLiteral("data"))->setAsDate(data);
        if (firma)
            q.fieldByName(QStringLiteral("firma"))->setAsInteger(firma);
        q.fieldByName(QStringLiteral("faktura"))->setAsString(faktura);
        q.fieldByName(QStringLiteral("iznos"))->setAsCurrency(core::Currency::fromDouble(iznos));
        if (!svaluta.isNull())
            q.fieldByName(QStringLiteral("svaluta"))->setAsString(svaluta);
        q.post();
        return true;
    }

    // A hand-posted ledger line of the session's client-year.
    struct Line {
        QDate data;
        const char* konto;
        int firma;
        const char* vvrska;
        double dolguva = 0, pobaruva = 0, doleur = 0, pobeur = 0;
        const char* nalog = "10-0001";
        const char* svaluta = "EUR";
        const char* dokbroj1 = "";
        const char* opis = "Фактура";
    };
    void ledgerLine(const Line& l)
    {
        db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, nalog, red, konto, firma, cfirma, data,"
                            " opis, zabeleska, vvrska, dolguva, pobaruva, doleur, pobeur, svaluta, dokbroj1)"
                            " values (1,1,2025,'1#1#2025',?,?,?,?,concat('1#1#',?),?,?,'белешка',?,?,?,?,?,?,?)",
                            {QString::fromLatin1(l.nalog), ++m_red, QString::fromLatin1(l.konto), l.firma, l.firma, l.data,
                             QString::fromUtf8(l.opis), QString::fromLatin1(l.vvrska), money(l.dolguva),
                             money(l.pobaruva), money(l.doleur), money(l.pobeur), QString::fromLatin1(l.svaluta),
                             QString::fromLatin1(l.dokbroj1)}));
    }

    // The kind's rows as "no date firma faktura iznos ddv1 svaluta", by number.
    QStringList rows(const char* kind = "vfd")
    {
        QStringList out;
        auto rs = db().query(data::Sql("select no, data, firma, faktura, iznos, ddv1, svaluta from kvif_dok"
                                       " where vid_knig=? order by no",
                                       {QString::fromLatin1(kind)}));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(rs.text(0), rs.value(1).toDate().toString(QStringLiteral("dd.MM")), rs.text(2), rs.text(3),
                            rs.amount(4).toString(4), rs.amount(5).toString(0), rs.text(6))
                       .trimmed();
        return out;
    }

    int m_red = 0;
    QDateTime now{QDate(2025, 3, 14), QTime(10, 0)};
    std::unique_ptr<ledger::Dm1OpenItems> openitems;
    std::unique_ptr<books::Dm1Books> dm1books;
    std::unique_ptr<books::Dm6Books> dm6;
    books::Dm6Kvif* kvif = nullptr;
};

} // namespace kovra::test
