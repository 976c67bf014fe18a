// Payslips of the first payroll generation on screen, as PDFs and by mail,
// the chart rows of the later payslip, and the pay card and salary
// certificate over the last months.

#include "annual_fixture.h"
#include "../office/loopback_servers.h"
#include "support/print_text.h"

#include "ledger/reports/reps.h"
#include "office/mail.h"
#include "payroll/dm2_later.h"
#include "payrollreports/gantt.h"
#include "payrollreports/laterpayslips.h"
#include "report/exports.h"
#include "payrollreports/paycard.h"
#include "payrollreports/payslips.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using payrollreports::PayslipMode;

// Prints payslips, pay cards and certificates from a small payroll and checks their text, file
// names, mails and the data left behind by the print. The fixture fills March 2024 and leaves the
// payroll's queries open on it; tests then add rows, refresh or reposition those queries and call
// the printing classes. Mail goes through a real SMTP exchange with a sink on the loopback, while
// dialogs and opened folders are recorded by the fixture. Period arithmetic, averages, file names
// and the chart layout are checked without a database. This key joins book, client, year and month
// with '#', and the pay rows and deduction kinds extend it.
const QString March = QStringLiteral("1#1#2024#03");

// A mail server on the loopback for `messages` messages, in place as the mailer.
struct MailSink {
    // Installs the mailer for the whole process, so a test creates the sink before the call that
    // sends. The port is taken from the running sink and is not fixed.
    explicit MailSink(int messages) : sink(messages)
    {
        office::SmtpConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = sink.port();
        config.from = QStringLiteral("plati@primer.mk");
        mailer = std::make_unique<office::SmtpMailer>(config, 10000);
        office::Mailer::setInstance(mailer.get());
    }
    // The body of a destructor runs before the members are destroyed, so the global pointer is
    // cleared while the mailer still exists.
    ~MailSink() { office::Mailer::setInstance(nullptr); }
    // Finishes the sink before reading, so it is called after the sending is done.
    QList<ReceivedMail> messages()
    {
        sink.finish();
        return sink.messages();
    }
    // Declared before the mailer because members are built in this order: the port must be known
    // first, and the sink outlives the mailer on destruction.
    SmtpSink sink;
    // Owned here; the global instance is set from the bare pointer.
    std::unique_ptr<office::SmtpMailer> mailer;
};

