// The outgoing tab's header entry: the tab on the window, its sub-tabs,
// the editing switches, "Нов" and the number box, the header's saves, the
// partner and document searches and the removal of empty lines.

#include "goods/registers/choicelists.h"
#include "goods/document.h"
#include "goods/receipt/incoming.h"
#include "outgoing_fixture.h"

#include <QApplication>

namespace kovra::sales::testing {
namespace {

class OutgoingHeaderTest : public OutgoingTabTest {
protected:
    QString key(qint64 broj, const QString& dok = QStringLiteral("isk"))
    {
        return goods::dokbroj1(kcg(), M1, dok, broj);
    }
    // An issue of operator `user` with lines whose items are given (empty: a line without an item).
    void issue(qint64 broj, const QString& user, const QStringList& items, const QString& dok = QStringLiteral("isk"))
    {
        QList<Line> lines;
        for (const QString& i : items)
            lines.append({i, "1"});
        document(M1, dok, int(broj), QDate(2025, 3, 1), lines);
        db().exec(data::Sql("update dok1 set user_id=? where dokbroj1=?", {user, key(broj, dok)}));
    }
    qint64 documents(const QString& dok = QStringLiteral("isk"))
    {
        return db().scalar(data::Sql("select count(*) from dok1 where mag=? and dok=?", {M1, dok})).toLongLong();
    }
    QString stored(const char* column, qint64 broj, const QString& dok = QStringLiteral("isk"))
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(column)),
                                     {key(broj, dok)}))
            .toString();
    }
    qint64 currentNumber() { return goods.QList_iz.fieldByName(QStringLiteral("broj"))->asLargeInt(); }
    // The number box typed into and left, as the operator does.
    void typeNumber(const QString& number)
    {
        tab->Edit4->setText(number);
        tab->Edit4Exit();
    }
    // Reopens the chain so that it reads what the tests wrote behind it.
    void reread() { openKind(QStringLiteral("isk")); }
};

TEST_F(OutgoingHeaderTest, BuildsOnTheOutgoingPageWithItsSubTabsAtFixedIndices)
{
    EXPECT_TRUE(vi->TabSheet3->isAncestorOf(tab->headerArea));
    EXPECT_TRUE(vi->TabSheet3->isAncestorOf(tab->PageControl1));
    EXPECT_EQ(vi->findChild<QTabWidget*>(QStringLiteral("PageControl1")), tab->PageControl1);
    const QStringList captions{"Збирни вредности", "Производство", "Превземи", "Трошкови", "Книжење",
                               "Сериски бр.", "Фактура", "Документи", "Извоз", "Шпед", "Позиција", "Лот",
                               "Порачки", "Минимална", "Линкови", "Декларации", "Бои и велич.", "Резерв.",
                               "Набавки", "Податоци", "Тендер", "Збирна фак."};
    ASSERT_EQ(tab->PageControl1->count(), captions.size());
    ASSERT_EQ(tab->subTabs.size(), size_t(captions.size()));
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(tab->PageControl1->tabText(i), captions[i]) << i;
        EXPECT_EQ(tab->PageControl1->widget(i), tab->subTabs[i]) << i;
    }
    const std::pair<int, const char*> named[] = {
        {OutgoingTab::kSubBooking, "Книжење"},      {OutgoingTab::kSubSerials, "Сериски бр."},
        {OutgoingTab::kSubPosition, "Позиција"},    {OutgoingTab::kSubLot, "Лот"},
        {OutgoingTab::kSubColourSize, "Бои и велич."}, {OutgoingTab::kSubReservations, "Резерв."},
        {OutgoingTab::kSubTender, "Тендер"},        {OutgoingTab::kSubCumulative, "Збирна фак."}};
    for (auto [index, caption] : named)
        EXPECT_EQ(tab->PageControl1->tabText(index), QString::fromUtf8(caption));

    // The kind's view hides the boxes an invoice does not use, and their
    // labels with them.
    auto labelOf = [this](QWidget* box) -> QLabel* {
        for (QLabel* l : tab->headerArea->findChildren<QLabel*>())
            if (l->buddy() == box)
                return l;
        return nullptr;
    };
    for (auto [box, hidden] : {std::pair<QWidget*, bool>{tab->DBEdit14, true}, {tab->DBEdit46, true},
                               {tab->DBEdit13, false}, {tab->DBEdit10, false}}) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_NE(labelOf(box), nullptr);
        EXPECT_EQ(box->isHidden(), hidden);
        EXPECT_EQ(labelOf(box)->isHidden(), hidden);
    }
}

