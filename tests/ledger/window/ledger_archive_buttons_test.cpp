// The ledger window's store buttons as the archive module installs them:
// the pictures of the voucher's and the line's marks, a mark the store has
// just written, and the lines menu's "Додај во архива фајлови кон редот".

#include "books/archive_fixture.h"

#include "books/archive_module.h"
#include "books/f_arh.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/window/finansii.h"
#include "shell/glaven0.h"

#include <QAction>
#include <QPushButton>

namespace kovra::test {
namespace {

class LedgerStoreButtonsTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // Voucher 10-0001 without files and its lines with none, one and
        // three; voucher 10-0002 with one.
        for (auto [nalog, arh2] : {std::pair{"10-0001", 0}, std::pair{"10-0002", 1}})
            db().exec(data::Sql("insert into gkniga2 (knig, client, godina, podgrupa_kn, nalog, kcg, kcgp, kcgpn, arh2)"
                                " values (1, 1, 2025, '10', ?, '1#1#2025', '1#1#2025#10', ?, ?)",
                                {QLatin1String(nalog), voucher(nalog), arh2}));
        for (auto [red, arh2] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{3, 3}})
            db().exec(data::Sql("insert into gkniga (knig, client, godina, podgrupa_kn, nalog, kcg, kcgpn, red, konto,"
                                " data, mes, dolguva, opis, arh2) values (1, 1, 2025, '10', '10-0001', '1#1#2025', ?, ?,"
                                " '1200', '2025-03-01', 3, 100, ?, ?)",
                                {voucher("10-0001"), red, QStringLiteral("Ред %1").arg(red), arh2}));
        journal = std::make_unique<ledger::Dm1Journal>(db(), *shell, *clients, ledgerPart);
        journal->openJournal();
        goodsPart = std::make_unique<goods::Dm1Goods>(db(), *shell, *clients, ledgerPart);
        module = std::make_unique<books::ArchiveModule>(
            *shell, *clients, ledgerPart, *journal, *goodsPart, [this]() -> books::Dm2Archive& { return *archive; },
            [this]() -> payroll::Dm2Payroll& { return *payroll; });
        store = std::make_unique<books::Tf_arh>(*shell);
        store->storeParams = [] { return storeParams(); };
        books::f_arh = store.get();
        fin = std::make_unique<ledger::Tf_finansii>(*journal);
        module->installVoucherStore(*fin, main);
        voucherButton = fin->findChild<QPushButton*>(QStringLiteral("ButtonArh"));
        lineButton = fin->findChild<QPushButton*>(QStringLiteral("ButtonArh2"));
        ASSERT_TRUE(voucherButton && lineButton);
    }
    void TearDown() override
    {
        fin.reset();
        books::f_arh = nullptr;
        store.reset();
        module.reset();
        goodsPart.reset();
        journal.reset();
        ArchiveTest::TearDown();
    }
    static QString voucher(const char* nalog) { return QStringLiteral("1#1#2025#10#") + QLatin1String(nalog); }
    // The picture a button shows: 2 none, 3 one file, 4 more; 0 another.
    static int picture(const QPushButton* b)
    {
        for (int i = 2; i <= 4; ++i)
            if (b->icon().cacheKey() == books::archivePicture(i).cacheKey())
                return i;
        return 0;
    }
    void toLine(int red) { ASSERT_TRUE(journal->Qgkniga.locate(QStringLiteral("red"), red)); }

    ledger::Dm1Ledger ledgerPart{&db()};
    std::unique_ptr<ledger::Dm1Journal> journal;
    std::unique_ptr<goods::Dm1Goods> goodsPart;
    std::unique_ptr<books::ArchiveModule> module;
    std::unique_ptr<books::Tf_arh> store;
    shell::TGlaven0 main;
    std::unique_ptr<ledger::Tf_finansii> fin;
    QPushButton* voucherButton = nullptr;
    QPushButton* lineButton = nullptr;
};

TEST_F(LedgerStoreButtonsTest, EachButtonShowsTheMarkOfItsCurrentRow)
{
    struct Case {
        const char* nalog;
        int red;           // the current line, 0: the voucher has none
        int voucherPicture;
        int linePicture;
    } cases[] = {
        {"10-0001", 1, 2, 2}, {"10-0001", 2, 2, 3}, {"10-0001", 3, 2, 4}, {"10-0002", 0, 3, 2}, {"10-0001", 2, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nalog << " " << c.red);
        ASSERT_TRUE(journal->Qgkniga2.locate(QStringLiteral("nalog"), QLatin1String(c.nalog)));
        if (c.red > 0)
            toLine(c.red);
        else
            EXPECT_TRUE(journal->Qgkniga.isEmpty());
        EXPECT_EQ(picture(voucherButton), c.voucherPicture);
        EXPECT_EQ(picture(lineButton), c.linePicture);
    }
}

TEST_F(LedgerStoreButtonsTest, AMarkTheStoreWritesShowsAtOnceAndStaysWithItsRow)
{
    const data::Session s = shell->activation.current();
    auto write = [&](const books::DocLink& link, int mark) {
        ASSERT_TRUE(books::writeArchiveMark(db(), s, link, mark));
        module->markWritten(link, mark);
    };
    toLine(1);
    write(module->voucherLineLink(), 2);
    EXPECT_EQ(picture(lineButton), 4);
    write(module->voucherLink(), 1);
    EXPECT_EQ(picture(voucherButton), 3);

    // Another line's mark changes nothing on this one, and shows when that
    // line is current; the first line keeps what was written for it.
    toLine(3);
    const books::DocLink third = module->voucherLineLink();
    toLine(1);
    write(third, 0);
    EXPECT_EQ(picture(lineButton), 4);
    toLine(3);
    EXPECT_EQ(picture(lineButton), 2);
    toLine(1);
    EXPECT_EQ(picture(lineButton), 4);
    // A mark of a goods document or of another voucher is not the voucher's.
    module->markWritten(docLink("MAT1", "MAT1", voucher("10-0001"), voucher("10-0001")), 0);
    module->markWritten(docLink("FIN", "FIN", voucher("10-0002"), voucher("10-0002")), 0);
    EXPECT_EQ(picture(voucherButton), 3);

    // Read afresh, the rows carry the marks the store wrote.
    journal->Qgkniga2.close();
    journal->openJournal();
    EXPECT_EQ(picture(voucherButton), 3);
    toLine(3);
    EXPECT_EQ(picture(lineButton), 2);
}

TEST_F(LedgerStoreButtonsTest, TheLinesMenuOpensTheStoreOnTheCurrentLine)
{
    QAction* n9 = fin->findChild<QAction*>(QStringLiteral("N9"));
    ASSERT_NE(n9, nullptr);
    EXPECT_TRUE(fin->Menu_red1->actions().contains(n9));
    toLine(2);
    const int id = journal->Qgkniga.fieldByName(QStringLiteral("idgkniga"))->asInteger();
    n9->trigger();
    const QString key = voucher("10-0001") + u'#' + QString::number(id);
    EXPECT_EQ(main.linkpoteklo, QStringLiteral("FIN2"));
    EXPECT_EQ(main.linkvrska, key);
    EXPECT_TRUE(store->isVisible());
    EXPECT_EQ(store->link.vrska, key);
    // The line was selected first: its description is the one carried on.
    EXPECT_EQ(journal->prenopis, QStringLiteral("Ред 2"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

} // namespace
} // namespace kovra::test