// Four employees with five payments in March 2024: 5, 9 and 12 have one each and 7 has two. The
// counts in the tests rest on these rows, so another employee or payment here changes the expected
// numbers of slips, files and mails.
class PayslipTest : public PayrollPrintTest {
protected:
    void SetUp() override
    {
        PayrollPrintTest::SetUp();
        db().exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, pnz, zdrv, nevrb, zzdrv, pdan)"
                            " values (2024, '03', '2024-03', 31, 168, 18.8, 7.5, 1.2, 0.5, 10)"));
        header(March, 2024, QStringLiteral("03"));
        employee(5, QStringLiteral("0101990450005"), QStringLiteral("Ана"),
                 {{"prezime", "Анова"}, {"email", "ana@primer.mk"}});
        employee(7, QStringLiteral("0101990450007"), QStringLiteral("Бојан"),
                 {{"prezime", "Бојанов"}, {"email", "bojan@primer.mk"}});
        // The address has no '@', which makes this the employee without a usable address in the
        // mail tests.
        employee(9, QStringLiteral("0101990450009"), QStringLiteral("Весна"),
                 {{"prezime", "Веснова"}, {"email", "vesna.primer.mk"}});
        employee(12, QStringLiteral("0101990450012"), QStringLiteral("Марко"),
                 {{"prezime", "Петровски"}, {"email", "marko@primer.mk"}});
        row(5, "1", "30000");
        row(7, "1", "41000");
        // A second payment in the same month: a slip of its own, but no further file or mail.
        row(7, "2", "5000");
        row(9, "1", "28000");
        row(12, "1", "35500");
        // Code 0 is never a payslip.
        row(0, "1", "1");
        for (data::Query* q : {&payroll.Qpl_rab, &payroll.Qpl_edin, &payroll.Qpl_god})
            q->open();
        // The year is located before the payrolls are opened, and the payroll before its pay rows,
        // so that Qplata2 is opened with March 2024 current.
        payroll.Qpl_god.locate(QStringLiteral("godina"), 2024);
        payroll.Qplata1.open();
        ASSERT_TRUE(payroll.Qplata1.locate(QStringLiteral("vrska"), March));
        payroll.Qplata2.open();
    }
    // Net pay goes into three columns alike and the gross is twice the net, so 30000 gives
    // plata_vkup 60,000. The payment number is part of vrska2, which keeps the two rows of
    // employee 7 apart.
    void row(int sifra, const char* brpri, const char* neto)
    {
        insert(QStringLiteral("plata2"),
               {{"knig", Knig}, {"client", Client}, {"godina", 2024}, {"vrska", March}, {"godmes", "2024-03"},
                {"sifra", sifra}, {"csifra", QStringLiteral("1#1#%1").arg(sifra)}, {"brpri", brpri},
                {"vrska2", March + QStringLiteral("#%1#%2").arg(sifra).arg(QLatin1String(brpri))},
                {"plata_vkup", 2 * QByteArray(neto).toLongLong()}, {"plata_ef", neto}, {"plataef1", neto},
                {"zaisplata", neto}});
    }
    // Seven deduction kinds of the month.
    void deductionKinds()
    {
        // Kind 3 gets the key 1#1#2024#03#3, the same form that deductions() builds for its rows.
        for (int broj = 1; broj <= 7; ++broj)
            db().exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, opis)"
                                " values (1, 1, 2024, '03', ?, ?, ?, ?)",
                                {March, broj, March + QStringLiteral("#%1").arg(broj), QStringLiteral("Одбиток %1").arg(broj)}));
    }
    // Deductions of the first `count` kinds for the employee's first payment.
    void deductions(int sifra, int count)
    {
        // Amounts differ by kind, 100 for the first up to 700 for the seventh. They are tied to
        // payment 1 only.
        for (int broj = 1; broj <= count; ++broj) {
            const QString kind = March + QStringLiteral("#%1").arg(broj);
            insert(QStringLiteral("pl_odbitok2"),
                   {{"vrska", March}, {"vrska2", kind}, {"sifra", sifra}, {"csifra", QStringLiteral("1#1#%1").arg(sifra)},
                    {"brpri", "1"}, {"iznos", 100 * broj}});
        }
    }
    void locate(int sifra) { ASSERT_TRUE(payroll.Qplata2.locate(QStringLiteral("sifra"), sifra)); }

    payrollreports::Payslips slips{dm.payslips, payroll};
    // Works on the same dm.payslips as the slips; a test can look into its queries after prepare()
    // to see what the print was made from.
    payrollreports::PayCard card{dm.payslips, payroll};
};

TEST(PayslipNames, FollowTheModeAndThePaymentNumber)
{
    // With mailing, payment 1 leaves its number out but keeps the blank before the extension,
    // while payment 2 shows it. The PDF-only name has two blanks and then the surname and first
    // name in Latin capitals.
    const struct {
        PayslipMode mode;
        const char* brpri;
        const char* name;
    } cases[] = {
        {PayslipMode::PdfAndMail, "1", "Isplatno liste 2024-03 12 .pdf"},
        {PayslipMode::PdfAndMail, "2", "Isplatno liste 2024-03 12 2.pdf"},
        {PayslipMode::PdfOnly, "1", "Isplatno liste 2024-03 12  PETROVSKI MARKO.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(payrollreports::payslipFileName(c.mode, QStringLiteral("2024-03"), 12, QLatin1String(c.brpri),
                                                  QStringLiteral("Петровски"), QStringLiteral("Марко")),
                  QString::fromUtf8(c.name));
}