TEST_F(OutgoingHeaderTest, SubTabsCallTheirRefreshes)
{
    QStringList calls;
    tab->colourSizeShown = [&] { calls << QStringLiteral("colours"); };
    tab->tenderShown = [&] { calls << QStringLiteral("tender"); };
    sales.reservationsRefresh = [&] { calls << QStringLiteral("reservations"); };
    for (int i : {OutgoingTab::kSubColourSize, OutgoingTab::kSubReservations, OutgoingTab::kSubTender, 2}) {
        tab->PageControl1->setTabVisible(i, true);
        tab->PageControl1->setCurrentIndex(i);
    }
    EXPECT_EQ(calls, (QStringList{"colours", "reservations", "tender"}));
}

TEST_F(OutgoingHeaderTest, EditingSwitchesAreCoupledAndReachTheGuards)
{
    EXPECT_FALSE(tab->Button4->isEnabled());
    tab->CheckBox4->setChecked(true);
    EXPECT_TRUE(tab->CheckBox1->isChecked()) << "\"Може нов\" ticks \"Може промени\"";
    EXPECT_TRUE(tab->Button4->isEnabled());
    EXPECT_TRUE(goods.izlezSwitches.mozeNov);
    EXPECT_TRUE(goods.izlezSwitches.mozePromeni);
    tab->CheckBox1->setChecked(false);
    EXPECT_FALSE(tab->CheckBox4->isChecked()) << "unticking \"Може промени\" unticks \"Може нов\"";
    EXPECT_FALSE(tab->Button4->isEnabled());
    EXPECT_FALSE(goods.izlezSwitches.mozeNov);
    EXPECT_FALSE(goods.izlezSwitches.mozePromeni);
    tab->CheckBox1->setChecked(true);
    EXPECT_FALSE(tab->CheckBox4->isChecked());

    // Without "Може нов" the number box opens a document and creates none.
    typeNumber(QStringLiteral("1"));
    EXPECT_EQ(documents(), 0);
}

// "Нов": the next number, or the operator's own empty last document again.
TEST_F(OutgoingHeaderTest, NewTakesTheNextNumberOrTheOwnEmptyLastDocument)
{
    struct Case {
        const char* what;
        std::function<void()> seed;
        qint64 current;       // the document "Нов" leaves current
        qint64 documents;     // documents of the kind afterwards
        bool warned;
    };
    const Case cases[] = {
        {"an empty list", [] {}, 1, 1, false},
        {"own last document with one empty line", [this] { issue(4, "u1", {""}); }, 4, 1, true},
        {"own last document without lines", [this] { issue(4, "u1", {}); }, 4, 1, true},
        {"own last document with two empty lines", [this] { issue(4, "u1", {"", ""}); }, 5, 2, false},
        {"own last document with an item", [this] { issue(4, "u1", {"A1"}); }, 5, 2, false},
        {"another operator's empty last document",
         [this] {
             issue(3, "u1", {"A1"});
             issue(4, "u2", {""});
         },
         5, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(QStringLiteral("delete from dok2"));
        db().exec(QStringLiteral("delete from dok1"));
        c.seed();
        reread();
        dialogs().clearShown();
        tab->CheckBox4->setChecked(true);
        tab->Button4Click();
        EXPECT_EQ(currentNumber(), c.current);
        EXPECT_EQ(tab->Edit4->text(), QString::number(c.current));
        EXPECT_EQ(tab->Edit64->text(), QString::number(c.current));
        EXPECT_EQ(documents(), c.documents);
        EXPECT_EQ(dialogs().messages().contains(
                      QStringLiteral("Внимавајте, последниот документ е празен и не се зафаќа нов !")),
                  c.warned);
        EXPECT_EQ(goods.Qizlez1.fieldByName(QStringLiteral("broj"))->asLargeInt(), c.current);
        EXPECT_FALSE(goods.Qizlez1.updatesPending());
    }
}

// The new header has what a header appended through the header dataset
// has: its key, texts and the kind's defaults, the operator, the previous
// header's authorised person.
TEST_F(OutgoingHeaderTest, NewHeaderHasTheHeaderDefaults)
{
    db().exec(QStringLiteral("update clients set denval=15"));
    db().exec(QStringLiteral("update mag set mag_opis='Главен магацин' where mag='M1'"));
    db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red, mat, dol, pob) values"
                             " ('OdKns', 'Одјава на консигнација', 2, 15, 1, 0, 1)"));
    kinds(M1, {"OdKns"});
    struct Case {
        const char* dok;
        const char* symbol;
        int avansna;
        const char* datafak;
    };
    for (const Case& c : {Case{"isk", "", 0, ""}, Case{"avf", "", 1, ""}, Case{"izvoz", "€", 0, ""},
                          Case{"OdKns", "", 0, "По одјава од Главен магацин број "}}) {
        SCOPED_TRACE(c.dok);
        const QString dok = QLatin1String(c.dok);
        openKind(dok);
        // The document in view names the authorised person.
        document(M1, dok, 7, QDate(2025, 3, 1), {{QStringLiteral("A1"), "1"}});
        db().exec(data::Sql("update dok1 set ovl='Петар Петров' where dokbroj1=?", {key(7, dok)}));
        openKind(dok);
        goods.QList_iz.last();
        tab->CheckBox4->setChecked(true);
        tab->Button4Click();
        ASSERT_EQ(currentNumber(), 8);
        EXPECT_EQ(stored("dokbroj1", 8, dok), key(8, dok));
        EXPECT_EQ(stored("cbroj", 8, dok), QStringLiteral("00008-25M"));
        EXPECT_EQ(stored("user_id", 8, dok), QStringLiteral("u1"));
        EXPECT_EQ(stored("kmc_id", 8, dok), QStringLiteral("u1"));
        EXPECT_EQ(stored("magdok", 8, dok), goods::magdok(M1, dok));
        EXPECT_EQ(stored("data", 8, dok), QStringLiteral("2025-03-15"));
        EXPECT_EQ(stored("dval", 8, dok), QStringLiteral("15"));
        EXPECT_EQ(stored("symbol", 8, dok), QString::fromUtf8(c.symbol));
        EXPECT_EQ(stored("avansna", 8, dok).toInt(), c.avansna);
        EXPECT_EQ(stored("datafak", 8, dok), QString::fromUtf8(c.datafak));
        EXPECT_EQ(stored("ovl", 8, dok), QStringLiteral("Петар Петров"));
        EXPECT_FALSE(stored("opis", 8, dok).isEmpty());
    }
}