TEST(PayslipChart, LaysPeriodsIntoRows)
{
    using payrollreports::GanttPeriod;
    // Days are counted with both ends, so 5 to 10 is 6 days. A reversed period gets 0 days, one of
    // the cases that must draw nothing.
    auto period = [](int from, int to) { return GanttPeriod{from, to, to >= from ? to - from + 1 : 0, 1, {}}; };
    // In the first case 8-15 overlaps 5-10 and moves to row 2; 20-25 overlaps neither and stays on
    // row 2 instead of going back up. Periods that merely follow each other, 1-10 and 11-20, share
    // row 1. A reversed period, one of 0 days and one with 0 in the fourth field give no bar, yet
    // the row count remains 1.
    const struct {
        QList<GanttPeriod> periods;
        QList<int> rows;   // chart row of each bar
        int nn;
    } cases[] = {
        {{period(5, 10), period(8, 15), period(20, 25)}, {1, 2, 2}, 2},
        {{period(1, 10), period(11, 20)}, {1, 1}, 1},
        {{period(10, 5)}, {}, 1},
        {{GanttPeriod{3, 4, 0, 1, {}}}, {}, 1},
        {{GanttPeriod{3, 4, 2, 0, {}}}, {}, 1},
        {{period(7, 7)}, {1}, 1},
    };
    for (const auto& c : cases) {
        const payrollreports::GanttRow r = payrollreports::ganttRow(c.periods);
        EXPECT_EQ(r.nn, c.nn);
        QList<int> rows;
        // A row has eight bar slots, and a start day of 0 marks the first unused one, since days
        // of the month begin at 1.
        for (int i = 0; i < 8 && r.p[size_t(i)] > 0; ++i)
            rows << r.v[size_t(i)];
        EXPECT_EQ(rows, c.rows);
    }
    // A one-day period has zero width.
    EXPECT_EQ(payrollreports::ganttRow({period(7, 7)}).d[0], 0);
    // Nine overlapping periods: eight bars, the ninth still counts a row.
    QList<GanttPeriod> nine;
    // The periods 1-20, 2-20 and so on to 9-20 all share day 20, so none can reuse a row.
    for (int i = 1; i <= 9; ++i)
        nine << period(i, 20);
    const payrollreports::GanttRow r = payrollreports::ganttRow(nine);
    EXPECT_EQ(r.nn, 9);
    // The eighth slot holds the period that starts on day 8; the ninth period finds no slot.
    EXPECT_EQ(r.p[7], 8);
    EXPECT_EQ(r.v[7], 8);
    // For the first kind the last text is chosen here over the description before it; the second
    // kind has a fixed word that needs no texts at all.
    EXPECT_EQ(payrollreports::ganttText(1, QStringLiteral("001"), QStringLiteral("10"), QStringLiteral("1"),
                                        QStringLiteral("Редовна"), QStringLiteral("Вработување")),
              QStringLiteral("Вработување"));
    EXPECT_EQ(payrollreports::ganttText(2, {}, {}, {}, {}, {}), QStringLiteral("Боледување"));
}

TEST_F(PayslipTest, ScreenPrintsEveryPaymentWithTheFirmLinesAndTheTallBand)
{
    // Code 0 asks for the whole payroll; another code limits the print to that employee.
    const report::PreparedReport all = slips.prepare(0);
    const QString text = allText(all);
    // Two payments of 7 give two payslips; code 0 gives none.
    EXPECT_EQ(text.count(QStringLiteral("Исплатно ливче број 7 ")), 2) << qPrintable(text);
    // One slip each for 5, 9 and 12 and two for 7.
    EXPECT_EQ(text.count(QStringLiteral("Исплатно ливче број")), 5);
    EXPECT_TRUE(text.contains(QStringLiteral("Прва Фирма")));

    // A group client: its name first, the client's second.
    insert(QStringLiteral("clients"), {{"knig", Knig}, {"client", 2}, {"cl_ime", "Група Холдинг"}, {"superclient", 1}});
    // The group was inserted after the first print, so this also shows that a later prepare()
    // reads the clients again.
    EXPECT_TRUE(allText(slips.prepare(12)).contains(QStringLiteral("Група Холдинг Прва Фирма")))
        << qPrintable(allText(slips.prepare(12)));

    // Seven deductions make the band taller.
    auto slipHeight = [&](int sifra) {
        const report::PreparedReport one = slips.prepare(sifra);
        // Measures from the topmost to the lowest item on the first page. The start values lie
        // outside the page so that the first item replaces them.
        double top = 1e9, bottom = 0;
        for (const auto& item : one.pages.at(0).items) {
            top = std::min(top, item.rect().top());
            bottom = std::max(bottom, item.rect().bottom());
        }
        return bottom - top;
    };
    deductionKinds();
    deductions(5, 7);
    // Six deductions still fit the normal band; the seventh is what makes it grow.
    deductions(9, 6);
    const double tall = slipHeight(5);
    const double normal = slipHeight(9);
    // The margin of 40 keeps small differences in text height from passing as a taller band.
    EXPECT_GT(tall, normal + 40) << tall << " " << normal;
    EXPECT_TRUE(allText(slips.prepare(5)).contains(QStringLiteral("Одбиток 7")));
}

TEST_F(PayslipTest, PdfPerEmployeeAndTheFolderShown)
{
    const payrollreports::Payslips::BulkSummary s = slips.pdfAll();
    // Five payments but four files: the two slips of employee 7 go into one PDF.
    ASSERT_EQ(s.files.size(), 4);
    // Only when the variable is set is a copy kept for looking at; the checks do not depend on it.
    const QString dir = qEnvironmentVariable("KOVRA_SHOT_DIR");
    if (!dir.isEmpty())
        QFile::copy(s.files.first(), dir + QStringLiteral("/frxRIsp_list.pdf"));
    const QString marko = temp.path() + QStringLiteral("/Isplatno liste 2024-03 12  PETROVSKI MARKO.pdf");
    ASSERT_TRUE(QFileInfo::exists(marko));
    const QString text = pdfText(marko);
    EXPECT_TRUE(text.contains(QStringLiteral("Марко Петровски"))) << qPrintable(text);
    // Accepts either thousands separator, so the check does not depend on the number format in
    // use.
    EXPECT_TRUE(text.contains(QStringLiteral("35.500")) || text.contains(QStringLiteral("35,500"))) << qPrintable(text);
    // The file holds only its own employee's slip, not the whole payroll.
    EXPECT_FALSE(text.contains(QStringLiteral("Весна")));
    // The folder is opened once, not the four files one by one.
    ASSERT_EQ(desktop().opened.size(), 1);
    EXPECT_EQ(desktop().opened.first().toLocalFile(), temp.path());
}

TEST_F(PayslipTest, MailGoesOncePerEmployeeInTheRange)
{
    // Positions: 5 first, 7 second, 9 third, 12 fourth.
    MailSink sink(2);
    // The expected answer is queued before the call that asks. The question counts employees in
    // the range, so 7 counts once despite two payments, and 9 counts although no mail can go to
    // it.
    dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("на 2 вработени"));
    // The limits are positions in the list of employees, not codes: 2 to 3 means codes 7 and 9.
    const payrollreports::Payslips::BulkSummary s = slips.mailAll(QStringLiteral("2"), QStringLiteral("3"));
    const QList<ReceivedMail> received = sink.messages();
    // Both payments of employee 7 travel in one mail, and 9 is left out for want of an address.
    ASSERT_EQ(received.size(), 1);
    const ReceivedMail& m = received.first();
    EXPECT_EQ(m.recipients, QStringList{"<bojan@primer.mk>"});
    EXPECT_TRUE(m.data.contains("Isplatno liste 2024-03 7 .pdf")) << m.data.left(2000).toStdString();
    EXPECT_TRUE(m.data.contains("application/pdf"));
    EXPECT_EQ(s.sent.size(), 1);
    ASSERT_EQ(s.noAddress.size(), 1);
    EXPECT_TRUE(s.noAddress.first().startsWith(QStringLiteral("9 ")));
    ASSERT_FALSE(dialogs().messages().isEmpty());
    EXPECT_TRUE(dialogs().messages().last().contains(QStringLiteral("Без важечка е-пошта"))) << qPrintable(dialogs().messages().last());
    // The PDFs are only needed for the attachments and are gone from the folder after the run.
    EXPECT_TRUE(QDir(temp.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());

    // A range box that is not a whole number: nothing runs.
    EXPECT_THROW(slips.mailAll(QStringLiteral("а"), QStringLiteral("3")), core::KovraError);
}