// The number box: a number that exists, a text that is no number, one
// below 1: nothing is created and both boxes show the list's number.
TEST_F(OutgoingHeaderTest, NumberBoxCreatesOnlyAMissingNumber)
{
    issue(3, "u2", {"A1"});
    issue(5, "u2", {"A1"});
    reread();
    tab->CheckBox4->setChecked(true);
    struct Case {
        const char* typed;
        qint64 current;
        qint64 documents;
    };
    const Case cases[] = {
        {"3", 3, 2}, {"abc", 3, 2}, {"0", 3, 2}, {"-4", 3, 2}, {"", 3, 2}, {"9", 9, 3}, {"9", 9, 3}, {"5", 5, 3},
    };
    goods.QList_iz.first();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeNumber(QLatin1String(c.typed));
        EXPECT_EQ(currentNumber(), c.current);
        EXPECT_EQ(tab->Edit64->text(), QString::number(c.current));
        EXPECT_EQ(tab->Edit4->text(), QString::number(c.current));
        EXPECT_EQ(documents(), c.documents);
    }
}

// Two workstations pressing "Нов" at once: the other has taken number 1
// and not committed; this one waits on the numbering lock and moves on.
TEST_F(OutgoingHeaderTest, TwoWorkstationsPressingNewGetTwoDocuments)
{
    auto other = test::newConnection();
    other->begin();
    goods::NewHeader h;
    h.knig = Knig;
    h.client = Client;
    h.godina = Godina;
    h.kcg = kcg();
    h.mag = M1;
    h.dok = QStringLiteral("isk");
    h.userId = QStringLiteral("u2");
    h.now = QDateTime(QDate(2025, 3, 15), QTime(9, 0));
    data::Session u2 = session();
    u2.userId = h.userId;
    u2.rights.set(QStringLiteral("f02"), true);
    goods::createHeader(*other, u2, goods::GuardedTab::Outgoing, h, 1, true);
    tab->CheckBox4->setChecked(true);
    test::commitOnceWaiting(*other, db(), [&] { tab->Button4Click(); });
    EXPECT_EQ(currentNumber(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select group_concat(broj order by broj) from dok1")).toString(),
              QStringLiteral("1,2"));
    EXPECT_EQ(stored("user_id", 2), QStringLiteral("u1"));
}

// Leaving a header box saves the header; the voucher box passes the edit
// guard of a posted document and lowers the flag again.
TEST_F(OutgoingHeaderTest, HeaderBoxesSaveWhenLeftAndTheVoucherBoxPassesTheGuard)
{
    issue(1, "u1", {"A1"});
    reread();
    tab->CheckBox1->setChecked(true);
    test::showActive(vi.get());
    test::focus(tab->DBEdit13);
    tab->DBEdit13->selectAll();
    test::typeInto(tab->DBEdit13, QStringLiteral("30"));
    test::focus(tab->DBEdit12);
    EXPECT_EQ(stored("dval", 1), QStringLiteral("30"));
    EXPECT_FALSE(goods.Qizlez1.updatesPending());

    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {key(1)}));
    reread();
    // A posted document refuses the other boxes...
    test::focus(tab->DBEdit13);
    tab->DBEdit13->selectAll();
    test::typeInto(tab->DBEdit13, QStringLiteral("45"));
    test::focus(tab->DBEdit12);
    EXPECT_EQ(stored("dval", 1), QStringLiteral("30"));
    // ...but its voucher box takes a new voucher.
    test::focus(tab->DBEdit15);
    EXPECT_TRUE(sales.doz2);
    tab->DBEdit15->selectAll();
    test::typeInto(tab->DBEdit15, QStringLiteral("10-0002"));
    test::focus(tab->DBEdit12);
    EXPECT_EQ(stored("nalog", 1), QStringLiteral("10-0002"));
    EXPECT_FALSE(sales.doz2);
}