TEST_F(PayslipTest, MailSubjectCarriesTheMonth)
{
    MailSink sink(1);
    // The pay row is made current as well as passed by code.
    locate(12);
    const payrollreports::Payslips::Result r = slips.Isp_Listi(12, PayslipMode::PdfAndMail);
    const QList<ReceivedMail> received = sink.messages();
    EXPECT_EQ(r.outcome, payrollreports::Payslips::Outcome::Sent);
    ASSERT_EQ(received.size(), 1);
    // The subject's encoded words put together.
    const QByteArray mime = received.first().data;
    // Collected as bytes and turned into text only at the end, because a two-byte Cyrillic letter
    // may be split between two encoded words.
    QByteArray subject;
    const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
    // Only the headers before the Date line are searched, which keeps encoded words further down,
    // such as those of the attachment, out of the subject.
    const QString head = QString::fromLatin1(mime.left(mime.indexOf("\r\nDate:")));
    for (auto it = word.globalMatch(head); it.hasNext();)
        subject += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    EXPECT_EQ(QString::fromUtf8(subject), QStringLiteral("Исплатно ливче за месец 2024-03"));
    EXPECT_TRUE(mime.contains("Isplatno liste 2024-03 12 .pdf"));
    // The result still names the file, but it has been deleted after sending.
    EXPECT_FALSE(QFileInfo::exists(r.file));
    locate(9);
    // The sink is already finished here, so the missing address has to be found before any
    // sending.
    EXPECT_EQ(slips.Isp_Listi(9, PayslipMode::PdfAndMail).outcome, payrollreports::Payslips::Outcome::NoAddress);
}

TEST(PayCardPeriod, EndsWithThePayrollMonth)
{
    // The payroll month itself counts as one of the months, so 12 back from January 2025 starts in
    // February 2024, not in January.
    EXPECT_EQ(payrollreports::monthsBack(2025, 1, 12), std::pair(QStringLiteral("2024-02"), QStringLiteral("2025-01")));
    EXPECT_EQ(payrollreports::monthsBack(2025, 1, 1), std::pair(QStringLiteral("2025-01"), QStringLiteral("2025-01")));
    EXPECT_EQ(payrollreports::monthsBack(2015, 3, 12), std::pair(QStringLiteral("2014-04"), QStringLiteral("2015-03")));
    EXPECT_EQ(payrollreports::monthsBack(2025, 12, 12), std::pair(QStringLiteral("2025-01"), QStringLiteral("2025-12")));
    using core::Currency;
    // The zero amount is left out of the count: 61,001 / 2 = 30,500.5, and the half goes to the
    // even 30,500. Counting three amounts would give about 20,334.
    EXPECT_EQ(payrollreports::averageNet({Currency::fromUnits(30000), Currency(),
                                          Currency::fromUnits(31001)}),
              std::optional<qint64>(30500));
    EXPECT_EQ(payrollreports::averageNet({Currency::fromUnits(30001),
                                          Currency::fromUnits(31000)}),
              std::optional<qint64>(30500));
    // With nothing but zeros there is no amount to divide by, so the result is empty and not 0.
    EXPECT_EQ(payrollreports::averageNet({Currency()}), std::nullopt);
}

TEST_F(PayslipTest, CardAndCertificateOverTheLastMonths)
{
    // January 2025's payroll with its 12 months back; February 2024's row is
    // the first counted, January 2024's and the inactive and other-kind
    // payrolls' rows never are.
    const QString jan25 = QStringLiteral("1#1#2025#01");
    header(jan25, 2025, QStringLiteral("01"));
    header(QStringLiteral("1#1#2024#02"), 2024, QStringLiteral("02"));
    header(QStringLiteral("1#1#2024#01"), 2024, QStringLiteral("01"));
    header(QStringLiteral("1#1#2024#05"), 2024, QStringLiteral("05"), QStringLiteral("101"), QStringLiteral("1"),
           QStringLiteral("02"));
    header(QStringLiteral("1#1#2024#06"), 2024, QStringLiteral("06"));
    db().exec(data::Sql("update plata1 set aktiven=0 where vrska='1#1#2024#06'"));
    // Employee 12 also has 35,500 in the fixture's March payroll, which would lie inside the
    // twelve months and change the average.
    db().exec(data::Sql("update plata1 set aktiven=0 where vrska=?", {March}));
    // Writes only the columns needed to find the row and its net pay; the other columns of plata2
    // are not set.
    auto paid = [&](const QString& vrska, const char* neto) {
        insert(QStringLiteral("plata2"), {{"vrska", vrska}, {"sifra", 12}, {"csifra", "1#1#12"}, {"brpri", "1"},
                                          {"plataef1", neto}, {"plata_ef", neto}});
    };
    paid(jan25, "31001");
    paid(QStringLiteral("1#1#2024#02"), "30000");
    // The three payrolls that must not count carry amounts of repeated digits, so a wrongly
    // included one is easy to find in the printed text.
    paid(QStringLiteral("1#1#2024#01"), "99999");
    paid(QStringLiteral("1#1#2024#05"), "88888");
    paid(QStringLiteral("1#1#2024#06"), "77777");
    // A second February payment of zero gives the average a row that it has to pass over.
    insert(QStringLiteral("plata2"), {{"vrska", QStringLiteral("1#1#2024#02")}, {"sifra", 12}, {"csifra", "1#1#12"},
                                      {"brpri", "2"}, {"plataef1", 0}});
    db().exec(data::Sql("update pl_rab set pola=1, casned=20 where sifra=12"));
    payroll.Qpl_god.refresh();
    insert(QStringLiteral("pl_mpar"), {{"godina", 2025}, {"mes", "01"}, {"godmes", "2025-01"}});
    // The list of years was read before 2025 got its parameters, so without this refresh the year
    // could not be located.
    payroll.Qpl_god.refresh();
    ASSERT_TRUE(payroll.Qpl_god.locate(QStringLiteral("godina"), 2025));
    // The January header was inserted after Qplata1 was opened, so the payrolls are read again
    // before it is located.
    payroll.Qplata1.refresh();
    ASSERT_TRUE(payroll.Qplata1.locate(QStringLiteral("vrska"), jan25));
    if (!payroll.Qplata2.isActive())
        payroll.Qplata2.open();
    locate(12);

    const QString cardText = allText(card.prepare(payrollreports::PayCardPrint::Card, QStringLiteral("12")));
    EXPECT_TRUE(cardText.contains(QStringLiteral("2024-02"))) << qPrintable(cardText);
    EXPECT_TRUE(cardText.contains(QStringLiteral("2025-01")));
    // Looks for the amounts with both thousands separators, since finding neither proves nothing
    // if the print uses the other one.
    for (const char* never : {"2024-01", "88.888", "77.777", "99.999", "88,888", "77,777", "99,999"})
        EXPECT_FALSE(cardText.contains(QLatin1String(never))) << never;
    EXPECT_TRUE(cardText.contains(QStringLiteral("Збир")));

    // The hours card: kinds weighted 0 are no hours.
    insert(QStringLiteral("plata4"), {{"knig", Knig}, {"cas0", 1}, {"cas3", 0}});
    // Kind 0 has weight 1 and kind 3 weight 0 in the plata4 row above, so only the first adds to
    // the hours.
    insert(QStringLiteral("plata5"), {{"vrska", jan25}, {"sifra", 12}, {"csifra", "1#1#12"}, {"brpri", "1"},
                                      {"cas0", 160}, {"izn0", 30000}, {"cas3", 16}, {"izn3", 1001}});
    const report::PreparedReport hours = card.prepare(payrollreports::PayCardPrint::Hours, QStringLiteral("12"));
    data::Query& q2 = dm.payslips.Qprosek2;
    ASSERT_EQ(q2.recordCount(), 1);
    // 160 and not 176: the 16 hours of kind 3 are weighted away.
    EXPECT_EQ(data::amount(q2, "vkupcas"), core::Currency::fromUnits(160));
    // Amounts are not weighted: 30,000 + 1,001.
    EXPECT_EQ(data::amount(q2, "vkupiznos"), core::Currency::fromUnits(31001));
    EXPECT_TRUE(allText(hours).contains(QStringLiteral("Во државен празник"))) << qPrintable(allText(hours));

    // Prepares the certificate for its side effect, the values placed in reps->Mtemp, and returns
    // the amount with its wording. An empty string stands for a null amount, so it can be told
    // from 0.
    auto certificate = [&](const QString& months) {
        (void)card.prepare(payrollreports::PayCardPrint::Certificate, months);
        return std::pair(F(reps->Mtemp, "izn1")->isNull() ? QString() : F(reps->Mtemp, "izn1")->asString(),
                         F(reps->Mtemp, "opis4")->asString());
    };
    // 30,000, 0 and 31,001: two rows, 30,500.5 to the even 30,500.
    EXPECT_EQ(certificate(QStringLiteral("12")), std::pair(QStringLiteral("30500"), QStringLiteral("со просечна месечна нето плата")));
    // The weekly hours come from casned while pola is 1.
    EXPECT_EQ(F(reps->Mtemp, "izn2")->asInteger(), 20);
    // One month back is January 2025 alone, so there is no average and the wording changes to the
    // last pay.
    EXPECT_EQ(certificate(QStringLiteral("1")), std::pair(QStringLiteral("31001"), QStringLiteral("со исплатена последна нето плата")));
    // No months means no amount: the field stays null.
    EXPECT_EQ(certificate(QStringLiteral("0")).first, QString());
    const QString text = allText(card.prepare(payrollreports::PayCardPrint::Certificate, QStringLiteral("12")));
    EXPECT_TRUE(text.contains(QStringLiteral("П О Т В Р Д А")));
    EXPECT_TRUE(text.contains(QStringLiteral("20 работни часа неделно"))) << qPrintable(text);
    // The last character is a letter, so the box is not a whole number and is refused instead of
    // being read as 12.
    EXPECT_THROW(card.prepare(payrollreports::PayCardPrint::Card, QStringLiteral("12а")), core::KovraError);
    db().exec(data::Sql("update pl_rab set pola=0 where sifra=12"));
    (void)card.prepare(payrollreports::PayCardPrint::Certificate, QStringLiteral("12"));
    // With pola at 0 the hours are 40, although casned still holds 20.
    EXPECT_EQ(F(reps->Mtemp, "izn2")->asInteger(), 40);
}