TEST_F(OutgoingHeaderTest, PartnerSearch)
{
    issue(1, "u1", {"A1"});
    reread();
    tab->CheckBox1->setChecked(true);
    struct Case {
        const char* typed;
        int firma;             // the header's partner afterwards
        bool listed;           // the partner list shown for the outgoing header
        bool noChoice;         // "Не постои избор"
    };
    const Case cases[] = {
        {"56", 0, false, false},        // a partner's number typed exactly: only made current
        {"друг", 57, false, false},     // one hit: written
        {"купувач", 57, true, false},   // several: listed
        {"нема", 57, false, true},
        {"99", 57, false, true},        // a number nobody has
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs().clearShown();
        vi->DBGrid7->hide();
        goods.kadebaraj = 0;
        tab->Edit6->setText(QString::fromUtf8(c.typed));
        tab->Edit6Exit();
        EXPECT_TRUE(tab->Edit6->text().isEmpty());
        EXPECT_EQ(stored("firma", 1).toInt(), c.firma);
        EXPECT_EQ(vi->DBGrid7->isVisibleTo(vi.get()), c.listed);
        EXPECT_EQ(goods.kadebaraj, c.listed ? 2 : 0);
        EXPECT_EQ(dialogs().messages().contains(QStringLiteral("Не постои избор")), c.noChoice);
    }
    // A pick from the list lands in the outgoing header.
    tab->Edit6->setText(QStringLiteral("купувач"));
    tab->Edit6Exit();
    ASSERT_TRUE(ledger.Qnajfir.locate(QStringLiteral("firma"), 56));
    dialogs().expectQuestion(ui::Answer::Ok, QStringLiteral("57 во 56"));
    vi->DBGrid7CellClick();
    EXPECT_EQ(goods.Qizlez1.fieldByName(QStringLiteral("firma"))->asInteger(), 56);
    tab->DBEdit10Exit();
    EXPECT_EQ(stored("firma", 1).toInt(), 56);
}