TEST_F(PayslipTest, LaterPayslipHasAPagePerEmployeeWithItsChart)
{
    payroll::Dm2LaterPayroll later{db(), shell, clients, payroll};
    const QString june = QStringLiteral("1#1#2024#06");
    db().exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, pnz, zdrv, nevrb, zzdrv, pdan)"
                        " values (2024, '06', '2024-06', 30, 160, 18.8, 7.5, 1.2, 0.5, 10)"));
    // Falls within June, so the slip lists it by its day, as "17" and the name.
    db().exec(data::Sql("insert into praznici (data, opis) values ('2024-06-17', 'Курбан Бајрам')"));
    insert(QStringLiteral("platan1"), {{"knig", Knig}, {"client", Client}, {"godina", 2024}, {"kcg", "1#1#2024"},
                                       {"mes", "06"}, {"godmes", "2024-06"}, {"vrska", june}});
    for (const auto& [stip, tiprcas, opis] : {std::tuple{"1", "001", "Редовна работа"}, {"2", "125", "Боледување до 30 дена"}})
        insert(QStringLiteral("pln_tiprabcas"), {{"knig", Knig}, {"stip", stip}, {"tiprcas", tiprcas}, {"opis", opis},
                                                 {"vocas", 1}, {"procent", 100}});
    insert(QStringLiteral("pln_dvizenje"), {{"sifdviz", "10"}, {"opis", "Засновање на работен однос"}});
    for (int sifra : {5, 12}) {
        // Joins the employee's row in platan2 with its periods in platan3; both must carry the
        // same key.
        const QString row = june + QStringLiteral("#%1").arg(sifra);
        insert(QStringLiteral("platan2"), {{"vrska", june}, {"sifra", sifra}, {"csifra", QStringLiteral("1#1#%1").arg(sifra)},
                                           {"vrska2", row}, {"casovi", 120}, {"casbol", 40}, {"st_den", 30},
                                           {"brutopres", 60000}, {"neto", 42000}, {"netoefekt", 42000}});
        // Sick leave 10-20 overlaps the work period 1-14 on days 10 to 14, which forces a second
        // chart row. The work from day 21 begins after both and needs no third.
        const struct {
            const char* stip;
            const char* tiprcas;
            int den1, den2;
        } periods[] = {{"1", "001", 1, 14}, {"2", "125", 10, 20}, {"1", "001", 21, 30}};
        // Days and hours follow from the limits: 1 to 14 is 14 days and 112 hours, 10 to 20 is 11
        // days and 88 hours.
        for (const auto& p : periods)
            insert(QStringLiteral("platan3"), {{"vrska", june}, {"vrska2", row}, {"sifra", sifra}, {"stip", p.stip},
                                               {"tiprcas", p.tiprcas}, {"sifdviz", "10"}, {"den1", p.den1},
                                               {"den2", p.den2}, {"denovi", p.den2 - p.den1 + 1},
                                               {"casovi", 8 * (p.den2 - p.den1 + 1)}, {"bruto", 1000}});
    }
    // The key kcg is book, client and year without the month, so the payroll of June is located in
    // the next step, before its employees are opened.
    data::reopen(later.Qplatan1, {{"kcg", "1#1#2024"}});
    ASSERT_TRUE(later.Qplatan1.locate(QStringLiteral("vrska"), june));
    later.Qplatan2.open();
    ASSERT_EQ(later.Qplatan2.recordCount(), 2);

    payrollreports::LaterPayslips printer{dm.payslips, payroll, later};
    const report::PreparedReport all = printer.prepare(0);
    ASSERT_EQ(all.pageCount(), 2);
    const QString first = all.pageText(0).join(u' ');
    EXPECT_TRUE(first.contains(QStringLiteral("Исплатен лист за пресметка на плата број 5"))) << qPrintable(first);
    EXPECT_TRUE(first.contains(QStringLiteral("Ефективна работа")));
    EXPECT_TRUE(first.contains(QStringLiteral("Надоместок на плата")));
    // A heading without periods of its kind is not printed.
    EXPECT_FALSE(first.contains(QStringLiteral("Плаќање од друг орган")));
    EXPECT_TRUE(first.contains(QStringLiteral("17 Курбан Бајрам")));
    EXPECT_TRUE(first.contains(QStringLiteral("Засновање на работен однос")));
    // Prepared again for one employee, which gives one page. The chart rows looked at below are
    // those left by this call.
    EXPECT_EQ(printer.prepare(12).pageCount(), 1);
    // The chart: three bars, the compensation overlapping the first period.
    ASSERT_TRUE(dm.payslips.Mplgraf.locate(QStringLiteral("sifra"), 12));
    // Matches the layout rule checked above without a database: three bars in two rows.
    EXPECT_EQ(data::number(dm.payslips.Mplgraf, "nn"), 2);
    // The work period shows the text of the movement 10 and not its own description; the leave
    // shows the fixed short word.
    EXPECT_EQ(data::text(dm.payslips.Mplgraf, "t1"), QStringLiteral("Засновање на работен однос"));
    EXPECT_EQ(data::text(dm.payslips.Mplgraf, "t2"), QStringLiteral("Боледување"));
    // The bars are not text, so the page is searched for at least one image item.
    bool picture = false;
    for (const auto& item : all.pages.at(0).items)
        picture = picture || item.kind == report::PreparedItem::Kind::Image;
    EXPECT_TRUE(picture);

    const QString dir = qEnvironmentVariable("KOVRA_SHOT_DIR");
    if (!dir.isEmpty())
        report::exportImages(all, dir + QStringLiteral("/frxRIsplist.png"), QStringLiteral("PNG"), 110);
    // Closes the queries of the local payroll object before it goes out of scope, the employees
    // ahead of the payrolls they belong to.
    for (data::Query* q : {&later.Qplatan2, &later.Qpln_mpar, &later.Qplatan1})
        q->close();
}

} // namespace
} // namespace kovra::test