TEST_F(OutgoingHeaderTest, DocumentSearchLocatesTheChosenDocument)
{
    for (int broj : {1, 2, 3})
        issue(broj, "u1", {"A1"});
    db().exec(data::Sql("update dok1 set faktura='FA-22', firma=57, cfirma='1#1#57' where dokbroj1=?", {key(2)}));
    db().exec(data::Sql("update dok1 set orderno='RN-22' where dokbroj1=?", {key(3)}));
    reread();
    goods.QList_iz.first();
    struct Case {
        const char* typed;
        QList<qint64> hits;
    };
    const Case cases[] = {{"22", {2, 3}}, {"фа-22", {2}}, {"друг", {2}}, {"нема", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs().clearShown();
        tab->DBGrid54->hide();
        tab->Edit15->setText(QString::fromUtf8(c.typed));
        tab->Edit15Exit();
        EXPECT_TRUE(tab->Edit15->text().isEmpty());
        QList<qint64> hits;
        if (!c.hits.isEmpty())
            for (sales.Qnajizlez.first(); !sales.Qnajizlez.eof(); sales.Qnajizlez.next())
                hits << sales.Qnajizlez.fieldByName(QStringLiteral("broj"))->asLargeInt();
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(tab->DBGrid54->isVisibleTo(vi.get()), !c.hits.isEmpty());
        EXPECT_EQ(dialogs().messages().contains(QStringLiteral("Не постои избор")), c.hits.isEmpty());
    }
    tab->Edit15->setText(QStringLiteral("фа-22"));
    tab->Edit15Exit();
    tab->DBGrid54CellClick();
    EXPECT_EQ(currentNumber(), 2);
    EXPECT_TRUE(tab->DBGrid54->isHidden());
}

TEST_F(OutgoingHeaderTest, EmptyLinesAreRemovedUnlessTheDocumentIsClosed)
{
    issue(1, "u1", {"", "A1", "", "B2"});
    issue(2, "u1", {"", "A1"});
    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {key(2)}));
    reread();
    tab->CheckBox1->setChecked(true);
    auto items = [this](qint64 broj) {
        return db().scalar(data::Sql("select group_concat(itemno order by iddok2) from dok2 where dokbroj1=?",
                                     {key(broj)}))
            .toString();
    };
    goods.QList_iz.locate(QStringLiteral("broj"), 1);
    tab->brisi_prazen_izlez();
    EXPECT_EQ(items(1), QStringLiteral("A1,B2"));
    goods.QList_iz.locate(QStringLiteral("broj"), 2);
    tab->brisi_prazen_izlez();
    EXPECT_EQ(items(2), QStringLiteral(",A1")) << "a posted document keeps its lines";
}

TEST_F(OutgoingHeaderTest, ListsAndItemLocate)
{
    for (int broj : {1, 2})
        issue(broj, "u1", {"A1", "B20", "B21"});
    db().exec(data::Sql("update dok1 set firma=57, cfirma='1#1#57', nfakt=0 where dokbroj1=?", {key(1)}));
    db().exec(data::Sql("update dok1 set nfakt=2, fisk=1 where dokbroj1=?", {key(2)}));
    reread();
    goods.QList_iz.first();
    // The document list: toggled by its button; a row click hides it and
    // makes the document's partner current.
    vi->resize(1300, 900);
    tab->BitBtn2Click();
    EXPECT_TRUE(tab->DBGrid9->isVisibleTo(vi.get()));
    // The invoice cell is grey while the document has no invoice number;
    // "фиск" shows its mark.
    for (int row : {0, 1}) {
        ui::CellStyle invoice, fiscal;
        tab->DBGrid9->onDrawCell(row, tab->DBGrid9->columnOf(QStringLiteral("faktura")), invoice);
        tab->DBGrid9->onDrawCell(row, tab->DBGrid9->columnOf(QStringLiteral("fisk")), fiscal);
        EXPECT_EQ(invoice.background.isValid(), row == 0) << row;
        EXPECT_EQ(fiscal.image, row == 1 ? 1 : 0) << row;
    }
    tab->DBGrid9CellClick();
    EXPECT_TRUE(tab->DBGrid9->isHidden());
    EXPECT_EQ(ledger.currentFirma(), 57);
    // The expanded choice mode: both lists tall and the document list shown.
    tab->Image3Click();
    EXPECT_EQ(tab->DBGrid3->height(), kovra::goods::kChoiceExpanded);
    EXPECT_EQ(tab->DBGrid4->height(), kovra::goods::kChoiceExpanded);
    EXPECT_TRUE(tab->DBGrid9->isVisibleTo(vi.get()));
    tab->Image3Click();
    EXPECT_EQ(tab->DBGrid3->height(), kovra::goods::kChoiceCompact);
    EXPECT_TRUE(tab->DBGrid9->isHidden());
    // The item box: the first line whose code begins with the text.
    goods.QList_iz.last();
    const std::pair<const char*, const char*> locates[] = {{"B2", "B20"}, {"A", "A1"}, {"B21", "B21"}, {"", "B21"}};
    for (auto [typed, at] : locates) {
        tab->Edit45->setText(QLatin1String(typed));
        tab->Edit45Change();
        EXPECT_EQ(goods.Qizlez2.fieldByName(QStringLiteral("itemno"))->asString(), QLatin1String(at)) << typed;
    }
}

} // namespace
} // namespace kovra::sales::testing
