// kovra-shot FORM FILE.png [PAGE]: any window of the program, by its name,
// as the operator sees it, saved as a picture; PAGE picks the page of a
// window with pages. The program starts on a new installation with demo
// data (the first client, a chart of accounts, partners); the connection
// dialog and the login are answered, then the window opens the way the main
// window opens it. The ledger window shows a bank statement whose customer
// payment is split over two open invoices (the second paid in part), after an opening voucher of
// thirteen lines. Tf_proba is the form kit's sample window. Where a picture
// is of a workbook a window wrote, the workbook is read back and drawn in a
// plain grid instead of the window. scripts/screenshot starts the database
// and a virtual display around this tool.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "books/docstore.h"
#include "books/f_arh.h"
#include "books/f_kvif.h"
#include "core/codepage.h"
#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/document.h"
#include "goods/receipt/totals.h"
#include "goods/items/f_barcode.h"
#include "goods/cards/f_loyalcart.h"
#include "goods/registers/f_mag.h"
#include "goods/items/f_parts.h"
#include "goods/f_vi.h"
#include "ledger/posting/scheme.h"
#include "ledger/reports/reps.h"
#include "ledger/window/finansii.h"
#include "money/f_blagajna.h"
#include "money/f_izvodi.h"
#include "money/f_obvrski.h"
#include "money/f_plakjanje.h"
#include "money/obligationruns.h"
#include "money/f_tris.h"
#include "payroll/dm2_payroll.h"
#include "payroll/f_pldop.h"
#include "payroll/f_plmat1.h"
#include "payroll/f_rab.h"
#include "payroll/f_pl_super.h"
#include "payroll/f_plati.h"
#include "payroll/f_pldodatoci.h"
#include "payroll/f_plodbitoci.h"
#include "payroll/f_platin2.h"
#include "payroll/f_plodbitocin.h"
#include "payroll/dm2_later.h"
#include "payroll/f_reminder.h"
#include "payrollreports/annualprints.h"
#include "payrollreports/f_dogdelo.h"
#include "payrollreports/f_pddgi.h"
#include "payrollreports/f_pddgiozp.h"
#include "payrollreports/module.h"
#include "report/exports.h"
#include "retail/f_vi_retail.h"
#include "sales/f_vi_outgoing.h"
#include "sales/f_vi_outgoing_exchange.h"
#include "sales/f_vi_outgoing_export.h"
#include "sales/f_vi_offers.h"
#include "office/desktop.h"
#include "office/sheet_reader.h"
#include "report/preview.h"
#include "stockreports/f_vi_analysis.h"
#include "stockreports/f_vi_finelists.h"
#include "stockreports/f_vi_salesanalysis.h"
#include "stockreports/f_vi_stockcard.h"
#include "stockreports/f_vi_stockreviews.h"
#include "sales/dm1_offers.h"
#include "shell/f_conn2.h"
#include "shell/f_login.h"
#include "shell/f_notes.h"
#include "shell/notes.h"
#include "shell/f_notify.h"
#include "shell/f_pogresno_vreme.h"
#include "shell/glaven0.h"
#include "support/program_run.h"
#include "support/recording_desktop.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/written_workbook.h"
#include "test_window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

using namespace kovra;

namespace {

// The stream is created on first use and shared by the messages of this tool. It buffers: a
// message ended with '\n' may reach stderr only when the stream is flushed, at the latest by its
// destructor at normal program exit.
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// What the picture shows instead of the window when set: a workbook the
// window wrote, drawn by showSheet.
QWidget* shownInstead = nullptr;
// Openers that let events through while they fill (a status bar shown at
// once) hold the picture back until they are done.
int filling = 0;
// A scope guard around the counter above. An opener declares one as its first local, so the count
// drops again however the opener ends, by a return or by an exception. It is a count and not a
// flag, so guards may nest: the picture waits until the outermost one is gone.
struct Filling {
    Filling() { ++filling; }
    ~Filling() { --filling; }
    // An implicit copy would skip the increment but still run the destructor, so one guard copied
    // once would take two off the count and release the picture too early, or leave the count
    // negative.
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;
};

// Saves what is shown (the window, or what shows instead of it) once the
// opener is done, and ends the application (and any modal loop inside it).
void saveWhenFilled(QWidget* window, const QString& file)
{
    // The wait is a chain of single timers, not a loop: each round returns to the event loop, so
    // an opener that lets events through can go on working. With the count at 2 the function keeps
    // re-arming itself until both guards are gone.
    if (filling > 0) {
        // The window pointer and the file name are captured by value because this call's frame is
        // gone when the timer fires. The window itself must live until the application ends, which
        // holds for the callers: the kit window and the program's forms outlive exec().
        QTimer::singleShot(100, [window, file] { saveWhenFilled(window, file); });
        return;
    }
    // A form may be embedded in another window, so the top-level widget is taken and the picture
    // shows the whole window around it. shownInstead wins when showSheet has set it.
    QWidget* shown = shownInstead ? shownInstead : window->window();
    // grab() renders the widget with its children into a pixmap, and save() picks the picture
    // format from the file's suffix. It returns false for a path that cannot be written or a
    // suffix it has no writer for, and the exit code below then becomes 1.
    const bool saved = shown->grab().save(file);
    if (!saved)
        err() << "kovra-shot: cannot write " << file << '\n';
    // This value comes back from QApplication::exec() in shootKitSample or shootProgram, and main
    // returns it as the exit code of the process.
    QCoreApplication::exit(saved ? 0 : 1);
}

// Saves what `window` shows once it is drawn, picking page `page` first.
void grabLater(QWidget* window, const QString& page, const QString& file)
{
    // In shootProgram this timer is armed before the opener runs, since an opener that shows a
    // modal window does not return until that window closes. The timer fires once some event loop
    // runs after 700 ms: the main one after the opener returned, or the modal one inside it.
    QTimer::singleShot(700, [window, page, file] {
        // Without a page the window keeps the page its opener chose. Otherwise the first tab
        // widget found below the window is switched; a text that is not a number counts as 0, the
        // first page, and an index out of range changes nothing.
        if (!page.isEmpty())
            if (auto* tabs = window->findChild<QTabWidget*>())
                tabs->setCurrentIndex(page.toInt());
        // The second, shorter wait gives the newly chosen page time to be laid out and painted
        // before it is pictured.
        QTimer::singleShot(100, [window, file] { saveWhenFilled(window, file); });
    });
}

// The first client's chart and partners (tenant 1, client 1, partner group
// 1 of the new installation), beside the two partners it starts with.
void seedDemoData(data::Connection& conn)
{
    // The first client keeps open items (the ledger window's panel, over
    // the account pair below).
    conn.exec(QStringLiteral("update clients set f_otvoreni=1 where knig=1 and client=1"));
    // The session is put together by hand because nobody is logged in yet: shootProgram seeds
    // these rows before it creates the forms and long before the login is answered.
    data::Session firstClient;
    firstClient.knig = 1;
    firstClient.client = 1;
    firstClient.grupaf = 1;
    // The account and partner numbers are a contract with the rest of the file. Partners 5 to 8
    // and accounts such as 1200 and 2200 appear as plain literals in the openers below, so a
    // number changed here has to be changed there too.
    test::Scenario(conn, firstClient)
        .chart(QStringLiteral("000"), {{"0220", QStringLiteral("Опрема")},
                                       {"0290", QStringLiteral("Исправка на вредноста на опремата")},
                                       {"1000", QStringLiteral("Жиро сметка")},
                                       {"1020", QStringLiteral("Благајна")},
                                       {"1200", QStringLiteral("Купувачи во земјата")},
                                       {"1300", QStringLiteral("Данок на додадена вредност")},
                                       {"2200", QStringLiteral("Добавувачи во земјата")},
                                       {"2300", QStringLiteral("Обврски за данок на додадена вредност")},
                                       {"2400", QStringLiteral("Обврски за плати")},
                                       {"7400", QStringLiteral("Приходи од продажба")},
                                       {"9000", QStringLiteral("Основна главнина")}})
        .partner(5, QStringLiteral("Алфа ДОО"), {{"fir_mesto", QStringLiteral("Скопје")},
                                                 {"fir_adresa", QStringLiteral("Партизанска 12")},
                                                 {"fir_edb", "4030001234567"}})
        .partner(6, QStringLiteral("Бета ДООЕЛ"), {{"fir_mesto", QStringLiteral("Битола")},
                                                   {"fir_adresa", QStringLiteral("Широк Сокак 3")},
                                                   {"fir_edb", "4002002345678"}})
        .partner(7, QStringLiteral("Гама Трејд ДОО"), {{"fir_mesto", QStringLiteral("Охрид")},
                                                       {"fir_adresa", QStringLiteral("Кеј Македонија 8")},
                                                       {"fir_edb", "4008003456789"}})
        .partner(8, QStringLiteral("Делта Сервис ДООЕЛ"), {{"fir_mesto", QStringLiteral("Куманово")},
                                                           {"fir_adresa", QStringLiteral("Октомвриска 21")},
                                                           {"fir_edb", "4017004567890"}})
        .accountPair(QStringLiteral("1200"), QStringLiteral("2200"), {{"den", 1}});
}

// An opening voucher of thirteen lines, entered through the journal's
// datasets as the lines grid enters them, with the header's totals summed.
void enterVoucher()
{
    // The form pointer is used without a check, so the forms must have been created. The callers
    // also click the ledger's module button first, so the window and its datasets are open when
    // the lines are appended.
    ledger::Tf_finansii& fin = *ledger::f_finansii;
    fin.Button1Click();
    data::Query& q = app::DM1->journal.Qgkniga;
    // The opening voucher is dated 1 January of the current year. enterSplitPayment dates its
    // payment 20 January, so the invoices stand before the payment that closes them.
    const QDate date(QDate::currentDate().year(), 1, 1);
    // A firma of 0 means a line without a partner. Of dolguva and pobaruva one holds the amount
    // and the other is 0.
    struct Line { const char* konto; int firma; double dolguva, pobaruva; };
    // The lines balance: the first seven give 250000 + 15000 + 118000 + 35000 + 24000 + 18000 +
    // 180000 = 640000 on dolguva, the other six 70800 + 23600 + 42000 + 27000 + 36000 + 440600 =
    // 640000 on pobaruva. Whoever changes an amount must adjust the last line, account 9000, to
    // match.
    for (const Line& l : {Line{"1000", 0, 250000, 0}, Line{"1020", 0, 15000, 0}, Line{"1200", 5, 118000, 0},
                          Line{"1200", 6, 35000, 0}, Line{"1200", 6, 24000, 0}, Line{"1300", 0, 18000, 0},
                          Line{"0220", 0, 180000, 0}, Line{"2200", 7, 0, 70800}, Line{"2200", 8, 0, 23600},
                          Line{"2400", 0, 0, 42000}, Line{"2300", 0, 0, 27000}, Line{"0290", 0, 0, 36000},
                          Line{"9000", 0, 0, 440600}}) {
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(QLatin1String(l.konto));
        // For a line without a partner the field is left as append() made it and no 0 is written
        // into it.
        if (l.firma)
            q.fieldByName(QStringLiteral("firma"))->setAsInteger(l.firma);
        q.fieldByName(QStringLiteral("data"))->setAsDate(date);
        // Customers' opening balances are open invoices, each its own link.
        const int invoice = QLatin1String(l.konto) == QLatin1String("1200") ? 101 + q.recordCount() : 0;
        // The invoice number contains the dataset's record count, which grows with the lines
        // posted before, so the three lines on account 1200 get three different texts. Two of them
        // belong to partner 6, and the split payment later needs to tell them apart.
        q.fieldByName(QStringLiteral("opis"))
            ->setAsString(invoice ? QStringLiteral("Фактура %1").arg(invoice) : QStringLiteral("Почетна состојба"));
        q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(l.dolguva);
        q.fieldByName(QStringLiteral("pobaruva"))->setAsFloat(l.pobaruva);
        // Each line is posted before the next append, so the dataset's own handling of a saved
        // line runs once per line, as it does for an operator.
        q.post();
    }
    fin.Sredi_kumulativi();
}

// A month of the denar cash book (the workstation's book currency DEN):
// receipts and payments of the first client's partners, entered through the
// book's datasets as the grid enters them; the operator keeps the book (f05).
void enterCashEntries()
{
    // The flag is set for the operators of tenant 1 before the module button is clicked, so the
    // book is opened by an operator who already has it.
    data::Connection::main().exec(QStringLiteral("UPDATE users SET f05=1 WHERE knig=1"));
    data::Query& comp = app::DM1->shell.Qcomp;
    // The currency goes through the shared Qcomp dataset, not by SQL, so the program's own copy of
    // the settings changes as well. It has to be in place before the click that opens the cash
    // book.
    comp.edit();
    comp.fieldByName(QStringLiteral("dev"))->setAsString(QStringLiteral("DEN"));
    comp.post();
    comp.applyUpdates();
    shell::Glaven0->moduleButton(QStringLiteral("B_blagajna"))->click();
    // The dataset is taken after the click that opens the book, and the entries are appended to
    // the book that click left current.
    data::Query& q = app::DM3->money.Qbl_dnevnik;
    const QDate today = QDate::currentDate();
    // opis is UTF-8 text and is converted with fromUtf8, while konto holds plain digits. An entry
    // has either a receipt in vlez or a payment in izlez, the other being 0.
    struct Entry { int day; const char* opis; double vlez, izlez; int firma; const char* konto; };
    // The order keeps the cash in hand above zero throughout: 60000 after the first entry, 42200
    // after the fourth, 60950 after the ninth. Receipts of 102480 less payments of 91530 leave
    // 10950 at the end. A larger payment or another order could turn the running balance negative.
    for (const Entry& e : {Entry{1, "Подигнато од жиро сметка", 60000, 0, 0, "1000"},
                           Entry{2, "Наплата фактура 12/2024", 11800, 0, 5, "1200"},
                           Entry{3, "Аконтација за службен пат", 0, 6000, 0, "2400"},
                           Entry{5, "Плаќање фактура 331", 0, 23600, 8, "2200"},
                           Entry{8, "Наплата фактура 15/2024", 5900, 0, 6, "1200"},
                           Entry{9, "Канцелариски материјал", 0, 1850, 0, "4100"},
                           Entry{12, "Поштенски трошоци", 0, 640, 0, "4100"},
                           Entry{15, "Наплата готовинска продажба", 24780, 0, 0, "7400"},
                           Entry{18, "Плаќање фактура 118", 0, 9440, 7, "2200"},
                           Entry{22, "Уплата на жиро сметка", 0, 50000, 0, "1000"}}) {
        // The day is capped at the month's length so that QDate stays valid. The days listed end
        // at 22 and fit any month; an entry for the 31st would become the 30th in a month of 30
        // days.
        const int day = std::min(e.day, today.daysInMonth());
        q.append();
        q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(today.year(), today.month(), day));
        q.fieldByName(QStringLiteral("opis"))->setAsString(QString::fromUtf8(e.opis));
        q.fieldByName(QStringLiteral("vlez"))->setAsFloat(e.vlez);
        q.fieldByName(QStringLiteral("izlez"))->setAsFloat(e.izlez);
        // Unlike the ledger lines above, an entry without a partner gets an explicit 0 here.
        q.fieldByName(QStringLiteral("firma"))->setAsInteger(e.firma);
        q.fieldByName(QStringLiteral("konto"))->setAsString(QLatin1String(e.konto));
        q.post();
    }
    money::f_blagajna->Button1Click();
}

// A bank statement of a customer's payment, split over two of its open
// invoices (the client keeps open items), with the open-items panel beside it.
void enterSplitPayment()
{
    // This needs enterVoucher to have run: partner 6 then has two open invoices, of 35000 and
    // 24000. The payment of 50000 covers the first in full and leaves 15000 for the second, of
    // which 9000 stays open.
    ledger::Tf_finansii& fin = *ledger::f_finansii;
    data::Query& q = app::DM1->journal.Qgkniga;
    const QDate date(QDate::currentDate().year(), 1, 20);
    // The same command as in enterVoucher, given before the first line, so the statement's lines
    // are not appended to the opening voucher.
    fin.Button1Click();
    struct Line { const char* konto; int firma; double dolguva, pobaruva; const char* opis; };
    // Both lines carry 50000, one on each side, so the statement balances. The customer's line is
    // the second one because the code below takes the last line of the dataset as the payment to
    // split.
    for (const Line& l : {Line{"1000", 0, 50000, 0, "Извод 1"}, Line{"1200", 6, 0, 50000, "Уплата по извод 1"}}) {
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(QLatin1String(l.konto));
        if (l.firma)
            q.fieldByName(QStringLiteral("firma"))->setAsInteger(l.firma);
        q.fieldByName(QStringLiteral("data"))->setAsDate(date);
        q.fieldByName(QStringLiteral("opis"))->setAsString(QString::fromUtf8(l.opis));
        q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(l.dolguva);
        q.fieldByName(QStringLiteral("pobaruva"))->setAsFloat(l.pobaruva);
        q.post();
    }
    // Going to the first line and back makes the move to the payment line a real change of row,
    // even when that line is already current after its post. Whatever follows the current row,
    // such as the open-items panel, is thereby brought up to date.
    q.first();
    q.last();
    // The open items are selected in code, so the grid's click handler is called by hand to take
    // the selection in. raspredeli_selekcija1 comes last because it distributes the payment over
    // the selected items.
    fin.DBGrid5->selectAllRows();
    fin.DBGrid5CellClick();
    fin.raspredeli_selekcija1();
}

// The menu item is found by its object name, and trigger() runs its handler at once. If the
// handler shows a modal window, the call returns only after that window has closed.
void trigger(const char* menuItem) { test::ProgramRun::menuItem(menuItem)->trigger(); }

// A statement folder with one fixed-width statement of the client's account:
// payments of two partners that hold the counter accounts, one of an
// unknown payer; imported in "Изводи".
void importStatements()
{
    data::Connection& c = data::Connection::main();
    // One constant feeds both sides of the match: it is stored as the client's account and written
    // at column 10 of the statement's first line. If the two differed, the statement would not
    // belong to this client.
    const QString account = QStringLiteral("300000000012345");
    c.exec(data::Sql("update clients set cl_smetka1=? where knig=1 and client=1", {account}));
    // The two accounts given to partners 5 and 8 are repeated as counter accounts in the statement
    // lines below. The third line's counter account is given to no partner, which makes its payer
    // the unknown one.
    c.exec(QStringLiteral("update firmi set fir_smetka1='210000000099887' where firma=5"));
    c.exec(QStringLiteral("update firmi set fir_smetka1='210000000088888' where firma=8"));
    // Builds one record of exactly the given width: a line of blanks in which each value
    // overwrites the characters from its column on. Columns count from 1, so {10, account} puts 15
    // digits into columns 10 to 24. A value must end within the width, or the line grows longer.
    auto fixed = [](std::initializer_list<std::pair<int, QString>> fields, int width) {
        QString line(width, u' ');
        for (const auto& [from, value] : fields)
            line.replace(from - 1, value.size(), value);
        return line;
    };
    const QDate day = QDate::currentDate();
    // The first record opens with 1, followed by today's date in columns 2 to 9 and the account.
    // The statement number 014 fills columns 108 to 110, the end of the record, and appears again
    // in the file's name.
    QStringList lines{fixed({{1, QStringLiteral("1")}, {2, day.toString(QStringLiteral("yyyyMMdd"))}, {10, account},
                             {108, QStringLiteral("014")}}, 110)};
    // out and in are whole amounts, and one of them is 0. counter, code and purpose are plain
    // ASCII; the name is UTF-8 and is converted when the record is built.
    struct Line { const char* counter; const char* name; int out, in; const char* code; const char* purpose; };
    // Amounts are padded with zeros to 14 places, so 118000 becomes 00000000118000. The first
    // amount fills columns 77 to 90 and the second 91 to 104, which leaves 60 columns for a name
    // that starts at 17.
    for (const Line& l : {Line{"210000000099887", "Алфа ДОО", 0, 118000, "110", "Faktura 12/2024"},
                          Line{"210000000088888", "Делта Сервис ДООЕЛ", 23600, 0, "240", "Faktura 331"},
                          Line{"210000000077777", "Петар Петровски", 0, 5900, "110", "Uplata po dogovor"}})
        lines << fixed({{1, QStringLiteral("2")}, {2, QLatin1String(l.counter)}, {17, QString::fromUtf8(l.name)},
                        {77, QString::number(l.out).rightJustified(14, u'0')},
                        {91, QString::number(l.in).rightJustified(14, u'0')}, {106, QLatin1String(l.code)},
                        {109, QLatin1String(l.purpose)}}, 240);
    // The folder is static because a QTemporaryDir deletes its directory when it is destroyed, and
    // the window goes on holding the path after this function has returned.
    static QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("TTK_014.txt")));
    f.open(QIODevice::WriteOnly);
    // Cp1251 stores each of these Cyrillic letters in one byte, so a column counted in characters
    // is also a column counted in bytes. In UTF-8 the names would push the amounts after them out
    // of place.
    f.write(core::toCodepage(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), core::Codepage::Cp1251));
    // Closing writes out what QFile still buffers; the import below opens the file by itself and
    // must find it complete.
    f.close();
    // The window is opened first, then pointed at the temporary folder, and only then told to read
    // it. Button1Click takes whatever folder is set at that moment.
    trigger("Importnaizvod1");
    money::f_izvodi->folder = dir.path();
    money::f_izvodi->Button1Click();
}

// The imported statement reviewed (partner 8 typed into the unknown payer's
// "барај фирма") and posted with its purposes into the subgroup's next
// voucher; the bank scheme panel open. With KOVRA_SHOT_VOUCHER set, the
// ledger window on that voucher is saved there too.
void postStatements()
{
    // Everything after this relies on the import having left its lines in the window's Mizvod2
    // table, in the order of the file.
    importStatements();
    money::Tf_izvodi& f = *money::f_izvodi;
    data::Dataset& lines = f.tables.Mizvod2;
    // The payer nobody knows is the third and last payment of the file, so last() finds it. A
    // payment added after it in importStatements would get partner 8 instead.
    lines.last();
    lines.edit();
    lines.fieldByName(QStringLiteral("baraj"))->setAsString(QStringLiteral("8"));
    lines.post();
    // The handler for leaving a column is called by hand, so the column it has to handle is made
    // the selected one first. The typed value must be posted before that, as it is above.
    f.DBGrid2->setSelectedColumn(f.DBGrid2->columnOf(QStringLiteral("baraj")));
    f.DBGrid2ColExit();
    // The review goes back to the first line before the posting commands run, so the picture does
    // not stay on the line just corrected.
    lines.first();
    f.Label13Click();
    f.resize(f.width(), 900);
    f.CheckBox2->setChecked(true);
    f.Label70Click();
    f.Button6Click();
    // An unset variable gives an empty string, and then no second picture is made.
    const QString voucherFile = qEnvironmentVariable("KOVRA_SHOT_VOUCHER");
    if (!voucherFile.isEmpty() && ledger::f_finansii)
        QTimer::singleShot(500, [voucherFile] { ledger::f_finansii->window()->grab().save(voucherFile); });
    // Posting works on the ledger as well, so this window is brought to the front again and made
    // the active one.
    f.raise();
    f.activateWindow();
}

// The item form on an item with its barcodes, OEM numbers and suppliers.
void showItemForm()
{
    data::Connection& c = test::db();
    const QString kn_pgr = app::DM1->shell.scope().kn_pgr();
    const QString kn_fgr = app::DM1->shell.scope().kn_fgr();
    // Item keys have the form kn_pgr#itemno. The barcode, OEM and supplier rows below are tied to
    // the item by this text, so they must use the very same value.
    const QString citemno = kn_pgr + QStringLiteral("#1001");
    // The tenant and partner-group numbers are copied from the client's row by the select. The
    // four placeholders are, in order, kn_pgr, the item's key, kn_pgr again as the start of the
    // group key ending in #000, and kn_fgr as the start of the maker's key ending in #5.
    c.exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, grp, cgrp, numitem,"
                     " barkod, cena1, cena2, zbirno, vidsize, vozilo, proizv, cproizv, brend)"
                     " select knig, grupap, ?, '1001', ?, 'Амортизер преден лев', 'бр.', '000', concat(?, '#000'),"
                     " 1001, '5310012345678', 2450, 2300, 'AMORTIZER PREDEN LEV#1001##', '', 'Голф 4', 5,"
                     " concat(?, '#5'), 'ODRA' from clients where client=1 limit 1",
                     {kn_pgr, citemno, kn_pgr, kn_fgr}));
    // These two barcodes come on top of the one stored in the item's own row, and differ from it.
    for (const char* code : {"5310012345685", "5310012345692"})
        c.exec(data::Sql("insert into barcod_cs (citemno, kn_pgr, barcod) values (?,?,?)",
                         {citemno, kn_pgr, QLatin1String(code)}));
    // An OEM number is stored twice, plain in oem and behind the kn_pgr prefix in coem.
    for (const char* oem : {"1J0413031", "1J0413031AK"})
        c.exec(data::Sql("insert into oem (knig, kn_pgr, itemno, citemno, oem, coem) values (1,?,'1001',?,?,?)",
                         {kn_pgr, citemno, QLatin1String(oem), kn_pgr + u'#' + QLatin1String(oem)}));
    // The numbers are the partner, who must be one of the seeded partners, and at the end the
    // place in the list. The prices are passed as text.
    const std::tuple<int, const char*, const char*, int> suppliers[] = {{5, "AM-331", "2100", 1}, {6, "55-0412", "2050", 2}};
    for (const auto& [firma, fcode, cena, red] : suppliers)
        c.exec(data::Sql("insert into supply (knig, grupap, itemno, citemno, firma, cfirma, fcode, cena1, red)"
                         " values (1,1,'1001',?,?,?,?,?,?)",
                         {citemno, firma, kn_fgr + u'#' + QString::number(firma), QLatin1String(fcode),
                          QLatin1String(cena), red}));
    // The item is made current in the goods module before the form opens, so the form comes up on
    // item 1001 and the two button clicks show that item's barcodes and suppliers.
    app::DM1->goods.postaviPart(QStringLiteral("1001"));
    shell::Glaven0->Otvori_Fparts();
    goods::f_parts->Button3->click();   // the barcodes
    goods::f_parts->Button6->click();   // the suppliers
}

// The barcode scanner with a taken list: two items by their barcode, one
// scanned three times, and a code of no item.
void showScanner()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    // The barcodes must be the ones typed into the scanned list below; the link between the list
    // and these items is that text alone.
    const char* const items[][3] = {{"2001", "Млеко 1л", "5310001000012"}, {"2002", "Јогурт 0.5л", "5310001000029"}};
    for (const auto& [itemno, name, barkod] : items)
        c.exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, grp, cgrp, barkod)"
                         " values (?,?,?,?,?,?,'000',?,?)",
                         {s.knig, s.grupap, s.kn_pgr(), QLatin1String(itemno), s.kn_pgr() + u'#' + QLatin1String(itemno),
                          QString::fromUtf8(name), s.kn_pgr() + QStringLiteral("#000"), QLatin1String(barkod)}));
    goods::Tf_barcode& f = *goods::f_barcode;
    // The mode and the choice of RadioButton2 are set before the list is processed by Image2Click,
    // which works with the state it finds.
    f.povikano = 1;
    f.RadioButton2->setChecked(true);
    // Of the five lines three are the first item's code, and they do not all stand together: one
    // comes before the second item's code and two after it. The last code belongs to neither of
    // the items inserted above.
    f.Memo1->setPlainText(QStringLiteral("5310001000012\n5310001000029\n5310001000012\n5310001000012\n3870000000000"));
    f.Image2Click();
    f.show();
}

// The cards of a kind.
void showLoyaltyCards()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    // The two kinds are inserted ahead of the cards, which refer to them by vid_kart. The four
    // cards below are all of kind ZL.
    c.exec(data::Sql("insert into karticka_vid (knig, client, red, vid_kart, opis_kart, popust, vaznost)"
                     " values (?,?,1,'ZL','Златна картичка',10,'2027-12-31'),(?,?,2,'SR','Сребрена картичка',5,'2026-12-31')",
                     {s.knig, s.client, s.knig, s.client}));
    // The fourth card has empty texts for the holder, the town and the telephone, which is how the
    // insert below recognises a card without a holder.
    const char* const cards[][5] = {{"1", "2900000000017", "Ана Петровска", "Скопје", "070123456"},
                                    {"2", "2900000000024", "Борис Николов", "Битола", "071222333"},
                                    {"3", "2900000000031", "Весна Трајковска", "Охрид", "072444555"},
                                    {"4", "2900000000048", "", "", ""}};
    // Two values are derived from the table: the turnover is 12500 except for card 4, which gets
    // 0, and vazecka is 1 only when the card has a holder. Card 4 therefore shows as a card nobody
    // uses yet, beside three in use.
    for (const auto& [broj, barkod, kupuvac, mesto, tel] : cards)
        c.exec(data::Sql("insert into karticka_broj (knig, client, vid_kart, broj_kart, barkod, izdadena, vaznost,"
                         " promet, vazecka, kupuvac, mesto, tel) values (?,?,'ZL',?,?,'2025-01-15','2027-12-31',?,?,?,?,?)",
                         {s.knig, s.client, QLatin1String(broj), QLatin1String(barkod), QLatin1String(broj) == u"4" ? 0 : 12500,
                          QString::fromUtf8(kupuvac).isEmpty() ? 0 : 1, QString::fromUtf8(kupuvac), QString::fromUtf8(mesto),
                          QLatin1String(tel)}));
    goods::f_loyalcart->showCards();
}

// The document store on the voucher just entered: a store database beside
// the program's, three files attached to the voucher and two waiting
// unattached in the ledger's family.
void showDocumentStore()
{
    // The ledger is opened and given its voucher first, because the archive button clicked below
    // attaches documents to the voucher that is current then.
    shell::Glaven0->moduleButton(QStringLiteral("B_finansii"))->click();
    enterVoucher();
    // The store's name is derived from the program's test database, so runs on different databases
    // do not share a store.
    const QString storeDb = test::dbName() + QStringLiteral("_store");
    // The parameters are asked for without a database name, since the store's database need not
    // exist yet; its name goes in as the second argument.
    books::applyDocStoreSchema(test::paramsFor(QString()), storeDb);
    // The window keeps this function and calls it when it needs the store, possibly after this
    // opener has returned, so the name is captured by value. It has to be set before the button
    // that opens the window is clicked.
    books::f_arh->storeParams = [storeDb] { return test::paramsFor(storeDb); };
    ledger::f_finansii->findChild<QPushButton*>(QStringLiteral("ButtonArh"))->click();

    // Static, so the files stay on disk until the program ends and do not vanish when the opener
    // returns.
    static QTemporaryDir files;
    // Writes a dummy file of the given size and returns its path. The content is a run of x, so
    // the files have names and sizes for a list but cannot be opened as documents. The file is
    // closed when f goes out of scope, before the upload reads it.
    const auto write = [](const QString& name, int bytes) {
        QFile f(files.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(bytes, 'x'));
        return f.fileName();
    };
    // This connection serves the uploads alone and closes with the function; the window reaches
    // the store through storeParams.
    data::Connection store(test::paramsFor(storeDb));
    const data::Session s = app::DM1->shell.scope();
    books::DocStore svc(store, books::StoreScope{0, s.knig, s.client}, s);
    const QDateTime now = QDateTime::currentDateTime();
    // The link is what the click on the archive button left in the window, so the uploads cannot
    // be moved ahead of that click. The flag after it is false for the three attached files and
    // true for the two that wait without a voucher.
    svc.upload({write(QStringLiteral("Фактура 101 Алфа.pdf"), 184'000), write(QStringLiteral("Извод 12.pdf"), 96'000),
                write(QStringLiteral("Договор за закуп.docx"), 41'000)},
               books::f_arh->link, false, now);
    svc.upload({write(QStringLiteral("Скен 0001.jpg"), 730'000), write(QStringLiteral("Скен 0002.jpg"), 655'000)},
               books::f_arh->link, true, now);
    // The files were uploaded behind the window's back through the service, so the window has to
    // read its lists again to show them.
    books::f_arh->reload();
}

// The archive register of the session year: the tenant's kinds and a dozen
// entries, some with a partner, some with their scanned file.
void showArchiveRegister()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    // The kind code is the key the entries below refer to. The short mark is written to two
    // columns, fol_doks and ime_doks.
    const char* const kinds[][4] = {{"0101", "Влезни фактури", "VLF", "10"},
                                    {"0102", "Излезни фактури", "IZF", "10"},
                                    {"0203", "Договори", "DOG", "5"},
                                    {"0301", "Решенија за вработување", "RES", "50"}};
    for (const auto& [kod, opis, ime, rok] : kinds)
        c.exec(data::Sql("insert into vid_doks (knig, kod_doks, opis_doks, fol_doks, ime_doks, rok) values (?,?,?,?,?,?)",
                         {s.knig, QLatin1String(kod), QString::fromUtf8(opis), QLatin1String(ime), QLatin1String(ime),
                          QLatin1String(rok)}));
    // number counts within its kind and starts at 1 for each, so the pair of kind and number is
    // what identifies an entry. A firma of 0 means no partner.
    struct Entry {
        const char* kind;
        int number, month, day, firma;
        const char* opis;
        bool scanned;
    };
    const Entry entries[] = {
        {"0101", 1, 1, 8, 7, "Фактура 2201 за канцелариски материјал", true},
        {"0101", 2, 1, 15, 8, "Фактура 118 за сервис на возила", true},
        {"0101", 3, 2, 3, 7, "Фактура 2310 за тонер", false},
        {"0102", 1, 1, 10, 5, "Излезна фактура 1 Алфа ДОО", true},
        {"0102", 2, 1, 22, 6, "Излезна фактура 2 Бета ДООЕЛ", true},
        {"0102", 3, 2, 5, 5, "Излезна фактура 3 Алфа ДОО", false},
        {"0203", 1, 1, 2, 6, "Договор за закуп на деловен простор", true},
        {"0203", 2, 2, 12, 8, "Договор за одржување", false},
        {"0301", 1, 1, 5, 0, "Решение за вработување, магационер", true},
        {"0301", 2, 2, 1, 0, "Решение за годишен одмор", false},
    };
    // The entries are dated in the session's year, since the register shows that year; the months
    // and days in the table are valid in any year.
    const int y = s.godina;
    for (const Entry& e : entries) {
        const QDate date(y, e.month, e.day);
        // For the first entry in 2025 this gives /home/arhiva/2025/0101/0101_0001.pdf: %2 is used
        // twice, and the number is padded with zeros to four digits. It is a text for the list
        // only, as no file is created there. An entry not scanned gets an empty path.
        const QString folder = e.scanned ? QStringLiteral("/home/arhiva/%1/%2/%2_%3.pdf")
                                               .arg(y).arg(QLatin1String(e.kind)).arg(e.number, 4, 10, QLatin1Char('0'))
                                         : QString();
        // The moment of receipt is 9:30 on the day of the document. The partner's key is worked
        // out only for a real partner, so an entry without one gets an empty key and not a key
        // ending in 0.
        c.exec(data::Sql("insert into arhiva (knig, client, godina, kod_doks, arhivskibroj, datapriem, data, opis, firma,"
                         " cfirma, folderdok) values (?,?,?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, y, QLatin1String(e.kind), e.number, QDateTime(date, QTime(9, 30)), date,
                          QString::fromUtf8(e.opis), e.firma, e.firma ? s.cfirma(e.firma) : QString(), folder}));
    }
    shell::Glaven0->moduleButtonClick(QStringLiteral("b_arhiva"));
}

// The VAT book's incoming invoices of this year: eighteen rows over four
// suppliers, some paid, some part paid, some overdue; the filter on the
// unpaid ones with its totals.
void showVatBook()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    // The flag and the rows are written before the window is opened at the end, so the window
    // finds them on its first reading.
    c.exec(QStringLiteral("UPDATE users SET f13=1 WHERE knig=1"));
    c.exec(data::Sql("insert into kvif_vid (vid_knig, opis, descr, cols, cols2) values"
                     " ('vfd','Влезни фактури за ДДВ','Incoming VAT invoices','111111111111111111','111111111111111111'),"
                     " ('ifd','Излезни фактури за ДДВ','Outgoing VAT invoices','111111111111111111','111111111111111111')",
                     {}));
    // The list of book kinds may have been read before the two rows above were inserted, so it is
    // closed and opened again to take them in.
    app::DM1->shell.Qkvif_vid.close();
    app::DM1->shell.Qkvif_vid.open();
    // Makes the incoming invoices the current book kind in the shared settings dataset. The value
    // must be one of the kinds inserted above, and the rows below carry the same one.
    data::Query& comp = app::DM1->shell.Qcomp;
    comp.edit();
    comp.fieldByName(QStringLiteral("vid_knig"))->setAsString(QStringLiteral("vfd"));
    comp.post();
    comp.applyUpdates();
    const QDate today = QDate::currentDate();
    const int y = s.godina;
    const int firmi[] = {5, 6, 7, 8};
    const char* const opisi[] = {"Канцелариски материјал", "Сервис на возила", "Гориво", "Закуп на простор",
                                 "Телефонски услуги", "Транспорт на стока"};
    for (int i = 0; i < 18; ++i) {
        // Spreads the rows over the year without an invalid date: the month runs from 1 for i = 0
        // to 11 for i = 17, and the day stays between 1 and 27, which every month has.
        const QDate data = QDate(y, 1 + (i * 11) / 18, 1 + (i * 7) % 27);
        const int firma = firmi[i % 4];
        // The amounts vary but are the same in every run: 4000 for i = 0, 7517 for i = 1. The
        // remainder makes them wrap, so i = 15 gives 52755 % 52000 = 755 and a net of 4755.
        const qint64 neto = 4'000 + (i * 3'517) % 52'000;
        // Whole-number division drops the fraction. A net of 7517 gives 135306 / 100 = 1353 of VAT
        // and a total of 8870, so net, VAT and total still add up exactly.
        const qint64 ddv = neto * 18 / 100;
        const qint64 iznos = neto + ddv;
        // Three cases in turn: paid in full, not paid, half paid. For i = 2 the total is 13020 and
        // 6510 is paid. Of the eighteen rows six are settled, so twelve remain for the filter on
        // unpaid invoices.
        const qint64 plateno = i % 3 == 0 ? iznos : i % 3 == 1 ? 0 : iznos / 2;
        // The due date lies 30 days after the invoice but is capped at today. Invoice numbers go
        // up in steps of seven, from 120 to 239, followed by the year.
        c.exec(data::Sql("insert into kvif_dok (knig, client, godina, vid_knig, no, mes, data, firma, cfirma, faktura,"
                         " iznos, neto, ddv1, valuta, plateno, opis_fakt) values (?,?,?,'vfd',?,?,?,?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, y, i + 1, data.month(), data, firma, s.cfirma(firma),
                          QStringLiteral("%1/%2").arg(120 + i * 7).arg(y), QString::number(iznos),
                          QString::number(neto), QString::number(ddv), std::min(data.addDays(30), today),
                          QString::number(plateno), QString::fromUtf8(opisi[i % 6])}));
    }
    shell::Glaven0->moduleButtonClick(QStringLiteral("b_kvif"));
    // The filter is set after the window has opened, and the button then runs it with the two
    // boxes as they stand.
    books::f_kvif->CheckBox4->setChecked(false);
    books::f_kvif->CheckBox5->setChecked(true);
    books::f_kvif->Button2->click();
}

// A dozen employees of the first client, two of them part-time, one owner
// and one who left; the window opened from the menu with the box that
// permits changes ticked.
void showEmployees()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    // The texts are UTF-8 only in the name fields; the personal number, the account, the date and
    // the municipality code are ASCII. The whole numbers from godini to aktiven go into the
    // columns of the same names.
    struct Employee {
        const char* ime;
        const char* prezime;
        const char* mbroj;
        const char* transakciona;
        const char* datapoc;
        int godini, sopstvenik, pola, casned, z1, aktiven;
        const char* opstina;
    };
    // An employee's number is the position in this table, counted from 1, and other openers use
    // these numbers: the payroll leaves out 10, who is not active, and gives 6 a proposed net.
    // Moving or removing a row changes who those openers mean.
    const Employee staff[] = {
        {"Марко", "Трајковски", "1503978450012", "300000001234567", "2004-03-01", 6, 1, 0, 0, 0, 1, "001"},
        {"Елена", "Стојановска", "2207985455031", "300000002345678", "2010-09-15", 2, 0, 0, 0, 1, 1, "001"},
        {"Горан", "Петровски", "0411982450027", "210000003456789", "2008-01-10", 0, 0, 0, 0, 0, 1, "004"},
        {"Ивана", "Николовска", "1812990455044", "300000004567890", "2016-05-02", 1, 0, 1, 20, 0, 1, "001"},
        {"Дејан", "Илиевски", "0907975450018", "250000005678901", "2001-11-20", 9, 0, 0, 0, 1, 1, "017"},
        {"Марија", "Ристовска", "2602988455059", "300000006789012", "2013-02-18", 0, 0, 0, 0, 0, 1, "001"},
        {"Александар", "Митревски", "3009980450033", "210000007890123", "2006-07-03", 3, 0, 0, 0, 0, 1, "004"},
        {"Sanja", "Jovanovska", "1104993455066", "300000008901234", "2019-10-01", 0, 0, 1, 30, 0, 1, "001"},
        {"Зоран", "Атанасов", "0101970450041", "250000009012345", "1996-04-15", 12, 0, 0, 0, 1, 1, "017"},
        {"Благица", "Крстевска", "1408986455072", "300000000123456", "2012-03-12", 0, 0, 0, 0, 0, 0, "001"},
        {"Никола", "Велковски", "2305995450056", "210000001234560", "2021-06-07", 0, 0, 0, 0, 0, 1, "004"},
        {"Весна", "Ангеловска", "0612983455080", "300000002345601", "2009-12-01", 4, 0, 0, 0, 0, 1, "001"},
    };
    int sifra = 0;
    for (const Employee& e : staff) {
        // Numbers start at 1, since the counter is raised before the row is written.
        ++sifra;
        const QString ime = QString::fromUtf8(e.ime), prezime = QString::fromUtf8(e.prezime);
        // csifra joins the client's key and the employee's number, and the payroll tables refer to
        // the employee by that text. zbirno joins first name, surname and personal number with #
        // signs, runs them through core::mb_en2 and turns the result into capitals.
        c.exec(data::Sql("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, mbroj, transakciona,"
                         " datapoc, godini, sopstvenik, pola, casned, z1, aktiven, opstina, zbirno)"
                         " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, s.kn_cli(), sifra, s.kn_cli() + u'#' + QString::number(sifra), ime,
                          prezime, QLatin1String(e.mbroj), QLatin1String(e.transakciona),
                          QDate::fromString(QLatin1String(e.datapoc), Qt::ISODate), e.godini, e.sopstvenik, e.pola,
                          e.casned, e.z1, e.aktiven, QLatin1String(e.opstina),
                          core::mb_en2(ime + u'#' + prezime + u'#' + QLatin1String(e.mbroj)).toUpper()}));
    }
    // The window is opened after the rows are in the table, so its first reading already has them.
    trigger("Vraboteni1");
    payroll::f_rab->CheckBox2->setChecked(true);
    payroll::f_rab->resize(1180, 420);
}

// The dozen employees with reminders around today: two done, one overdue,
// a few due within two weeks.
void showReminders()
{
    showEmployees();
    // showEmployees is called here for its data. Its window is hidden again so that it does not
    // stand in front of the one wanted; several payroll openers below do the same.
    payroll::f_rab->hide();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const QDate today = QDate::currentDate();
    // from and to are days relative to today, negative for the past, so the picture shows the same
    // situation on whatever day it is made. sifra is an employee's number from showEmployees.
    struct Note {
        int sifra, from, to, zavrsen;
        const char* opis;
        const char* bolfirproc;
        const char* fondsifra;
    };
    // The second note ended three days ago and is not finished, which makes it the overdue one.
    // The fifth and the last carry zavrsen 1 and are the two done; the last is done although its
    // end lies 14 days ahead.
    const Note notes[] = {
        {2, -20, 6, 0, "Боледување до 30 дена на товар на фирмата", "70", ""},
        {4, -40, -3, 0, "Истек на договор на определено време", "", ""},
        {5, -10, 12, 0, "Боледување над 30 дена - ФЗО", "", "128"},
        {1, -5, 25, 0, "Годишен одмор - решение", "", ""},
        {7, -60, -30, 1, "Пријава во АВРМ", "", ""},
        {9, 0, 30, 0, "Обука за заштита при работа", "", ""},
        {11, 3, 45, 0, "Пробна работа завршува", "", ""},
        {12, -25, 14, 1, "Породилно отсуство - барање до ФЗО", "", "128"},
    };
    for (const Note& n : notes) {
        // The end date is kept in a variable because godmes is derived from it: a reminder that
        // ends on 2 April 2025 is filed under 2025-04, whatever month it began in.
        const QDate kraj = today.addDays(n.to);
        c.exec(data::Sql("insert into reminder (knig, client, kn_cli, sifra, csifra, data_poc, data_kraj, godmes,"
                         " zavrsen, opis, bolfirproc, fondsifra) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, s.kn_cli(), n.sifra, s.kn_cli() + u'#' + QString::number(n.sifra),
                          today.addDays(n.from), kraj, kraj.toString(QStringLiteral("yyyy-MM")), n.zavrsen,
                          QString::fromUtf8(n.opis), QLatin1String(n.bolfirproc), QLatin1String(n.fondsifra)}));
    }
    payroll::Dm2Payroll& dm = app::DM2->payroll;
    // A query that is already open does not see rows inserted by SQL until it is refreshed. One
    // that is still closed needs nothing, since it reads them when it is opened.
    if (dm.Qreminder.isActive())
        dm.Qreminder.refresh();
    payroll::f_reminder->showNormal();
    payroll::f_reminder->resize(1180, 460);
}

// The first client's periodic activities with their history: the starting
// set and two of the office's own, some finished in this period, and the
// window on its due list.
void showNotes()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const QDate today = QDate::currentDate();
    // vid is the kind of period, used as a number from 1 into shell::periodKinds(), and startm and
    // startd are the month and day the activity starts on.
    struct Act {
        int vid, actno;
        const char* opis;
        int startm, startd;
        int doneDaysAgo;   // -1: never finished
    };
    // The rows of one vid must stand together, because the loop writes a heading each time vid
    // changes. If a kind came back later in the table, its heading would be inserted a second
    // time.
    const Act acts[] = {
        {1, 1, "Изводи", 1, 1, 1},           {1, 2, "Девизни изводи", 1, 1, 0},
        {2, 4, "Барање на фактури", 1, 1, 9}, {2, 5, "Евидентирање на фактури", 1, 5, 2},
        {3, 7, "Плата", 1, 10, 35},          {3, 8, "Кирија", 1, 5, 3},
        {3, 13, "Пописни листи на каса", 1, 31, 40},
        {3, 11, "Аконтација на данок од добивка", 1, 15, 31},
        {4, 6, "ДДВ Пријава", 1, 25, 100},   {5, 10, "Регрес", 6, 30, 200},
        {5, 12, "Завршна сметка", 2, 28, 300}, {5, 14, "Статистички извештај", 3, 31, -1},
    };
    int lastVid = 0;
    // Two levels go into one table: a heading with nivo 1, whose actno repeats the kind's number,
    // and below it the activities with nivo 2.
    for (const Act& a : acts) {
        if (a.vid != lastVid)
            c.exec(data::Sql("insert into notes_act (knig, client, nivo, vid, actno, opis) values (?,?,1,?,?,?)",
                             {s.knig, s.client, a.vid, a.vid, shell::periodKinds().at(a.vid - 1)}));
        lastVid = a.vid;
        // vidno joins kind and activity, so activity 7 of kind 3 has the text 3#7.
        c.exec(data::Sql("insert into notes_act (knig, client, nivo, vid, actno, opis, startm, startd, vidno)"
                         " values (?,?,2,?,?,?,?,?,?)",
                         {s.knig, s.client, a.vid, a.actno, QString::fromUtf8(a.opis), a.startm, a.startd,
                          QStringLiteral("%1#%2").arg(a.vid).arg(a.actno)}));
        // An activity never finished gets no history at all, not a history without an end.
        if (a.doneDaysAgo < 0)
            continue;
        // Three entries per activity, the oldest first, and only the newest is marked finished.
        // For doneDaysAgo 9 they lie 39, 11 and 9 days back. The pay activity, 3#7, also gets a
        // note with the month in which the day 20 days before the entry falls.
        for (int back : {a.doneDaysAgo + 30, a.doneDaysAgo + 2, a.doneDaysAgo})
            c.exec(data::Sql("insert into notes_real (knig, client, vid, actno, data, prip, kraj, zabeleska, user_id)"
                             " values (?,?,?,?,?,?,?,?,?)",
                             {s.knig, s.client, a.vid, a.actno, today.addDays(-back), 1,
                              back == a.doneDaysAgo ? 1 : 0,
                              a.vid == 3 && a.actno == 7 ? today.addDays(-back - 20).toString(QStringLiteral("MM-yyyy"))
                                                          : QString(),
                              s.userId}));
    }
    shell::f_notes->open();
    shell::f_notes->RadioDospeani->click();
    // The first activity of the first heading is looked up with a check at each step: there may be
    // no heading, and child(0) gives null for a heading without activities. In both cases nothing
    // is selected.
    QTreeWidgetItem* first = shell::f_notes->TreeView1->topLevelItemCount() > 0
                                 ? shell::f_notes->TreeView1->topLevelItem(0)->child(0)
                                 : nullptr;
    if (first) {
        // Making an item current in code is not a click, so the click handler is called as well to
        // fill what the window shows for the item.
        shell::f_notes->TreeView1->setCurrentItem(first);
        shell::f_notes->TreeView1Click(first);
    }
}

// A receipt of twelve lines from a supplier in the first warehouse, its
// totals rewritten from the lines as a line save does.
void showReceipt()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const QString kn_pgr = s.kn_pgr();
    // The document key is built from the year key, the warehouse, the kind and the number. Header
    // and lines are joined by this text alone, so both inserts must use the same one.
    const QString key = goods::dokbroj1(s.kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    const QDate date(s.godina, 3, 14);
    // The header goes in without its totals. They are worked out from the lines at the end of the
    // function, once all lines are in.
    c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, user_id, kmc_id, mag, dok, broj, dokbroj1, cbroj,"
                     " magdok, cmag, data, dfak, dval, valuta2, firma, cfirma, faktura, opis, vreme)"
                     " values (?,?,?,?,?,?,'M1','prd',1,?,?,'M1#prd',?,?,?,30,?,7,?,'2417-03','Влезна ф-ра бр.2417-03',?)",
                     {s.knig, s.client, s.godina, s.kcg(), s.userId, s.userId, key,
                      goods::cbroj(1, goods::cg2(s.godina), QString()), goods::cmag(s.knig, s.client, QStringLiteral("M1")), date, date,
                      date.addDays(30), s.cfirma(7), QDateTime(date, QTime(9, 30))}));
    struct Line {
        const char* itemno;
        const char* name;
        const char* em;
        int kol;
        const char* cena;
    };
    // The item numbers 2001 to 2012, the quantities and the prices are relied on elsewhere: the
    // groups of showStockReviews, the sales in March, the stock card of 2006 and the storage
    // positions of 2001 all build on them.
    const Line lines[] = {
        {"2001", "Шраф М8×40 поцинкуван", "кут.", 40, "185.50"},   {"2002", "Навртка М8", "кут.", 40, "96.00"},
        {"2003", "Подлошка рамна 8 мм", "кут.", 25, "64.20"},      {"2004", "Клин 6×30", "кут.", 10, "112.00"},
        {"2005", "Лежиште 6204", "бр.", 24, "238.90"},             {"2006", "Ремен клинест A-850", "бр.", 12, "415.00"},
        {"2007", "Филтер за масло", "бр.", 30, "289.75"},          {"2008", "Црево за вода 1/2\" 25 м", "ролна", 6, "1240.00"},
        {"2009", "Спојка за црево 3/4\"", "бр.", 50, "58.40"},     {"2010", "Вентил топчест 1\"", "бр.", 15, "512.30"},
        {"2011", "Заптивка гумена 40 мм", "бр.", 100, "12.60"},    {"2012", "Пружина притисна 20 мм", "бр.", 60, "27.80"},
    };
    // Rates and prices are made from text, so they enter the Currency arithmetic as written and
    // not as a rounded binary fraction.
    const core::Currency vat = core::Currency::fromString(QStringLiteral("0.18"));
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18), (2, 5), (3, 0)"));
    // The query of VAT rates is closed so that its next opening reads the three rates just
    // inserted.
    app::DM1->shell.Qddvt.close();
    // The item is inserted before the line that refers to it, in one pass over the table.
    for (const Line& l : lines) {
        const QString citemno = kn_pgr + u'#' + QLatin1String(l.itemno);
        c.exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, ddvt)"
                         " values (?,?,?,?,?,?,?,1)",
                         {s.knig, s.grupap, kn_pgr, QLatin1String(l.itemno), citemno, QString::fromUtf8(l.name),
                          QString::fromUtf8(l.em)}));
        const core::Currency kol = core::Currency::fromUnits(l.kol);
        const core::Currency cena = core::Currency::fromString(QLatin1String(l.cena));
        // The first line gives 40 * 185.50 = 7420.00, then 1335.60 of VAT and 8755.60 with it.
        const core::Currency iznos = kol * cena;
        const core::Currency ddv = iznos * vat;
        // Currency is a type of the program's own, so it has to be wrapped before it can stand in
        // the list of bound values.
        auto v = [](core::Currency x) { return QVariant::fromValue(x); };
        // The price with VAT is 218.89 for the first line. Stock is moved on the same row: the
        // quantity goes into kol_vl, and cena_m1 and dolguva_m1 hold the price and value without
        // VAT.
        c.exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01,"
                         " iznos01, ddvp, cena02, iznos02, iznos1, izn_ddv, iznos2, cena_m1, dolguva_m1, kol_vl)"
                         " values (?,?,?,?,'M1','prd',?,?,?,?,?,18,?,?,?,?,?,?,?,?)",
                         {key, s.knig, s.client, s.godina, QLatin1String(l.itemno), citemno, v(kol), v(cena), v(iznos),
                          v(cena + cena * vat), v(iznos + ddv), v(iznos), v(ddv), v(iznos + ddv), v(cena), v(iznos),
                          v(kol)}));
    }
    goods::Tf_vi& vi = *goods::f_vi;
    vi.CheckBox3->setChecked(true);
    // The rows were inserted by SQL, so the window has to look the document up by its key before
    // the totals can be worked out on it.
    vi.lociraj_dokument(key);
    // First the totals are summed from the lines of the current document, then Qvlapdate writes
    // the header. In the other order the header would be saved without them.
    app::DM1->goods.QVlez2_total();
    vi.Qvlapdate();
}

// The review page on warehouse M1 after the full stock rebuild: its stock
// list in three groups, one of them marked, and the warehouses that hold
// the current item.
void showStockReviews()
{
    // The receipt is the only movement of stock here, so the list below shows the quantities of
    // its twelve lines.
    showReceipt();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    // from and to are compared as text in the SQL. That matches the order of the numbers because
    // all of them have four digits. The three ranges cover 2001 to 2012 without a gap or an
    // overlap.
    const struct {
        const char* grp;
        const char* name;
        const char* from;
        const char* to;
    } groups[] = {{"100", "Врзни елементи", "2001", "2004"},
                  {"200", "Машински делови", "2005", "2007"},
                  {"300", "Водовод и заптивки", "2008", "2012"}};
    for (const auto& g : groups) {
        // The group key is written to the group and to its items alike; it is what ties an item to
        // its group beside the short grp.
        const QString cgrp = s.kn_pgr() + u'#' + QLatin1String(g.grp);
        c.exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (?,?,?,?,?)",
                         {s.knig, s.grupap, QLatin1String(g.grp), QString::fromUtf8(g.name), cgrp}));
        c.exec(data::Sql("update parts set grp=?, cgrp=? where (kn_pgr=?) and (itemno between ? and ?)",
                         {QLatin1String(g.grp), cgrp, s.kn_pgr(), QLatin1String(g.from), QLatin1String(g.to)}));
    }
    // The stock table is worked out anew from the documents. The receipt's lines were inserted by
    // SQL and passed no command of the program that would have moved stock. The closing date of 31
    // March takes in the receipt of 14 March.
    app::DM1->goods.stock.rebuildWarehouse(app::DM1->goods.writer(), QStringLiteral("M1"), QDate(s.godina, 3, 31));
    goods::Tf_vi& vi = *goods::f_vi;
    vi.PG1->setCurrentIndex(goods::Tf_vi::PageReviews);
    // The warehouse and the item are made current before the list is built; the panel of
    // warehouses that hold an item goes by the current item, 2006.
    app::DM1->goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    app::DM1->goods.postaviPart(QStringLiteral("2006"));
    stockreports::StockReviewsPage* page = stockreports::StockReviewsPage::of(vi);
    // Builds the stock list with its groups, so it has to come before a group is picked from
    // Qmgrupi.
    page->postavi_lager();
    // The second group is made current and then marked by the handler of a click into column 3 of
    // the groups grid. The handler works on the current row, so the order of the two lines
    // matters.
    app::DM1->goodsreports.Qmgrupi.setRecNo(2);
    page->DBGrid60CellClick(3);
    page->CategoryPanel2->setChecked(true);
}

// Page "Анализа", "Топ 100": M1's stock value by groups.
void showTopList()
{
    showStockReviews();
    goods::Tf_vi& vi = *goods::f_vi;
    // The page and its inner page are brought to the front first, then the grouping is chosen, and
    // the command runs last, since it reads the choice when it starts.
    vi.PG1->setCurrentWidget(vi.TabSheet34);
    stockreports::AnalysisPage* page = stockreports::AnalysisPage::of(vi);
    page->PageControl->setCurrentIndex(1);
    page->RadioButton13->setChecked(true);
    page->Button162Click();
}

// A line of the first client's ledger on the buyers' account 1200.
void ledgerLine(int firma, core::Currency dolguva, core::Currency pobaruva)
{
    // enterTrade calls this with the amount an issue is owed, and enterMarchTrade with what a
    // buyer paid. The other amount is passed as {}, which is a zero Currency.
    const data::Session s = app::DM1->shell.scope();
    test::db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, konto, firma, cfirma, dolguva, pobaruva)"
                              " values (?,?,?,?,'1200',?,?,?,?)",
                              {s.knig, s.client, s.godina, s.kcg(), firma, s.cfirma(firma),
                               QVariant::fromValue(dolguva), QVariant::fromValue(pobaruva)}));
}

// One colour of a line: its quantities by size position (1..).
struct ColourRow {
    // Must be one of the colour codes inserted into the table of colours, since that code is what
    // links the row to its name.
    const char* icolor;
    // Position i goes into column k(i+1) of sizeskol, in the order of the item's size list. Sizes
    // at the end may be left out: {2, 4, 4, 2} fills k1 to k4 and does not mention k5.
    std::vector<int> sizes;
};

// A line of enterTrade: the quantity (with colour rows, their sum), the
// price without VAT (what was paid on a receipt, what the buyer pays on an
// issue) and the lot.
struct TradeLine {
    const char* itemno;
    // enterTrade adds the colour quantities to this number, so a line with colour rows has to give
    // 0 here, or the line would count more pieces than its rows.
    int kol;
    // Text, so that the price reaches Currency exactly as it is written.
    const char* cena;
    // An empty lot also means no expiry date on the line.
    const char* lot = "";
    std::vector<ColourRow> colours = {};
};

// A receipt or an issue of warehouse M1 with partner `firma` on day `day` of
// March, 18 % VAT on every line. The lines move stock as a line save works
// it out (an issue at the price of the item's and lot's receipt), carry their lots
// (expiring a year on) and colour rows; the header's totals are worked out
// from the lines as the document's totals are, and an issue is owed on the
// buyers' account.
void enterTrade(const char* dok, int broj, int day, int firma, const char* faktura,
                const std::vector<TradeLine>& lines)
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const QString kind = QLatin1String(dok);
    // The number must not be in use for this kind in the warehouse. showReceipt has taken number 1
    // of kind prd, which is why the receipts of March start at 2.
    const QString key = goods::dokbroj1(s.kcg(), QStringLiteral("M1"), kind, broj);
    const QDate date(s.godina, 3, day);
    goods::KindFlags k;
    {
        // The kind's flags come from the program's own table, so the movement below follows the
        // same settings as a document entered by hand. The inner block ends the life of the result
        // set before other statements run on the connection.
        auto rs = c.query(data::Sql("select vid, mat, dol, pob, dol2, pob2 from dok where dok=?", {kind}));
        if (rs.next())
            k = {rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(),
                 rs.value(3).toInt(), rs.value(4).toInt(), rs.value(5).toInt()};
    }
    // This one flag decides the rest: where the cost comes from, the sign of the colour rows, the
    // header's text, the way the totals are summed, and whether a ledger line is written.
    const bool issue = k.vid == goods::Issues;
    const core::Currency vat = core::Currency::fromString(QStringLiteral("0.18"));
    auto v = [](core::Currency x) { return QVariant::fromValue(x); };
    std::vector<goods::TotalsLine> sums;
    for (const TradeLine& l : lines) {
        const QString citemno = s.kn_pgr() + u'#' + QLatin1String(l.itemno);
        // With the colour rows {2, 4, 4, 2} and {0, 2, 3, 1} the line has 12 + 6 = 18 pieces; at
        // 1450.00 that makes 26100.00 without VAT.
        int kol = l.kol;
        for (const ColourRow& r : l.colours)
            for (int n : r.sizes)
                kol += n;
        const core::Currency kol0 = core::Currency::fromUnits(kol);
        const core::Currency cena = core::Currency::fromString(QLatin1String(l.cena));
        // An issue leaves the stock at what the goods cost, not at what the buyer pays: lot S2403
        // of item 3101 goes out at 165.00 while it is sold at 239.00. The receipt must therefore
        // be entered before the issues. If several receipts match, the highest price is taken.
        const core::Currency cost =
            issue ? core::Currency::fromString(
                        c.scalar(data::Sql("select max(cena_m1) from dok2 where (citemno=?) and (dok='prd') and (lot=?)",
                                         {citemno, QLatin1String(l.lot)}))
                            .toString())
                  : cena;
        // Which quantity and value columns the line moves is left to the program's own
        // lineMovement, driven by the flags read above, so the line fits what the stock rebuild
        // expects.
        const goods::LineMovement m = goods::lineMovement(k, QString(), kol0, cost, cost);
        const core::Currency iznos = kol0 * cena;
        const core::Currency izn_ddv = iznos * vat;
        // The figures before and after a discount are set equal, because these lines have no
        // discount. For the 18 pieces above that is 26100.00, with 4698.00 of VAT and 30798.00 in
        // all.
        goods::TotalsLine sum;
        sum.dolguva_m1 = m.dolguva_m1;
        sum.pobaruva_m1 = m.pobaruva_m1;
        sum.iznos1 = sum.iznos01 = iznos;
        sum.iznos2 = sum.iznos02 = iznos + izn_ddv;
        sum.izn_ddv = izn_ddv;
        sum.ddvp = core::Currency::fromUnits(18);
        sum.ddvt = 1;
        sums.push_back(sum);
        // The expiry is a text such as 2026-03 for the session year 2025, and it is given only
        // when the line has a lot.
        c.exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01,"
                         " iznos01, ddvp, cena02, iznos02, iznos1, izn_ddv, iznos2, cena_m1, kol_vl, kol_iz, dolguva_m1,"
                         " pobaruva_m1, lot, ec) values (?,?,?,?,'M1',?,?,?,?,?,?,18,?,?,?,?,?,?,?,?,?,?,?,?)",
                         {key, s.knig, s.client, s.godina, kind, QLatin1String(l.itemno), citemno, v(kol0), v(cena),
                          v(iznos), v(cena + cena * vat), v(iznos + izn_ddv), v(iznos), v(izn_ddv), v(iznos + izn_ddv),
                          v(cost), v(m.kol_vl), v(m.kol_iz), v(m.dolguva_m1), v(m.pobaruva_m1), QLatin1String(l.lot),
                          *l.lot ? QStringLiteral("%1-03").arg(s.godina + 1) : QString()}));
        // Asked for right after the insert and on the same connection, since the value belongs to
        // that connection and the next insert with a generated key would replace it. The colour
        // rows point to their line through it.
        const qint64 iddok2 = c.scalar(QStringLiteral("select last_insert_id()")).toLongLong();
        for (const ColourRow& r : l.colours) {
            // Columns, question marks and values are extended side by side, one of each per size,
            // so the three always agree in number. The text of the statement gets only names made
            // from the loop counter; the quantities are bound.
            QString cols = QStringLiteral("dokbroj1, iddok2, citemno, vi, icolor");
            QString marks = QStringLiteral("?,?,?,?,?");
            // vi gives the direction of the colour row: 1 adds to the stock, -1 takes from it. The
            // quantities themselves stay positive.
            QVariantList values{key, iddok2, citemno, issue ? -1 : 1, QLatin1String(r.icolor)};
            for (size_t i = 0; i < r.sizes.size(); ++i) {
                cols += QStringLiteral(", k%1").arg(i + 1);
                marks += QStringLiteral(",?");
                values << r.sizes[i];
            }
            c.exec(data::Sql(QStringLiteral("insert into sizeskol (%1) values (%2)").arg(cols, marks), values));
        }
    }
    // The header follows the lines because the lines' figures were collected on the way for its
    // totals. Payment is due 15 days after the document, both as the number of days and as a date.
    c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, user_id, kmc_id, mag, dok, broj, dokbroj1, cbroj,"
                     " magdok, cmag, data, dfak, dval, valuta2, firma, cfirma, faktura, opis, vreme)"
                     " values (?,?,?,?,?,?,'M1',?,?,?,?,?,?,?,?,15,?,?,?,?,?,?)",
                     {s.knig, s.client, s.godina, s.kcg(), s.userId, s.userId, kind, broj, key,
                      goods::cbroj(broj, goods::cg2(s.godina), QString()), QStringLiteral("M1#") + kind,
                      goods::cmag(s.knig, s.client, QStringLiteral("M1")), date, date, date.addDays(15), firma,
                      s.cfirma(firma), QString::fromUtf8(faktura),
                      (issue ? QStringLiteral("Фактура бр.") : QStringLiteral("Влезна ф-ра бр.")) + QString::fromUtf8(faktura),
                      QDateTime(date, QTime(10, 0))}));
    // The rate is 1 because these documents are in the book currency.
    const core::Currency kurs = core::Currency::fromUnits(1);
    const goods::DocumentTotals totals =
        issue ? goods::outgoingTotals(sums, kind, kurs) : goods::incomingTotals(sums, kind, kurs);
    QStringList set;
    QVariantList values;
    // The columns to write are listed by the program's own totalsColumns, so the header gets the
    // same set as a document saved in the window, and a column added there is written here too.
    for (const auto& [column, value] : goods::totalsColumns(
             totals, issue ? goods::TotalsSums::Direction::Outgoing : goods::TotalsSums::Direction::Incoming)) {
        set << QLatin1String(column) + QStringLiteral("=?");
        values << value;
    }
    // The key is bound last because the where clause comes after all the set columns in the
    // statement.
    values << key;
    c.exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set.join(u',')), values));
    // The buyer owes the total the header has just received; what the buyers paid is entered
    // separately by enterMarchTrade.
    if (issue)
        ledgerLine(firma, totals.dolguva_f, {});
}

// March in warehouse M1 beside the receipt and groups of the review page:
// work clothes by colour and size from Бета ДООЕЛ, sealants by lot from
// Алфа ДОО, six invoices to three buyers over the month (clothes with their
// colour rows, sealants with their lots), brands on most items, the stock
// rebuilt to the month's end, the invoices and payments on the buyers'
// account, and March in the analysis page's period boxes.
void enterMarchTrade()
{
    // The review page's data are the base: the receipt number 1 with items 2001 to 2012, and their
    // three groups, are sold from below.
    showStockReviews();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    c.exec(QStringLiteral("insert into sizes1 (vidsize, descr) values ('RO', 'Работна облека'), ('OB', 'Обувки')"));
    // red is the place of a size in its list, counted from 1, and it matches the k columns of the
    // colour rows. For RO the place 3 is L and goes with k3. The counter is set back before the
    // shoe sizes, which have a list of their own with six places.
    int red = 0;
    for (const char* size : {"S", "M", "L", "XL", "XXL"})
        c.exec(data::Sql("insert into sizes2 (vidsize, isize, red) values ('RO', ?, ?)", {QLatin1String(size), ++red}));
    red = 0;
    for (const char* size : {"40", "41", "42", "43", "44", "45"})
        c.exec(data::Sql("insert into sizes2 (vidsize, isize, red) values ('OB', ?, ?)", {QLatin1String(size), ++red}));
    // The first element spells out std::pair so that the type of the list can be deduced; the
    // other braces then take that type.
    for (const auto& [icolor, name] : {std::pair{"01", "Сина"}, {"02", "Сива"}, {"03", "Црна"}, {"04", "Портокалова"}})
        c.exec(data::Sql("insert into colors (knig, client, icolor, opis_color) values (?,?,?,?)",
                         {s.knig, s.client, QLatin1String(icolor), QString::fromUtf8(name)}));
    for (const auto& [brend, name] : {std::pair{"VT", "Вардар Текстил"}, {"MP", "Метал Про"}, {"HL", "Хидро Линија"},
                                      {"HM", "Хемомонт"}})
        c.exec(data::Sql("insert into brendovi (knig, grupap, brend, ime_brend) values (?,?,?,?)",
                         {s.knig, s.grupap, QLatin1String(brend), QString::fromUtf8(name)}));
    for (const auto& [grp, name] : {std::pair{"400", "Работна облека"}, {"500", "Хемиски производи"}})
        c.exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (?,?,?,?,?)",
                         {s.knig, s.grupap, QLatin1String(grp), QString::fromUtf8(name),
                          s.kn_pgr() + u'#' + QLatin1String(grp)}));
    // An empty vidsize marks an item kept without colours and sizes. The sealants have none and
    // are told apart by lot instead.
    const struct {
        const char* itemno;
        const char* name;
        const char* em;
        const char* grp;
        const char* vidsize;
        const char* brend;
    } items[] = {{"3001", "Работно одело дводелно", "бр.", "400", "RO", "VT"},
                 {"3002", "Работна јакна зимска", "бр.", "400", "RO", "VT"},
                 {"3003", "Заштитни чевли S3", "пар", "400", "OB", "VT"},
                 {"3101", "Силикон санитарен 280 мл", "бр.", "500", "", "HM"},
                 {"3102", "Пена монтажна 750 мл", "бр.", "500", "", "HM"}};
    for (const auto& i : items)
        c.exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, ddvt, grp, cgrp,"
                         " vidsize, brend) values (?,?,?,?,?,?,?,1,?,?,?,?)",
                         {s.knig, s.grupap, s.kn_pgr(), QLatin1String(i.itemno),
                          s.kn_pgr() + u'#' + QLatin1String(i.itemno), QString::fromUtf8(i.name), QString::fromUtf8(i.em),
                          QLatin1String(i.grp), s.kn_pgr() + u'#' + QLatin1String(i.grp), QLatin1String(i.vidsize),
                          QLatin1String(i.brend)}));
    // Items up to 2007 get one brand and the rest below 3000 another. The comparison is by text,
    // which works because the item numbers are all four digits long.
    c.exec(data::Sql("update parts set brend=if(itemno<'2008','MP','HL') where (kn_pgr=?) and (itemno<'3000')",
                     {s.kn_pgr()}));

    // The receipts are entered first, as the issues take their cost from them. The columns follow
    // the size lists: the clothes use RO, where the third number is L, and the shoes use OB, where
    // it is size 42.
    enterTrade("prd", 2, 3, 6, "БТ-0412",
               {{"3001", 0, "1450.00", "", {{"01", {2, 4, 4, 2}}, {"02", {0, 2, 3, 1}}}},
                {"3002", 0, "2380.00", "", {{"03", {0, 2, 3, 2, 1}}, {"04", {0, 0, 2, 2}}}},
                {"3003", 0, "1890.00", "", {{"03", {0, 2, 3, 3, 2}}}}});
    // The same item comes in two lots at two prices, 165.00 and 168.00, so the cost of a sale
    // depends on the lot it names.
    enterTrade("prd", 3, 8, 5, "1187-03",
               {{"3101", 48, "165.00", "S2403"}, {"3101", 24, "168.00", "S2411"}, {"3102", 36, "245.00", "P0118"}});
    // What is sold stays within what was received, by colour and size as well: of item 3001 in
    // colour 01 {2, 4, 4, 2} came in and {0, 2, 2} and {1, 0, 0, 1} go out, which leaves {1, 2, 2,
    // 1}. New sales lines have to respect this, or the stock turns negative.
    enterTrade("isk", 1, 5, 8, "0001-03",
               {{"3001", 0, "1990.00", "", {{"01", {0, 2, 2}}}}, {"3003", 0, "2590.00", "", {{"03", {0, 0, 1, 1}}}}});
    enterTrade("isk", 2, 11, 5, "0002-03",
               {{"3002", 0, "3250.00", "", {{"03", {0, 0, 2, 1}}}}, {"3001", 0, "1990.00", "", {{"02", {0, 1, 1}}}}});
    // With VAT this invoice comes to 12607.12 and the buyer's first one to 15505.20. The payment
    // of 28112.00 entered below is the sum of their whole denars, so it has to change together
    // with these lines.
    enterTrade("isk", 3, 18, 8, "0003-03",
               {{"2005", 6, "329.00"}, {"2007", 10, "399.00"}, {"2011", 40, "18.50"},
                {"3001", 0, "1990.00", "", {{"01", {1, 0, 0, 1}}}}});
    // Lots are used up across invoices: of the 48 pieces of S2403 this one takes 12 and the last
    // one 10, so 26 are left. A lot named here must have been received above.
    enterTrade("isk", 4, 20, 5, "0004-03",
               {{"2001", 15, "255.00"}, {"2002", 15, "132.00"}, {"2010", 4, "690.00"}, {"3101", 12, "239.00", "S2403"},
                {"3102", 6, "349.00", "P0118"}});
    enterTrade("isk", 5, 25, 6, "0005-03",
               {{"2008", 2, "1690.00"}, {"2009", 20, "79.00"}, {"3002", 0, "3250.00", "", {{"04", {0, 0, 1, 1}}}},
                {"3003", 0, "2590.00", "", {{"03", {0, 1, 0, 0, 1}}}}});
    enterTrade("isk", 6, 30, 5, "0006-03",
               {{"2006", 3, "560.00"}, {"2012", 25, "38.00"}, {"3101", 10, "239.00", "S2403"},
                {"3101", 6, "239.00", "S2411"}, {"3102", 8, "349.00", "P0118"}});
    // Алфа ДОО and Бета ДООЕЛ paid part of their invoices, Делта Сервис all.
    for (const auto& [firma, paid] : {std::pair{5, "20000.00"}, {6, "10000.00"}, {8, "28112.00"}})
        ledgerLine(firma, {}, core::Currency::fromString(QLatin1String(paid)));
    // showStockReviews has already rebuilt the stock, but before the two receipts and six issues
    // of this function existed, so it is done again.
    app::DM1->goods.stock.rebuildWarehouse(app::DM1->goods.writer(), QStringLiteral("M1"), QDate(s.godina, 3, 31));
    stockreports::AnalysisPage* analysis = stockreports::AnalysisPage::of(*goods::f_vi);
    // The period is typed as day-month-year text, in the form the boxes hold it. The analysis
    // commands of the callers run on these two boxes.
    analysis->MaskEdit1->setText(QStringLiteral("01-03-%1").arg(s.godina));
    analysis->MaskEdit2->setText(QStringLiteral("31-03-%1").arg(s.godina));
}

// The analysis page's inner page `name` (its object name) in front.
stockreports::SalesAnalysisPage* showAnalysisPage(const char* name)
{
    // Callers run enterMarchTrade first, which opens the goods window and fills the data. This
    // function just brings the page forward and hands back the object whose commands they call
    // next.
    goods::Tf_vi& vi = *goods::f_vi;
    vi.PG1->setCurrentWidget(vi.TabSheet34);
    QTabWidget* pages = stockreports::AnalysisPage::of(vi)->PageControl;
    // The page is found by object name and not by index, so it stays right when pages are added or
    // moved.
    pages->setCurrentWidget(pages->findChild<QWidget*>(QLatin1String(name)));
    // The analysis is made for the current warehouse, so M1 is made current before a command runs.
    app::DM1->goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    return stockreports::SalesAnalysisPage::of(vi);
}

// Sheet `sheet` of the workbook at `path` in a plain grid shown instead of
// the window, since no spreadsheet program is here: the used cells with
// their values as the office reader gives them (a formula as the workbook
// computes it), numbers to the right, bold cells bold, the file and the
// sheet tabs around it.
void showSheet(const QString& path, const QString& sheet)
{
    // Two readers look at the same file: this one is used for the names of all sheets, while
    // WrittenSheet gives the one sheet with its values, formulas and bold cells.
    office::SheetReader book = office::SheetReader::fromXlsx(path);
    const test::WrittenSheet cells = test::WrittenSheet::open(path, sheet);
    const office::SheetReader& values = cells.values();
    // The view has no parent and is not deleted; it has to last until saveWhenFilled has pictured
    // it, and that ends the program.
    auto* view = new QWidget;
    view->setWindowTitle(QFileInfo(path).fileName());
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(QFileInfo(path).fileName(), view));
    auto* grid = new QTableWidget(values.rowCount(), values.columnCount(), view);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList letters;
    // Column letters as a spreadsheet counts them: 26 is Z, 27 gives A and A, 52 gives A and Z.
    // Two letters reach as far as column 702.
    for (int col = 1; col <= values.columnCount(); ++col)
        letters << (col <= 26 ? QString(QChar(u'A' + col - 1))
                              : QString(QChar(u'A' + (col - 1) / 26 - 1)) + QChar(u'A' + (col - 1) % 26));
    grid->setHorizontalHeaderLabels(letters);
    // Numbers as a sheet's general format shows them.
    QLocale locale(QLocale::Macedonian);
    // Without this option the locale would group thousands, which a cell in general format does
    // not do.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits drop the noise of binary fractions, so a sum stored as
    // 0.30000000000000004 is shown as 0,3, with the locale's comma.
    const auto number = [&locale](double n) { return locale.toString(n, 'g', 15); };
    // Rows and columns of the sheet count from 1, those of the grid from 0, hence the minus one
    // where the cell is placed.
    for (int row = 1; row <= values.rowCount(); ++row)
        for (int col = 1; col <= values.columnCount(); ++col) {
            const QVariant value = values.value(row, col);
            // A formula is recognised before the value is looked at, because a workbook just
            // written may hold a formula without a stored result. The computed value is shown
            // then, and the cell is not taken for an empty one.
            const bool formula = !cells.formula(row, col).isEmpty();
            // An empty cell gets no item at all. The code further down that lets long text run on
            // takes a missing item as the sign of a free cell, so no blank items may be put in
            // here.
            if (!formula && !value.isValid())
                continue;
            // A formula counts as a number whatever its result; other cells count as numbers when
            // the reader gives a double. This decides both the format and the side the cell is
            // aligned to.
            const bool numeric = formula || value.typeId() == QMetaType::Double;
            auto* cell = new QTableWidgetItem(formula ? number(cells.computed(row, col))
                                              : numeric ? number(value.toDouble())
                                                        : values.text(row, col));
            cell->setTextAlignment(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
            if (cells.bold(row, col)) {
                QFont font = cell->font();
                font.setBold(true);
                cell->setFont(font);
            }
            // The grid takes ownership of the item.
            grid->setItem(row - 1, col - 1, cell);
        }
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    // Columns are first fitted to their contents and then held between 40 and 220 pixels, so one
    // long title does not push the other columns out of the picture.
    grid->resizeColumnsToContents();
    for (int col = 0; col < grid->columnCount(); ++col)
        grid->setColumnWidth(col, std::clamp(grid->columnWidth(col), 40, 220));
    // Text wider than its column runs on over the empty cells beside it.
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int col = 0; col < grid->columnCount(); ++col) {
            const QTableWidgetItem* cell = grid->item(row, col);
            if (!cell || (cell->textAlignment() & Qt::AlignRight))
                continue;
            // The width is measured in the cell's own font, as bold text is wider, with 8 pixels
            // added for the margins.
            const int needed = QFontMetrics(cell->font()).horizontalAdvance(cell->text()) + 8;
            // A text needing 300 pixels in a column of 220 takes in the next free columns one by
            // one: with two of 60 beside it the width grows to 280, then 340, and the span is 3.
            // It stops at a filled cell or at the last column, and the text is cut off there.
            int span = 1, width = grid->columnWidth(col);
            while (width < needed && col + span < grid->columnCount() && !grid->item(row, col + span))
                width += grid->columnWidth(col + span++);
            if (span > 1)
                grid->setSpan(row, col, 1, span);
        }
    layout->addWidget(grid, 1);
    // The tab bar is only part of the look. It is not connected to anything, and the grid goes on
    // showing the sheet it was filled with.
    auto* tabs = new QTabBar(view);
    for (const QString& name : book.sheetNames())
        tabs->addTab(name);
    tabs->setCurrentIndex(int(book.sheetNames().indexOf(sheet)));
    layout->addWidget(tabs);
    // The window is sized to its contents from the header, the frame and the column widths, and
    // likewise for the height, where 60 pixels are kept for the file name and the tabs. The limits
    // below hold it to a picture of moderate size; a larger sheet is shown by its top left part.
    int width = grid->verticalHeader()->width() + 2 * grid->frameWidth() + 8;
    for (int col = 0; col < grid->columnCount(); ++col)
        width += grid->columnWidth(col);
    int height = grid->horizontalHeader()->height() + 2 * grid->frameWidth() + 60;
    for (int row = 0; row < grid->rowCount(); ++row)
        height += grid->rowHeight(row);
    view->resize(std::clamp(width, 480, 1360), std::clamp(height, 240, 760));
    view->show();
    // From here on saveWhenFilled pictures this view and not the form that was asked for. It is
    // set last, when the view is complete.
    shownInstead = view;
}

// Page "Анализа", "Продажба": March's buyers, the first one's items and
// invoices.
void showSalesAnalysis()
{
    // Declared before any work, so the picture is held back for the whole function. The timer of
    // grabLater is already running by then, and commands that let events through would otherwise
    // allow it to fire in the middle of the filling.
    const Filling busy;
    enterMarchTrade();
    // The page has to be in front and the warehouse current before the command runs;
    // showAnalysisPage does both and returns the object to call.
    showAnalysisPage("TabSheetProdazba")->Button157Click();
}

// Page "Анализа", "Топ 40": M1's value day by day through March and its
// chart.
void showWarehouseValue()
{
    const Filling busy;
    enterMarchTrade();
    showAnalysisPage("TabSheetTop40")->Button163Click();
}

// Page "Анализа", "Месечно": March's sales workbook of M1 filled from the
// template, its month sheet drawn.
void showMonthlyWorkbook()
{
    const Filling busy;
    enterMarchTrade();
    stockreports::SalesAnalysisPage* page = showAnalysisPage("TabSheetMesecno");
    // The rows count from 0, so row 2 is the third month, March. Its text serves again below as
    // the name of the sheet to draw.
    page->ListBox1->setCurrentRow(2);
    page->Button196Click();
    // The path of the written workbook is read from the status bar, where the command leaves it.
    // Any message put there in between would break the link, so it is read straight after the
    // command.
    showSheet(goods::f_vi->StatusBar1->currentMessage(), page->ListBox1->currentItem()->text());
}

// Page "Анализа", "Анализа 1": "Влезни фактури" of March with "Excel", the
// workbook drawn (the list's preview opens beside it; the workbook is not
// handed to a spreadsheet program).
void showIncomingWorkbook()
{
    const Filling busy;
    // Both objects are static, so the recording desktop stays in place until the program ends and
    // not just during this call. The desktop is declared first because the scope object refers to
    // it, and statics are destroyed in reverse order.
    static test::RecordingDesktop desktop;
    static office::ScopedDesktop recorded(desktop);
    enterMarchTrade();
    showAnalysisPage("TabSheet35");
    stockreports::AnalysisPage* analysis = stockreports::AnalysisPage::of(*goods::f_vi);
    // The box is ticked before the command, which then writes the workbook beside the list.
    analysis->CheckBox80->setChecked(true);
    analysis->Button126Click();
    const QString path = goods::f_vi->StatusBar1->currentMessage();
    // value(0) gives the name of the first sheet, or an empty string for a workbook without
    // sheets.
    showSheet(path, office::SheetReader::fromXlsx(path).sheetNames().value(0));
}

// Page "Прегледи" from 1 January to the end of March with group `grp`
// marked alone; with KOVRA_SHOT_PDF set, the print the list's command
// `list` shows is written there as PDF.
void showFineList(const char* grp, void (stockreports::FineListsPage::*list)())
{
    // The list's command comes in as a pointer to a member function, so the two openers that use
    // this function differ only in the group and the command.
    const Filling busy;
    enterMarchTrade();
    goods::Tf_vi& vi = *goods::f_vi;
    vi.PG1->setCurrentIndex(goods::Tf_vi::PageReviews);
    const int year = app::DM1->shell.scope().godina;
    stockreports::StockReviewsPage* reviews = stockreports::StockReviewsPage::of(vi);
    // The period is typed before the stock list is rebuilt, so that the list and the command that
    // follows work with these dates.
    reviews->ME1->setText(QStringLiteral("01-01-%1").arg(year));
    reviews->ME2->setText(QStringLiteral("31-03-%1").arg(year));
    app::DM1->goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    // The list is built first, then the wanted group is made current and marked, as in
    // showStockReviews. The group must be one that was inserted there or in enterMarchTrade.
    reviews->postavi_lager();
    app::DM1->goodsreports.Qmgrupi.locate(QStringLiteral("grp"), QLatin1String(grp));
    reviews->DBGrid60CellClick(3);
    (stockreports::FineListsPage::of(vi)->*list)();
    // The print is taken from the last preview that was opened. Without one, or without the
    // variable, no PDF is written and the picture is made all the same.
    const QString pdf = qEnvironmentVariable("KOVRA_SHOT_PDF");
    if (!pdf.isEmpty() && ledger::f_reps && ledger::f_reps->lastPreview())
        report::exportPdf(ledger::f_reps->lastPreview()->report(), pdf);
}

// The review page with the stock card of an item that was received, sold
// and partly carried to a second warehouse.
void showStockCard()
{
    showStockReviews();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const QString citemno = s.kn_pgr() + QStringLiteral("#2006");
    // The item was received in 12 pieces. The three documents take 3, 4 and 1 of them, so the card
    // ends at 4. An empty mag2 marks a plain sale, and a filled one the warehouse the goods are
    // carried to.
    const struct {
        const char* dok;
        int broj, day;
        const char* mag2;
        int firma, kol;
    } docs[] = {{"isk", 41, 20, "", 7, 3}, {"pren", 5, 25, "M2", 0, 4}, {"isk", 47, 28, "", 7, 1}};
    for (const auto& d : docs) {
        // The key ties the line below to its header. The three numbers 41, 5 and 47 do not collide
        // with other documents made by this opener.
        const QString key = goods::dokbroj1(s.kcg(), QStringLiteral("M1"), QLatin1String(d.dok), d.broj);
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, cbroj, data, mag2, firma,"
                         " cfirma, nalog) values (?,?,?,?,'M1',?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, s.godina, s.kcg(), QLatin1String(d.dok), d.broj, key,
                          goods::cbroj(d.broj, goods::cg2(s.godina), QString()), QDate(s.godina, 3, d.day),
                          QLatin1String(d.mag2), d.firma, d.firma ? s.cfirma(d.firma) : QString(),
                          QStringLiteral("3%1").arg(d.day)}));
        const core::Currency kol = core::Currency::fromUnits(d.kol);
        // The cost is the price of the receipt, 415, so the value goes down in step with the
        // quantity: 12 * 415 = 4980 at first and 4 * 415 = 1660 at the end.
        const core::Currency cena = core::Currency::fromString(QStringLiteral("415"));
        // A transfer fills the second warehouse's columns on the same line, with the quantity in
        // kol_vl2 and the value in dolguva_m2. For a sale both are zero.
        const bool transfer = d.mag2[0] != 0;
        auto v = [](core::Currency x) { return QVariant::fromValue(x); };
        c.exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena_m1,"
                         " pobaruva_m1, kol_iz, cena_m2, kol_vl2, dolguva_m2, ddvp, cena2)"
                         " values (?,?,?,?,'M1',?,'2006',?,?,?,?,?,?,?,?,18,?)",
                         {key, s.knig, s.client, s.godina, QLatin1String(d.dok), citemno, v(kol), v(cena), v(kol * cena),
                          v(kol), v(cena), v(transfer ? kol : core::Currency()),
                          v(transfer ? kol * cena : core::Currency()),
                          v(core::Currency::fromString(QStringLiteral("690")))}));
    }
    // Called after the documents are in, for the item, the warehouse and the year they were
    // entered in.
    stockreports::StockCardPage::of(*goods::f_vi)->postavi_kartica(QStringLiteral("M1"), QStringLiteral("2006"), s.godina);
}

// The outgoing tab on an invoice of a dozen lines to a buyer, made through
// "Нов" the way the operator makes it.
void showIssue()
{
    // The receipt brings the items 2001 to 2012 into being; the invoice lines below refer to them
    // and sell less of each than was received.
    showReceipt();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    goods::Tf_vi& vi = *goods::f_vi;
    goods::Dm1Goods& g = app::DM1->goods;
    vi.PG1->setCurrentIndex(goods::Tf_vi::PageOutgoing);
    // A query is opened only if it is still closed, since the page may have opened it when it came
    // to the front. Both must be open before a row can be located in them.
    for (data::Query* q : {&g.Qmag_iz, &g.Qdok_iz})
        if (!q->isActive())
            q->open();
    // The warehouse and the kind of document are made current first, because the command for a new
    // document takes both from there.
    g.Qmag_iz.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    g.Qdok_iz.locate(QStringLiteral("dok"), QStringLiteral("isk"));
    auto* tab = vi.findChild<sales::OutgoingTab*>(QStringLiteral("OutgoingTab"));
    tab->CheckBox4->setChecked(true);
    // Creates the document with the program's own command, so it gets its number and defaults as
    // for an operator. CheckBox4 is ticked before it.
    tab->Button4Click();
    // The number is not fixed in advance but read back from the new document, and the key for the
    // SQL below is rebuilt from it.
    const qint64 broj = g.QList_iz.fieldByName(QStringLiteral("broj"))->asLargeInt();
    const QString key = goods::dokbroj1(s.kcg(), QStringLiteral("M1"), QStringLiteral("isk"), broj);
    c.exec(data::Sql("update dok1 set firma=5, cfirma=?, dval=15, orderno='RN-2025-114', ovl='Марко Петровски'"
                     " where dokbroj1=?",
                     {s.cfirma(5), key}));
    struct Line {
        const char* itemno;
        int kol;
        const char* cena;
    };
    // The first line is 12 * 245.00 = 2940.00, with 529.20 of VAT 3469.20. The prices are above
    // those of the receipt, and cena0 and cena01 are the same because there is no discount.
    const Line lines[] = {
        {"2001", 12, "245.00"}, {"2002", 10, "128.00"}, {"2003", 8, "86.50"},   {"2004", 4, "149.00"},
        {"2005", 6, "315.00"},  {"2006", 3, "560.00"},  {"2007", 10, "382.00"}, {"2008", 2, "1650.00"},
        {"2009", 20, "79.00"},  {"2010", 5, "690.00"},  {"2011", 40, "17.50"},  {"2012", 25, "38.00"},
    };
    const core::Currency vat = core::Currency::fromString(QStringLiteral("0.18"));
    auto v = [](core::Currency x) { return QVariant::fromValue(x); };
    for (const Line& l : lines) {
        const QString citemno = s.kn_pgr() + u'#' + QLatin1String(l.itemno);
        const core::Currency kol = core::Currency::fromUnits(l.kol);
        const core::Currency cena = core::Currency::fromString(QLatin1String(l.cena));
        const core::Currency iznos = kol * cena;
        c.exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena0,"
                         " cena01, iznos01, ddvp, cena02, iznos02, iznos1, izn_ddv, iznos2, kol_iz)"
                         " values (?,?,?,?,'M1','isk',?,?,?,?,?,?,18,?,?,?,?,?,?)",
                         {key, s.knig, s.client, s.godina, QLatin1String(l.itemno), citemno, v(kol), v(cena), v(cena),
                          v(iznos), v(cena + cena * vat), v(iznos + iznos * vat), v(iznos), v(iznos * vat),
                          v(iznos + iznos * vat), v(kol)}));
    }
    // The header and the lines were changed by SQL, so the datasets are read again for this
    // document before its totals are summed and saved. Without it the sums would be made over the
    // empty new document.
    app::DM1->sales.reopenIssue(broj);
    g.QIzlez2_total();
    tab->Qizapdate();
}

// The outgoing invoice of showIssue to a buyer whose overdue debt passed
// its credit limit: the warning in the status bar, the sign shown.
void showCreditWarning()
{
    // The limit and the debts are added after the invoice has been made, so the check at the end
    // is the one that raises the warning.
    showIssue();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    // The limit of 50000 lies between the two ledger debts below: the first, of 64250, passes it
    // alone, and the second, of 18900, does not.
    c.exec(data::Sql("update firmi set finlimit=50000 where cfirma=?", {s.cfirma(5)}));
    // The first debt is due on 11 February and counts as overdue once that day has passed; the
    // second is due on the last day of the year and shows a debt that is not yet overdue.
    c.exec(data::Sql("insert into gkniga (knig, client, godina, kcg, nalog, konto, firma, cfirma, data, valuta, opis,"
                     " dolguva, pobaruva, svaluta) values (?,?,?,?,'10-0003','1200',5,?,?,?,'Ф-00041',64250,0,'MKD'),"
                     " (?,?,?,?,'10-0004','1200',5,?,?,?,'Ф-00057',18900,0,'MKD')",
                     {s.knig, s.client, s.godina, s.kcg(), s.cfirma(5), QDate(s.godina, 1, 12), QDate(s.godina, 2, 11),
                      s.knig, s.client, s.godina, s.kcg(), s.cfirma(5), QDate(s.godina, 3, 2),
                      QDate(s.godina, 12, 31)}));
    auto* tab = goods::f_vi->findChild<sales::OutgoingTab*>(QStringLiteral("OutgoingTab"));
    // The check is called by hand for partner 5, because the partner was put on the invoice by SQL
    // and not chosen in the window.
    tab->dali_e_vo_limit(5);
}

// The invoice of showIssue with the outgoing tab's sub-tab `page`.
sales::OutgoingExchange& showIssueOn(int page)
{
    // The full invoice is made each time, since a sub-tab has something to show only for the
    // document that is current.
    showIssue();
    auto* tab = goods::f_vi->findChild<sales::OutgoingTab*>(QStringLiteral("OutgoingTab"));
    tab->PageControl1->setCurrentIndex(page);
    // The object is looked up by name below the tab and handed back as a reference, so it has to
    // exist there; the callers run its commands directly.
    return *tab->findChild<sales::OutgoingExchange*>(QStringLiteral("OutgoingExchange"));
}

// Sub-tab "Превземи" with the invoice marked as the source document.
void showTakeOver()
{
    showIssueOn(goods::outgoingpage::TakeOver).Label405Click();
}

// Sub-tab "Збирни вред." with the buyer's sales of the year listed.
void showSummary()
{
    showIssueOn(goods::outgoingpage::Summary).showBuyerSales(false);
}

// Sub-tab "Позиција" of the invoice's first line: its item received into
// M1 on three storage positions.
void showPositions()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    goods::Dm1Goods& g = app::DM1->goods;
    // Storage positions are switched on for the warehouse before the outgoing page is opened. A
    // query that is already open is refreshed to notice the change; a closed one reads it when
    // showIssue opens it.
    c.exec(data::Sql("update mag set poz=1 where knig=? and client=? and mag='M1'", {s.knig, s.client}));
    if (g.Qmag_iz.isActive())
        g.Qmag_iz.refresh();
    showIssueOn(goods::outgoingpage::Position);
    // The key of the receipt that showReceipt makes, number 1 of kind prd.
    const QString receipt = goods::dokbroj1(s.kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    // The received 40 pieces are divided over three positions: 24 stay on the original line, and
    // the two rows added below take 10 and 6.
    c.exec(data::Sql("update dok2 set poz1='Р-01', poz2='П-2', kol_vl=24 where dokbroj1=? and itemno='2001'", {receipt}));
    for (const auto& [poz1, poz2, kol] : {std::tuple{"Р-03", "П-1", 10}, std::tuple{"Р-07", "П-4", 6}})
        c.exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, poz1, poz2, kol_vl)"
                         " values (?,?,?,?,'M1','prd','2001',?,?,?,?)",
                         {receipt, s.knig, s.client, s.godina, s.kn_pgr() + QStringLiteral("#2001"),
                          QString::fromUtf8(poz1), QString::fromUtf8(poz2), kol}));
    // The positions are listed for the current line of the invoice, so the cursor goes to the
    // first one, item 2001, before they are read.
    g.Qizlez2.first();
    app::DM1->sales.refreshPositions();
}

// Sub-tab "Извоз" of the invoice of showIssue billed in euro: the rate, the
// currency and its sign, the transport text of "Trs/CMR>" and the documents
// sent with the goods.
void showExport()
{
    showIssueOn(goods::outgoingpage::Export);
    auto* tab = goods::f_vi->findChild<sales::OutgoingTab*>(QStringLiteral("OutgoingTab"));
    auto& e = *tab->findChild<sales::OutgoingExport*>(QStringLiteral("OutgoingExport"));
    // The two commands run before the fields are set by hand, so what is typed below comes last
    // and stays.
    e.Label154Click();
    e.Label483Click();
    // The fields are changed through the header's dataset and not by SQL, so the page shows them
    // at once; Qizapdate then works on the header as it stands.
    data::Query& h = app::DM1->goods.Qizlez1;
    h.edit();
    h.fieldByName(QStringLiteral("kurs"))->setAsString(QStringLiteral("61.5"));
    h.fieldByName(QStringLiteral("opis6"))->setAsString(
        QStringLiteral("Invoice, packing list, CMR\r\nCertificate of origin EUR.1"));
    app::DM1->sales.Qizapdate();
}

// The offers tab on a supplier's order with its delivery plan: two of three
// deliveries confirmed, one line still short of its planned quantity.
void showOffers()
{
    showReceipt();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    goods::Tf_vi& vi = *goods::f_vi;
    goods::Dm1Goods& g = app::DM1->goods;
    sales::Dm1Offers& o = app::DM1->offers;
    // The new installation has no such kind of document in this opener's data, so one is added.
    // Qdok_prof is closed and opened again further down for that reason.
    c.exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values ('pord', 'Порачка до добавувач', 6, 4)"));
    // The orders page has to be made visible before it can be chosen.
    vi.PG1->setTabVisible(goods::Tf_vi::PageOrders, true);
    vi.PG1->setCurrentIndex(goods::Tf_vi::PageOrders);
    if (!g.Qmag_iz.isActive())
        g.Qmag_iz.open();
    g.Qmag_iz.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    // Reopened and not just opened, because it may have been read before the new kind was
    // inserted. Only then can the kind be located.
    o.Qdok_prof.close();
    o.Qdok_prof.open();
    o.Qdok_prof.locate(QStringLiteral("dok"), QStringLiteral("pord"));
    // The list of documents and its details are opened after the warehouse and the kind have been
    // chosen, so the command for a new document finds all of them in place.
    if (!o.Qprof.isActive())
        o.Qprof.open();
    if (!o.Qprof1.isActive())
        o.Qprof1.open();
    auto* tab = vi.findChild<sales::OffersTab*>(QStringLiteral("OffersTab"));
    tab->CheckBox21->setChecked(true);
    tab->Button88Click();
    // As with the invoice, the number comes from the document the program has just made.
    const qint64 broj = o.Qprof.fieldByName(QStringLiteral("broj"))->asLargeInt();
    const QString key = goods::dokbroj1(s.kcg(), QStringLiteral("M1"), QStringLiteral("pord"), broj);
    const QDate date(s.godina, 4, 2);
    c.exec(data::Sql("update dok1 set firma=7, cfirma=?, data=?, dval=20, valuta2=?, orderno='RN-2025-031',"
                     " datafak='Испорака во три дела', opis='Франко магацин М1', opis2='30 дена по испорака'"
                     " where dokbroj1=?",
                     {s.cfirma(7), date, date.addDays(20), key}));
    // p1 to p3 are the quantities planned for three deliveries. ok1 and ok2 say whether a delivery
    // is confirmed, and fin1 and fin2 are written to rec_p1 and rec_p2; the third delivery has no
    // such marks.
    struct Line {
        const char* itemno;
        int kol;
        const char* cena;
        int p1, p2, p3;
        int ok1, fin1, ok2, fin2;
    };
    // The plan adds up to the ordered quantity except in one line: item 2005 is ordered in 48
    // pieces but planned in 24 + 12 = 36, which is the line still short by 12. Item 2001 has 3 *
    // 40 = 120.
    const Line lines[] = {
        {"2001", 120, "185.50", 40, 40, 40, 1, 1, 1, 0}, {"2002", 100, "96.00", 50, 50, 0, 1, 1, 1, 1},
        {"2005", 48, "238.90", 24, 12, 0, 1, 1, 0, 0},   {"2007", 60, "289.75", 30, 30, 0, 1, 0, 0, 0},
        {"2010", 30, "512.30", 10, 10, 10, 1, 1, 1, 0},  {"2011", 400, "12.60", 200, 200, 0, 1, 1, 1, 1},
    };
    const core::Currency vat = core::Currency::fromString(QStringLiteral("0.18"));
    auto v = [](core::Currency x) { return QVariant::fromValue(x); };
    for (const Line& l : lines) {
        const QString citemno = s.kn_pgr() + u'#' + QLatin1String(l.itemno);
        const core::Currency kol = core::Currency::fromUnits(l.kol);
        const core::Currency cena = core::Currency::fromString(QLatin1String(l.cena));
        const core::Currency iznos = kol * cena;
        // The deliveries fall 7, 21 and 35 days after the order, that is on 9 April, 23 April and
        // 7 May. A line without a third delivery gets an empty date for it and not a date with
        // quantity 0.
        c.exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0,"
                         " kol_por, cena01, iznos01, ddvp, cena02, iznos02, iznos1, izn_ddv, iznos2,"
                         " kol_p1, data_p1, conf_p1, rec_p1, kol_p2, data_p2, conf_p2, rec_p2, kol_p3, data_p3)"
                         " values (?,?,?,?,'M1','pord',?,?,?,?,?,?,18,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         {key, s.knig, s.client, s.godina, QLatin1String(l.itemno), citemno, v(kol), v(kol), v(cena),
                          v(iznos), v(cena + cena * vat), v(iznos + iznos * vat), v(iznos), v(iznos * vat),
                          v(iznos + iznos * vat), l.p1, date.addDays(7), l.ok1, l.fin1, l.p2, date.addDays(21),
                          l.ok2, l.fin2, l.p3, l.p3 > 0 ? QVariant(date.addDays(35)) : QVariant()}));
    }
    // Read again after the SQL, then summed, then saved, in the same order as for an invoice.
    o.reopenOffer(broj);
    o.Qprof2_total();
    o.Qprofapdate();
    // The prices hidden, so the delivery plan shows beside the items.
    tab->CheckBox106->setChecked(true);
}

// A pro-forma invoice of four lines formed into an invoice: the
// outgoing page on the formed invoice.
void showFormedInvoice()
{
    showReceipt();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    goods::Tf_vi& vi = *goods::f_vi;
    goods::Dm1Goods& g = app::DM1->goods;
    sales::Dm1Offers& o = app::DM1->offers;
    // The same way into the page as in showOffers, but for the kind prof, which is not inserted
    // here and is expected among the kinds of the installation.
    vi.PG1->setTabVisible(goods::Tf_vi::PageOrders, true);
    vi.PG1->setCurrentIndex(goods::Tf_vi::PageOrders);
    if (!g.Qmag_iz.isActive())
        g.Qmag_iz.open();
    g.Qmag_iz.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    o.Qdok_prof.close();
    o.Qdok_prof.open();
    o.Qdok_prof.locate(QStringLiteral("dok"), QStringLiteral("prof"));
    if (!o.Qprof.isActive())
        o.Qprof.open();
    if (!o.Qprof1.isActive())
        o.Qprof1.open();
    auto* tab = vi.findChild<sales::OffersTab*>(QStringLiteral("OffersTab"));
    tab->CheckBox21->setChecked(true);
    tab->Button88Click();
    // The number is read back from the new pro-forma invoice; the forming command further down
    // works on the same document.
    const qint64 broj = o.Qprof.fieldByName(QStringLiteral("broj"))->asLargeInt();
    const QString key = goods::dokbroj1(s.kcg(), QStringLiteral("M1"), QStringLiteral("prof"), broj);
    c.exec(data::Sql("update dok1 set firma=7, cfirma=?, data=?, grabat=0 where dokbroj1=?",
                     {s.cfirma(7), QDate(s.godina, 4, 2), key}));
    // rabatp2 is the discount in per cent, given as text like the price, and cena01 is the price
    // before VAT.
    struct Line {
        const char* itemno;
        int kol;
        const char* cena01;
        const char* rabatp2;
    };
    // Two lines carry a discount, 5 and 10 per cent, so the formed invoice shows that discounts
    // are carried over with the lines.
    const Line lines[] = {{"2001", 12, "185.50", "0"}, {"2002", 10, "96.00", "5"}, {"2005", 4, "238.90", "0"},
                          {"2010", 3, "512.30", "10"}};
    auto v = [](core::Currency x) { return QVariant::fromValue(x); };
    for (const Line& l : lines) {
        const core::Currency kol = core::Currency::fromUnits(l.kol);
        const core::Currency cena01 = core::Currency::fromString(QLatin1String(l.cena01));
        const core::Currency rabat = core::Currency::fromString(QLatin1String(l.rabatp2));
        const core::Currency hundred = core::Currency::fromUnits(100);
        // The price with VAT after the discount, kept to four decimals. For item 2002 it is 96.00
        // * 1.18 = 113.28, less 5 per cent 107.616, and ten pieces make 1076.16. The discount is
        // taken off before the line's amount is worked out.
        const core::Currency cena02 =
            (cena01 * core::Currency::fromString(QStringLiteral("1.18")) * (hundred - rabat) / hundred).roundTo(4);
        c.exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena0,"
                         " cena01, iznos01, ddvp, rabatp2, cena02, iznos02) values (?,?,?,?,'M1','prof',?,?,?,?,?,?,18,?,?,?)",
                         {key, s.knig, s.client, s.godina, QLatin1String(l.itemno), s.kn_pgr() + u'#' + QLatin1String(l.itemno),
                          v(kol), v(cena01), v(cena01), v(kol * cena01), v(rabat), v(cena02), v(kol * cena02)}));
    }
    // The forming needs the saved document with its lines and totals, so it is read again, summed
    // and written before the sub-tab for forming is used.
    o.reopenOffer(broj);
    o.Qprof2_total();
    o.Qprofapdate();
    // The target kind is chosen on the sub-tab before the button is pressed, as the command reads
    // it when it runs.
    tab->PageControl6->setCurrentIndex(tab->kSubForming);
    tab->RadioButton47->setChecked(true);
    tab->Button104Click();
}

// The next bill current at once, as the new-bill timer would make it (the
// picture is taken on a timer of its own that must not run before).
void nextBillNow(retail::RetailTab* tab)
{
    // The timer is stopped before the bill is made by hand. Otherwise it would fire later and make
    // one more bill in the middle of the lines being entered.
    tab->Timer3->stop();
    tab->nov_fisk();
}

// The retail page on today's sales day of shop P1, till 1, with its first
// bill current.
retail::RetailTab* openSalesDay()
{
    // showReceipt gives the items that the bills sell. The shop P1 comes from the f_vi opener,
    // which lets the program create the two warehouses beforehand.
    showReceipt();
    data::Connection& c = test::db();
    goods::Tf_vi& vi = *goods::f_vi;
    c.exec(QStringLiteral("update mag set cgrupa=1, mag_opis='Продавница Центар' where mag='P1'"));
    // The retail price of item 2001 is the 220.00 at which the bills below sell it.
    c.exec(data::Sql("update parts set cena1=? where itemno='2001'", {QVariant::fromValue(core::Currency::fromUnits(220))}));
    // The shop and the till are set in the shared settings dataset before the page is opened,
    // since they belong to the workstation and the page is opened for them.
    data::Query& comp = app::DM1->shell.Qcomp;
    comp.edit();
    comp.fieldByName(QStringLiteral("prod_mp"))->setAsString(QStringLiteral("P1"));
    comp.fieldByName(QStringLiteral("kasa2"))->setAsInteger(1);
    comp.post();
    // The client sells in shops: its retail page is shown.
    c.exec(QStringLiteral("update clients set fl1=1"));
    // The page is made visible here because the client was marked as a retailer by SQL only after
    // the window had been opened.
    vi.PG1->setTabVisible(goods::Tf_vi::PageRetail, true);
    vi.PG1->setCurrentIndex(goods::Tf_vi::PageRetail);
    auto* tab = vi.findChild<retail::RetailTab*>(QStringLiteral("RetailTab"));
    // The day and the number are typed into the boxes first; Button43Click then opens the sales
    // day from what they hold.
    vi.ME7->setText(core::dateText(QDate::currentDate()));
    vi.Edit9->setText(QStringLiteral("1"));
    tab->Button43Click();
    // The first bill is made without waiting for the timer, so the caller can ring up lines at
    // once.
    nextBillNow(tab);
    return tab;
}

// cena is the price charged at the till. ringUp adds no VAT to it and stores the same amount in
// iznos2 and iznos3.
struct BillLine {
    const char* itemno;
    int kol;
    const char* cena;
};

// The current bill's lines replaced by `lines`, its totals with them;
// `extra` more paid than the total.
void ringUp(const std::vector<BillLine>& lines, int extra = 0)
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    retail::Dm1Retail& r = app::DM1->retail;
    auto v = [](core::Currency x) { return QVariant::fromValue(x); };
    // Both keys are taken from the current rows, so a sales day and a bill have to be current.
    // Callers get there through openSalesDay, and through nextBillNow after a bill is done.
    const QString day = r.QPdata.fieldByName(QStringLiteral("dokbroj1"))->asString();
    const QString bill = r.Qdok3.fieldByName(QStringLiteral("dokbroj2"))->asString();
    // The bill is emptied first, so calling this again for the same bill replaces its lines and
    // does not add to them.
    c.exec(data::Sql("delete from dok2 where dokbroj2=?", {bill}));
    core::Currency total;
    for (const BillLine& l : lines) {
        const core::Currency kol = core::Currency::fromUnits(l.kol);
        const core::Currency cena = core::Currency::fromString(QLatin1String(l.cena));
        const core::Currency iznos = kol * cena;
        // The sum is built from the very amounts stored in the lines. Two at 282.00, one at 342.00
        // and six at 15.00 make 996.00; with extra 60 the bill is paid with 1056.00.
        total += iznos;
        // A line hangs on two keys, the sales day in dokbroj1 and the bill in dokbroj2. Quantity
        // and value leave the shop's stock on the same row.
        c.exec(data::Sql("insert into dok2 (dokbroj1, dokbroj2, knig, client, godina, mag, dok, baraj, itemno,"
                         " citemno, kol0, staracena, cena0, cena3, iznos3, iznos2, ddvp, kol_iz, cena_m1,"
                         " pobaruva_m1) values (?,?,?,?,?,'P1','DP',?,?,?,?,?,?,?,?,?,18,?,?,?)",
                         {day, bill, s.knig, s.client, s.godina, QLatin1String(l.itemno), QLatin1String(l.itemno),
                          s.kn_pgr() + u'#' + QLatin1String(l.itemno), v(kol), v(cena), v(cena), v(cena), v(iznos),
                          v(iznos), v(kol), v(cena), v(iznos)}));
    }
    c.exec(data::Sql("update dok3 set vkupno1=?, vkupno2=?, vk1=?, platil=? where dokbroj2=?",
                     {v(total), v(total), v(total), v(total + core::Currency::fromUnits(extra)), bill}));
    // The lines and totals were written by SQL, so both queries are refreshed, the bill before its
    // lines.
    r.Qdok3.refresh();
    r.Qpblok.refresh();
}

// The retail tab on today's sales day of shop P1, till 1: two bills rung
// up (the first one closed with "Нова F7"), the earlier days' lists shown.
void showRetail()
{
    retail::RetailTab* tab = openSalesDay();
    ringUp({{"2005", 2, "282.00"}, {"2007", 1, "342.00"}, {"2011", 6, "15.00"}}, 60);
    // Closes the first bill; the second is then made at once by nextBillNow, so that ringUp does
    // not write into the bill just closed.
    tab->Button41Click();
    nextBillNow(tab);
    ringUp({{"2001", 1, "220.00"}, {"2009", 4, "69.00"}});
    // The lists of days and bills are opened after both bills exist, so they have them to show.
    tab->LabelRetailClick();
    tab->ButtonPrevDaysClick();
    tab->GridDayBills->onTitleClick(0);
}

// The point of sale at work: two bills on hold (tables 4 and 7), the
// current one of a dozen lines with a loyalty card of 5 % and the card
// panel open, "Може рабат" ticked.
void showPointOfSale()
{
    retail::RetailTab* tab = openSalesDay();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    retail::Dm1Retail& r = app::DM1->retail;
    // The position in this table is also the position in the table numbers below, so bill i is
    // held for tables[i]. The two bills come to 654.00 and 582.50.
    const std::vector<std::vector<BillLine>> held = {
        {{"2005", 2, "282.00"}, {"2011", 6, "15.00"}},
        {{"2001", 1, "220.00"}, {"2009", 4, "69.00"}, {"2003", 1, "86.50"}},
    };
    const char* tables[] = {"4", "7"};
    // The order within a round matters: the bill is rung up, marked as waiting by SQL, and read
    // again, so that Button41Click meets a bill on hold. Only then is the next bill made, which
    // the following round fills.
    for (size_t i = 0; i < held.size(); ++i) {
        ringUp(held[i]);
        c.exec(data::Sql("update dok3 set onwait=1, masa=? where dokbroj2=?",
                         {QLatin1String(tables[i]), r.Qdok3.fieldByName(QStringLiteral("dokbroj2"))->asString()}));
        r.Qdok3.refresh();
        tab->Button41Click();
        nextBillNow(tab);
    }
    // Five prices are given to the last item of the bill, which is made the current item at the
    // end, so the window has different prices to show for it.
    c.exec(QStringLiteral("update parts set cena1=38, cena2=37, cena3=36, cena4=35, cena5=34 where itemno='2012'"));
    // The operator gets the flag first, then the sellers are read again so that it takes effect.
    c.exec(QStringLiteral("update users set r10=1"));
    app::DM1->retail.openSellers();
    c.exec(QStringLiteral("update clients set ima_kart=1"));
    c.exec(data::Sql("insert into karticka_vid (knig, client, red, vid_kart, opis_kart, popust, kriterium)"
                     " values (?,?,1,'Z','Златна',5,20000)",
                     {s.knig, s.client}));
    // The card is valid from a year before to a year after today, so it does not expire with time.
    // Its kind Z and number 128 are what putCard asks for below.
    c.exec(data::Sql("insert into karticka_broj (knig, client, vid_kart, broj_kart, barkod, izdadena, vaznost, vazecka,"
                     " kupuvac, adresa, mesto, tel) values (?,?,'Z',128,'2900000001285',?,?,1,'Елена Трајковска',"
                     " 'ул. Македонија 12','Скопје','070 123 456')",
                     {s.knig, s.client, QDate::currentDate().addYears(-1), QDate::currentDate().addYears(1)}));
    // The twelve lines add up to 5490.50 before the card's discount.
    ringUp({{"2001", 2, "220.00"}, {"2002", 1, "128.00"}, {"2003", 3, "86.50"}, {"2004", 1, "149.00"},
            {"2005", 1, "315.00"}, {"2006", 1, "560.00"}, {"2007", 2, "382.00"}, {"2008", 1, "1650.00"},
            {"2009", 4, "79.00"},  {"2010", 1, "690.00"}, {"2011", 6, "17.50"},  {"2012", 3, "38.00"}});
    // Checking a box in code is not the same as clicking it, so the click handler is called as
    // well. It comes before the card, whose discount depends on discounts being allowed.
    tab->CheckBox7->setChecked(true);
    tab->CheckBox7Click();
    tab->putCard(QStringLiteral("Z"), 128);
    tab->Label326Click();
    // The bills put on hold above were marked by SQL, so the list of waiting bills is read again.
    tab->refreshOnHold();
    // The last line becomes current and its item is set in the goods module, as if the operator
    // had just scanned it.
    r.Qpblok.last();
    app::DM1->goods.set_itemno(r.Qpblok.fieldByName(QStringLiteral("itemno"))->asString());
}

// The point of sale with a bill of a partner to be invoiced later and the
// partner panel open; with KOVRA_SHOT_PDF set, the bill confirmation
// frxRsmetka is also written there as PDF.
void showPartnerPanel()
{
    retail::RetailTab* tab = openSalesDay();
    data::Connection& c = test::db();
    // The client's own bank, tax and address data are filled in here for the printed bill
    // confirmation; the new installation's row is not relied on for them.
    c.exec(QStringLiteral("update clients set cl_smetka1='300-0000012345-67', cl_dep1='Комерцијална банка',"
                          " cl_edb='4030999123456', cl_mb='6543210', cl_adresa='ул. Партизанска 5',"
                          " cl_tel1='02 3100 200', cl_post='1000'"));
    // The bill comes to 1216.00, and ringUp first records it as paid in full; the update below
    // sets the paid amount back to 0.
    ringUp({{"2005", 2, "282.00"}, {"2007", 1, "342.00"}, {"2011", 6, "15.00"}, {"2001", 1, "220.00"}});
    retail::Dm1Retail& r = app::DM1->retail;
    r.Qpblok_total();
    // The partner is set through the program's own command, and the SQL that marks the bill as
    // deferred follows, so the command cannot overwrite it.
    r.setBillPartner(6);
    // Not paid at the till: it is owed until invoiced.
    c.exec(data::Sql("update dok3 set odlozeno=1, platil=0, opis1='за магацин Битола' where dokbroj2=?",
                     {r.Qdok3.fieldByName(QStringLiteral("dokbroj2"))->asString()}));
    // The header is read again before the panel is filled from it; the panel would otherwise still
    // show the bill as paid.
    r.Qdok3.refresh();
    tab->postavi_dok3fin();
    // The panel is moved by hand to a place in the window where it does not cover the start of the
    // bill's lines.
    tab->Panel1->move(380, 60);
    // The print is laid out and exported without a preview. It needs the reports form, so nothing
    // is written when that form is missing.
    const QString pdf = qEnvironmentVariable("KOVRA_SHOT_PDF");
    if (!pdf.isEmpty() && ledger::f_reps)
        report::exportPdf(tab->layOutSmetka(), pdf);
}

// The receipt and a second one of another supplier in voucher 10-0005, the
// warehouse's receipts posted by a two-row scheme, and the posting page
// with the voucher's preview built.
void showPostingPreview()
{
    showReceipt();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const QString first = goods::dokbroj1(s.kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    // The second receipt is a header without lines: posting by the scheme needs its partner, its
    // invoice and the total of 23600 in vkup3.
    c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, cmag, data, dfak, firma,"
                     " cfirma, faktura, vkup3)"
                     " values (?,?,?,?,'M1','prd',2,?,?,?,?,8,?,'331',23600)",
                     {s.knig, s.client, s.godina, s.kcg(), goods::dokbroj1(s.kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 2),
                      goods::cmag(s.knig, s.client, QStringLiteral("M1")), QDate(s.godina, 3, 20), QDate(s.godina, 3, 20),
                      s.cfirma(8)}));
    // The condition is the year key alone, so the voucher number goes to both receipts, which are
    // the documents of this year at this point.
    c.exec(data::Sql("update dok1 set nalog='10-0005' where kcg=?", {s.kcg()}));
    c.exec(data::Sql("update mag set konto='6600' where knig=? and client=? and mag='M1'", {s.knig, s.client}));
    // The warehouse's receipts are tied to the scheme PRIEM and to voucher group 10. The group has
    // to agree with the start of the voucher number 10-0005.
    c.exec(data::Sql("update mag_dok set vidkn='PRIEM', grnal='10' where knig=? and client=? and mag='M1' and dok='prd'",
                     {s.knig, s.client}));
    c.exec(QStringLiteral("delete from sema0 where vid=1 and znak='A'"));
    // The voucher subgroup is added only if the installation did not bring it, so an existing row
    // is not doubled.
    if (c.scalar(data::Sql("select count(*) from gkniga3 where knig=? and podgrupa_kn='10'", {s.knig})).toInt() == 0)
        c.exec(data::Sql("insert into gkniga3 (knig, grupa_kn, podgrupa_kn) values (?, 1, '10')", {s.knig}));
    // The same care for the scheme: it is made only when none can be loaded under that name.
    if (!ledger::SchemeStore(c, s.knig).load(QStringLiteral("PRIEM")))
        test::addReceiptScheme(c, s.knig, QStringLiteral("PRIEM"), QStringLiteral("M1"));
    goods::Tf_vi& vi = *goods::f_vi;
    // The first receipt is made current before the page changes, and on the posting page the
    // warehouse, the kind and the voucher are located from the general to the particular.
    vi.lociraj_dokument(first);
    vi.PG1->setCurrentIndex(goods::Tf_vi::PagePosting);
    vi.RadioButton1->click();
    app::DM1->goods.Qmag5.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    app::DM1->goods.Qmag_dok5.locate(QStringLiteral("dok"), QStringLiteral("prd"));
    app::DM1->goods.Qknizdok1.locate(QStringLiteral("nalog"), QStringLiteral("10-0005"));
    // The voucher number is typed into the box as well, so that box and list agree when the two
    // commands run.
    vi.Edit5->setText(QStringLiteral("10-0005"));
    vi.BitBtn3Click();
    vi.Button20Click();
}

// The receipt with a line of work gloves kept by colour and size, their
// stock in both warehouses, and the item's documents panel and colour/size
// popup open on them.
void showItemPanels()
{
    showReceipt();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const QString itemno = QStringLiteral("3001");
    const QString citemno = s.kn_pgr() + u'#' + itemno;
    c.exec(QStringLiteral("insert into sizes1 (vidsize, descr) values ('RK', 'Ракавици')"));
    const char* const sizes[] = {"S", "M", "L", "XL", "XXL"};
    // Places count from 1 while the array counts from 0. Place 1 is S and goes with column k1 of
    // the stock rows below.
    for (int red = 1; red <= 5; ++red)
        c.exec(data::Sql("insert into sizes2 (vidsize, isize, red) values ('RK', ?, ?)",
                         {QLatin1String(sizes[red - 1]), red}));
    c.exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, ddvt, vidsize, cena1)"
                     " values (?,?,?,?,?,'Ракавици заштитни','пар',1,'RK',240)",
                     {s.knig, s.grupap, s.kn_pgr(), itemno, citemno}));
    // The two arrays hold the pieces per size in the warehouse M1 and the shop P1, in the order of
    // the five sizes.
    struct Colour {
        const char* icolor;
        const char* name;
        int m1[5];
        int p1[5];
    };
    const Colour colours[] = {{"SIV", "Сива", {4, 12, 18, 9, 3}, {1, 3, 4, 2, 0}},
                              {"SIN", "Сина", {2, 8, 10, 6, 2}, {0, 2, 2, 1, 1}},
                              {"CRN", "Црна", {0, 5, 7, 4, 1}, {1, 1, 2, 0, 0}}};
    // The sums per warehouse are collected while the colour rows are written, so that the item's
    // stock agrees with its colours: 46 + 28 + 17 = 91 in M1 and 10 + 6 + 4 = 20 in P1.
    int m1 = 0;
    int p1 = 0;
    for (const Colour& col : colours) {
        c.exec(data::Sql("insert into colors (knig, client, icolor, opis_color) values (?,?,?,?)",
                         {s.knig, s.client, QLatin1String(col.icolor), QString::fromUtf8(col.name)}));
        // Both warehouses are written by the same insert. The arrays become pointers to their
        // first element in the pair, so the length of five is fixed by the five columns and by the
        // loop below.
        for (const auto& [mag, k] : {std::pair{"M1", col.m1}, std::pair{"P1", col.p1}}) {
            c.exec(data::Sql("insert into zaliha_cs (knig, client, godina, mag, itemno, citemno, icolor, k1, k2, k3, k4, k5)"
                             " values (?,?,?,?,?,?,?,?,?,?,?,?)",
                             {s.knig, s.client, s.godina, QLatin1String(mag), itemno, citemno,
                              QLatin1String(col.icolor), k[0], k[1], k[2], k[3], k[4]}));
            for (int i = 0; i < 5; ++i)
                (QLatin1String(mag) == u"M1" ? m1 : p1) += k[i];
        }
    }
    // The stock row carries its keys in four forms: the year alone, with the warehouse, with the
    // item, and with both. They are built from the same parts and must match the plain columns
    // beside them.
    for (const auto& [mag, kol] : {std::pair{"M1", m1}, std::pair{"P1", p1}})
        c.exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, citemno, kolicina, kcg, kcgm, kcgi, kcgmi)"
                         " values (?,?,?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, s.godina, QLatin1String(mag), itemno, citemno, kol, s.kcg(),
                          s.kcg() + u'#' + QLatin1String(mag), s.kcg() + u'#' + itemno,
                          s.kcg() + u'#' + QLatin1String(mag) + u'#' + itemno}));
    // Bought on this receipt: 20 pairs at 198.00.
    const QString key = goods::dokbroj1(s.kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    // The amounts are written out as they come from 20 * 198.00: 3960.00 without VAT, 712.80 of
    // VAT, 4672.80 with it, and 233.64 for one pair.
    c.exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01,"
                     " iznos01, ddvp, cena02, iznos02, iznos1, izn_ddv, iznos2, cena2, cena_m1, dolguva_m1, kol_vl)"
                     " values (?,?,?,?,'M1','prd',?,?,20,198,3960,18,233.64,4672.80,3960,712.80,4672.80,198,198,3960,20)",
                     {key, s.knig, s.client, s.godina, itemno, citemno}));
    goods::Tf_vi& vi = *goods::f_vi;
    // The receipt has a new line, so it is looked up again and its totals are summed and saved
    // afresh before the panels open.
    vi.lociraj_dokument(key);
    app::DM1->goods.QVlez2_total();
    vi.Qvlapdate();
    // The item is made current first; both panels are then filled for it, the second one for the
    // warehouse M1.
    vi.postaviPart(itemno);
    vi.panel3_podesi();
    vi.panel9_podesi(QStringLiteral("M1"));
}

// The income and expense book of this month: kinds, two shops, their
// income and expense lines; the book opens from the main window's button.
void showIncomeBook()
{
    data::Connection& conn = test::db();
    const QDate today = QDate::currentDate();
    const int y = today.year();
    const int m = today.month();
    conn.exec(QStringLiteral("update clients set esap=1 where knig=1 and client=1"));
    conn.exec(QStringLiteral("insert into es_trosvid (knig, vid_tros, opis_tros, red, tros, prih, ddv1) values"
                             " (1,'PR','Промет малопродажба',1,0,1,0), (1,'KI','Кирија',10,1,0,1),"
                             " (1,'EL','Електрична енергија',20,1,0,1), (1,'PL','Плати',30,1,0,0),"
                             " (1,'TE','Телефон',40,1,0,1)"));
    conn.exec(QStringLiteral("insert into edinici (knig, client, kn_cli, edin, opis_edin) values"
                             " (1,1,'1#1','P1','Продавница центар'), (1,1,'1#1','P2','Продавница кеј')"));
    // rashod1 is the expense with its VAT, and ddv the VAT inside it. rashod2 holds expenses
    // entered without VAT, such as pay.
    struct Line {
        const char* edin;
        const char* vid;
        int promet1, promet2, prihod1, prihod2, rashod1, ddv, rashod2, firma;
    };
    // Where there is VAT it is 18 per cent on top of the net: 35400 holds 5400 on a net of 30000,
    // and 9440 holds 1440 on 8000. The partner is 0 where there is none.
    const Line lines[] = {{"P1", "PR", 418000, 36000, 82400, 12500, 0, 0, 0, 0},
                          {"P2", "PR", 251300, 14800, 47100, 6200, 0, 0, 0, 0},
                          {"P1", "KI", 0, 0, 0, 0, 35400, 5400, 0, 5},
                          {"P1", "EL", 0, 0, 0, 0, 9440, 1440, 0, 6},
                          {"P1", "PL", 0, 0, 0, 0, 0, 0, 48000, 0},
                          {"P1", "TE", 0, 0, 0, 0, 2360, 360, 500, 7},
                          {"P2", "KI", 0, 0, 0, 0, 23600, 3600, 0, 5},
                          {"P2", "PL", 0, 0, 0, 0, 0, 0, 36000, 0}};
    for (const Line& l : lines) {
        // The same lines are written for the month before and for this one, so the book has
        // something to compare. In January the month before would be 0 and is left out, since all
        // rows belong to one year.
        for (int month : {m - 1, m})
            if (month >= 1)
                conn.exec(data::Sql("insert into es_promet (knig, client, godina, mesec, edin, vid_tros, promet1, promet2,"
                                    " prihod1, prihod2, rashod1, ddv, rashod2, firma, cfirma) values"
                                    " (1,1,?,?,?,?,?,?,?,?,?,?,?,?,concat('1#1#',?))",
                                    {y, month, QString::fromLatin1(l.edin), QString::fromLatin1(l.vid), l.promet1,
                                     l.promet2, l.prihod1, l.prihod2, l.rashod1, l.ddv, l.rashod2, l.firma, l.firma}));
    }
    // The monthly summary per shop is taken from this month's expense lines, without the income
    // kind PR. For P1 it is 47200 + 48500 - 7200 = 88500, and for P2 23600 + 36000 - 3600 = 56000:
    // VAT does not count as an expense.
    for (const char* edin : {"P1", "P2"})
        conn.exec(data::Sql("insert into es_mesedin (knig, client, godina, mesec, edin, rashod1, rashod2, ddv, rashod)"
                            " select knig, client, godina, mesec, edin, sum(rashod1), sum(rashod2), sum(ddv),"
                            " sum(rashod1)+sum(rashod2)-sum(ddv) from es_promet where godina=? and mesec=? and edin=?"
                            " and vid_tros<>'PR' group by knig, client, godina, mesec, edin",
                            {y, m, QString::fromLatin1(edin)}));
    shell::Glaven0->moduleButtonClick(QStringLiteral("b_esap"));
}

// Earlier versions beside the installed release's row.
void showVersions()
{
    data::Connection& conn = test::db();
    // The version is a date written as year, month and day, so its text order is also its order in
    // time.
    const std::pair<const char*, const char*> versions[] = {
        {"2024-03-18", "Верзија 1.80: нов изглед на прозорецот за налози, копирање на ставки од друг налог."},
        {"2024-09-02", "Верзија 1.90: ДДВ книга на влезни и излезни фактури, импорт на изводи од банка."},
        {"2025-01-20", "Верзија 1.95: картички за лојалност, попуст по картичка, нови извештаи за залиха."},
    };
    for (const auto& [day, descr] : versions)
        conn.exec(data::Sql("insert into verzii (verzija, Descr) values (?, ?)",
                            {QLatin1String(day), QString::fromUtf8(descr)}));
    shell::Glaven0->showVersions();
}

// The first client's document marks.
void showStandards()
{
    data::Connection& conn = test::db();
    // kluc numbers the marked documents from 1. The second mark may be empty.
    const std::tuple<int, const char*, const char*, const char*> rows[] = {
        {1, "Фактура", "ОБ-7.5-01", "ISO 9001:2015"},
        {2, "Испратница", "ОБ-7.5-02", "ISO 9001:2015"},
        {3, "Приемница", "ОБ-7.5-03", ""},
        {4, "Налог за книжење", "ОБ-8.2-01", "ревизија 3"},
        {5, "Бруто биланс", "ОБ-8.2-04", ""},
    };
    for (const auto& [kluc, opis, oznaka1, oznaka2] : rows)
        conn.exec(data::Sql("insert into standardi (knig, client, kluc, opis, oznaka1, oznaka2) values (1, 1, ?, ?, ?, ?)",
                            {kluc, QString::fromUtf8(opis), QString::fromUtf8(oznaka1), QString::fromUtf8(oznaka2)}));
    // The window is opened after the rows are stored, so it finds them when it reads its table.
    trigger("Standardi1");
}

// How the logged-in operator opens a window; a window not named here (the
// main window among them) is simply shown.
// A dozen payment orders typed into the current list of DM2's payment lists.
void typeOrders(bool treasury)
{
    // Account numbers are kept as text, because they have 15 digits and must not lose a leading
    // zero or run through a number type.
    struct Order {
        const char* naziv;
        const char* smetka;
        const char* cel;
        int iznos;
    };
    // The twelve orders add up to 130400, the total the list shows when nothing else is in it.
    const Order orders[] = {
        {"Алфа ДОО", "300000000123456", "Набавка на канцелариски материјал", 12400},
        {"Бета ДООЕЛ", "210000000234567", "Сервис на возила", 8750},
        {"Гама Трејд ДОО", "250000000345678", "Набавка на гориво", 31200},
        {"Делта Сервис ДООЕЛ", "300000000456789", "Одржување на опрема", 5600},
        {"ЕВН Македонија", "300000000567890", "Електрична енергија", 18340},
        {"Водовод и канализација", "210000000678901", "Вода", 2980},
        {"Македонски Телеком", "300000000789012", "Телефон и интернет", 4560},
        {"Комунална хигиена", "250000000890123", "Изнесување на смет", 1870},
        {"Осигурување АД", "300000000901234", "Полиса за имот", 22000},
        {"Печатница Пресинг", "210000000012345", "Печатење на обрасци", 6400},
        {"Автошкола Старт", "300000000112233", "Обука на возачи", 9000},
        {"Хотел Бристол", "250000000223344", "Сместување за службен пат", 7300},
    };
    // A list must already be current: showTreasury and showPaymentPlan make a new one with the
    // window's own button before they call this.
    money::Dm2Money& m = app::DM2->money;
    for (const Order& o : orders) {
        // In the treasury window a new order is made with its button, so the window's own
        // preparation of the row runs. The payment list gets a plain new row from the dataset.
        if (treasury)
            money::f_tris->Button1Click();
        else
            m.Qtris_trans2.append();
        // The row may already have been saved by the button's command, so it is put into edit mode
        // for the fields that follow.
        m.Qtris_trans2.edit();
        auto put = [&](const char* f, const QString& v) { m.Qtris_trans2.fieldByName(QLatin1String(f))->setAsString(v); };
        put("pr_naziv", QString::fromUtf8(o.naziv));
        put("pr_smet", QLatin1String(o.smetka));
        put("cel", QString::fromUtf8(o.cel));
        put("cel2", QStringLiteral("0"));
        // The two kinds of list need different codes on an order: the treasury an account and a
        // programme, the plain payment a form and an account of its own.
        if (treasury) {
            put("konto", QStringLiteral("423110"));
            put("programa", QStringLiteral("10"));
        } else {
            put("obrazec", QStringLiteral("01"));
            put("konto", QStringLiteral("200"));
        }
        m.Qtris_trans2.fieldByName(QStringLiteral("iznos"))->setAsCurrency(core::Currency::fromUnits(o.iznos));
        // One post per order; Tris_snimi after the loop then saves the list as a whole.
        m.Qtris_trans2.post();
    }
    m.Tris_snimi();
    // The cursor goes back to the top, so the picture begins with the first order.
    m.Qtris_trans2.first();
}

// "Трезор" of a budget client: its sub-account, a list of today with a dozen orders.
void showTreasury()
{
    test::db().exec(QStringLiteral("update clients set cl_tris=1, cl_trisznak='123', prg_tris='10', "
                                   "cl_edb='4030999000111' where knig=1 and client=1"));
    // The client's row was changed by SQL, and the window reads the client's data through this
    // query when it opens.
    app::DM1->clients.Qclients.refresh();
    money::f_tris->otvori();
    money::Dm2Money& m = app::DM2->money;
    // The sub-account has to exist before Button4Click makes a list, since a list is made for a
    // sub-account.
    m.Qtris_podsm.append();
    m.Qtris_podsm.fieldByName(QStringLiteral("podsmetka"))->setAsString(QStringLiteral("789012345678901"));
    m.Qtris_podsm.fieldByName(QStringLiteral("podsm_ime"))->setAsString(QStringLiteral("Основен буџет"));
    m.Qtris_podsm.post();
    // Makes the list the orders go into; typeOrders appends to whatever list is current.
    money::f_tris->Button4Click();
    typeOrders(true);
}

// "Плаќање": the suppliers' invoices in the journal, a list of a dozen payments.
void showPaymentPlan()
{
    const data::Session s = app::DM1->shell.scope();
    test::db().exec(QStringLiteral("update clients set cl_smetka1='300000001111111' where knig=1 and client=1"));
    // The payer's account was written by SQL, so the client's row is read again before the window
    // opens on it.
    app::DM1->clients.Qclients.refresh();
    int n = 0;
    // Partner 5 comes twice, with 48200.0 and 15300.0, so the view for one partner at the end has
    // two open invoices, 63500 in all, to show.
    for (const auto& [firma, amount] : {std::pair{5, 48200.0}, {6, 12650.5}, {7, 93100.0}, {8, 7420.0}, {5, 15300.0}}) {
        // Counted up before it is used: the invoices are numbered 101 to 105, dated 11 to 15
        // January and due on the same days of February.
        ++n;
        test::db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,nalog,konto,firma,cfirma,data,valuta,"
                                  "opis,pobaruva,svaluta) values (?,?,?,?,'10-0001','2200',?,?,?,?,?,?,'MKD')",
                                  {s.knig, s.client, s.godina, s.kcg(), firma, s.cfirma(firma),
                                   QDate(s.godina, 1, 10 + n), QDate(s.godina, 2, 10 + n),
                                   QStringLiteral("%1/%2").arg(100 + n).arg(s.godina),
                                   QVariant::fromValue(core::Currency::fromDouble(amount))}));
    }
    // The invoices are in the ledger before the window opens, and a new list is made before the
    // payments are typed into it.
    money::f_plakjanje->otvori();
    money::f_plakjanje->Button3Click();
    typeOrders(false);
    money::f_plakjanje->postavi_zafirma(5);
}

// "Автоматски обврски": monthly obligations of four partners, some billed
// to March, one every three months, one cash, with the totals per kind.
void showObligations()
{
    const data::Session s = app::DM1->shell.scope();
    // The rows go through the program's own register class and the session meant for writing, so
    // they are stored like obligations entered in the window.
    money::Obligations reg(test::db(), app::DM1->shell.writingSession());
    // itemno tells apart the obligations of one partner, who may have several: partner 5 has the
    // items 1 and 2. An obligation has its amount in either iznos1 or iznos2.
    const struct {
        int firma;
        const char* itemno;
        int iznos1, iznos2, period, mesec, kind;
        const char* opis2;
    } rows[] = {{5, "1", 0, 1180, 1, 3, 0, "Одржување"}, {5, "2", 500, 0, 3, 1, 0, ""}, {6, "1", 1000, 0, 1, 2, 0, ""},
                {7, "1", 0, 850, 1, 3, 0, ""},           {8, "1", 700, 0, 1, 3, 1, ""}};
    // With period 3 and mesec 1, three months on from January is April, the month the window is
    // opened on below. With period 1 and mesec 3 it is April too.
    for (const auto& r : rows)
        reg.add(r.firma, {{QStringLiteral("itemno"), QLatin1String(r.itemno)},
                          {QStringLiteral("iznos1"), r.iznos1},
                          {QStringLiteral("iznos2"), r.iznos2},
                          {QStringLiteral("period"), r.period},
                          {QStringLiteral("mesec"), r.mesec},
                          {QStringLiteral("godina"), s.godina},
                          {QStringLiteral("gotovinski"), r.kind},
                          {QStringLiteral("opis2"), QString::fromUtf8(r.opis2)}});
    // Opened on the last day of April, after the months stored above, so the monthly obligations
    // have a next month to be billed.
    money::f_obvrski->otvori(QDate(s.godina, 4, 30));
    money::f_obvrski->Button8Click();
}

// The later payroll's March with the dozen employees: a bank's credit in
// instalments taken from seven of them (one series finished), a union fee
// and a shop's instalments, the credit current with the first employee's
// unpaid series below.
void showLaterDeductions()
{
    showEmployees();
    payroll::f_rab->hide();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const int year = s.godina;
    // Keys grow by one part at a time: tenant#client#year, then the month for the payroll in
    // vrska, then the deduction's number in vrska2. The rows below must follow this exactly to
    // find each other.
    const QString kcg = QStringLiteral("%1#%2#%3").arg(s.knig).arg(s.client).arg(year);
    const QString vrska = kcg + QStringLiteral("#03");
    // The month's parameters must be there before the payroll rows that are worked out from them.
    c.exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, zdrv, nevrb, zzdrv, pdan,"
                     " granica1, pdd1, dosl) values (?,'03',?,31,168,60000,18.8,7.5,1.2,0.5,10,100000,18,10000)",
                     {year, QStringLiteral("%1-03").arg(year)}));
    c.exec(data::Sql("insert into platan1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, obvrska, cenabod)"
                     " values (?,?,?,'03',?,?,?,?,'101',1)",
                     {s.knig, s.client, year, QStringLiteral("%1-03").arg(year), kcg, vrska, s.kn_cli()}));
    // broj numbers the deduction within the month. narati marks one paid in instalments, sind the
    // union fee, and fiks is a fixed amount per employee as text.
    struct Kind {
        int broj, firma, narati, sind;
        const char* opis;
        const char* fiks;
    };
    // Ordered by broj without a gap, because the rows below find their kind as kinds[broj - 1].
    const Kind kinds[] = {{1, 5, 1, 0, "Кредит Алфа банка", "0"},
                          {2, 6, 0, 1, "Синдикална членарина", "350"},
                          {3, 7, 1, 0, "Рати Гама Трејд", "0"}};
    // kcbf joins tenant, client, deduction and partner but no month. That makes it the same from
    // month to month, and the instalments of one series are found by it.
    for (const Kind& k : kinds)
        c.exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, opis, firma, cfirma,"
                         " kcbf, fiks, narati, sind) values (?,?,?,'03',?,?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, year, vrska, k.broj, vrska + QStringLiteral("#%1").arg(k.broj),
                          QString::fromUtf8(k.opis), k.firma, s.cfirma(k.firma),
                          QStringLiteral("%1#%2#%3#%4").arg(s.knig).arg(s.client).arg(k.broj).arg(k.firma),
                          QLatin1String(k.fiks), k.narati, k.sind}));
    struct Row {
        int broj, sifra;
        const char* partija;
        int obvrska, rata, iznos, zav;
    };
    // Seven employees pay into the first deduction, and the one with zav 1 has finished the
    // series. A row with obvrska 0 is not a loan, so it has no instalments and no earlier months.
    const Row rows[] = {{1, 1, "KR-2023-0417", 180000, 6000, 6000, 0}, {1, 2, "KR-2024-0112", 96000, 4000, 4000, 0},
                        {1, 3, "KR-2022-0981", 60000, 5000, 5000, 1}, {1, 5, "KR-2024-0350", 240000, 8000, 8000, 0},
                        {1, 7, "KR-2023-1204", 72000, 3000, 3000, 0}, {1, 9, "KR-2024-0777", 120000, 5000, 5000, 0},
                        {1, 12, "KR-2025-0045", 48000, 2000, 2000, 0}, {2, 1, "", 0, 0, 350, 0},
                        {2, 4, "", 0, 0, 350, 0}, {3, 6, "ГТ-118", 36000, 3000, 3000, 0}};
    for (const Row& r : rows) {
        const Kind& k = kinds[r.broj - 1];
        // The March instalment. The row that follows in the loop gathers the two months before
        // into one amount, so the first loan of 180000 has 12000 paid earlier and 6000 now.
        c.exec(data::Sql("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, kcbf,"
                         " partija, obvrska, rata, iznos, zav) values (?,?,?,'03',?,?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, year, vrska, vrska + QStringLiteral("#%1").arg(r.broj), r.sifra,
                          s.kn_cli() + QStringLiteral("#%1").arg(r.sifra),
                          QStringLiteral("%1#%2#%3#%4").arg(s.knig).arg(s.client).arg(k.broj).arg(k.firma),
                          QString::fromUtf8(r.partija), r.obvrska, r.rata, r.iznos, r.zav}));
        // The instalments of the two months before.
        if (r.obvrska > 0)
            c.exec(data::Sql("insert into pl_odbitok2 (vrska2, sifra, csifra, kcbf, partija, iznos) values (?,?,?,?,?,?)",
                             {kcg + QStringLiteral("#02#%1").arg(r.broj), r.sifra,
                              s.kn_cli() + QStringLiteral("#%1").arg(r.sifra),
                              QStringLiteral("%1#%2#%3#%4").arg(s.knig).arg(s.client).arg(k.broj).arg(k.firma),
                              QString::fromUtf8(r.partija), 2 * r.rata}));
    }
    // The sum per deduction is taken over vrska2, which contains the month, so the earlier
    // instalments do not count. The first deduction comes to 33000, the union fee to 700 and the
    // third to 3000.
    c.exec(QStringLiteral("update pl_odbitok1 k set vkiznos=(select sum(iznos) from pl_odbitok2 r where r.vrska2=k.vrska2)"));
    // The names are copied into the rows by the employee's key, once all rows are in.
    c.exec(QStringLiteral("update pl_odbitok2 b join pl_rab r on (r.csifra=b.csifra) set b.ime=r.ime, b.prezime=r.prezime"));
    payroll::Dm2Payroll& dm = app::DM2->payroll;
    payroll::Dm2LaterPayroll& later = app::DM2->later;
    // The queries may or may not be open by now. After this loop they are, and the year list is
    // refreshed to take in the new rows.
    for (data::Query* q : {&dm.Qpl_god, &later.Qplatan1})
        if (!q->isActive())
            q->open();
    dm.Qpl_god.refresh();
    // Located from the outside in: first the year, then the month's payroll, and after the window
    // is shown the first deduction, whose series openSeries then opens.
    dm.Qpl_god.locate(QStringLiteral("godina"), year);
    later.Qplatan1.locate(QStringLiteral("vrska"), vrska);
    payroll::f_plodbitocin->showNormal();
    later.Qpl_odbitokn1.first();
    later.openSeries();
    payroll::f_plodbitocin->resize(980, 640);
}

// The later payroll window on the same March: six employees with their
// periods, the month calculated, the time chart of an employee whose sick
// leave overlaps the work.
void showLaterPayroll()
{
    // The employees, the March parameters and the payroll row are taken over from there; this
    // function adds the periods of work and calculates.
    showLaterDeductions();
    payroll::f_plodbitocin->hide();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const QString vrska = QStringLiteral("%1#%2#%3#03").arg(s.knig).arg(s.client).arg(s.godina);
    c.exec(data::Sql("update platan1 set cenabod=1, nalog='10-0031', dataispl=? where vrska=?",
                     {QDate(s.godina, 4, 10), vrska}));
    struct Period {
        int sifra;
        const char *stip, *tiprcas, *sifdviz;
        int den1, den2, bruto;
    };
    // The third employee works from 1 to 20 and is on sick leave from 18 to 31, so the days 18 to
    // 20 are covered twice; that is the overlap in the chart. The fifth has a second kind of work
    // on days 10 to 12 inside the first.
    const Period periods[] = {{1, "1", "001", "1", 1, 31, 52000}, {2, "1", "001", "1", 1, 31, 41000},
                              {3, "1", "001", "1", 1, 20, 30000}, {3, "2", "125", "7", 18, 31, 9000},
                              {4, "1", "001", "1", 1, 31, 38000}, {5, "1", "001", "1", 1, 15, 27000},
                              {5, "1", "002", "1", 10, 12, 4000}, {6, "1", "001", "1", 1, 31, 45000}};
    // Each employee gets a row first, whose vrska2 the periods below refer to. A period of a
    // number above 6 would have no row to belong to.
    for (int sifra = 1; sifra <= 6; ++sifra)
        c.exec(data::Sql("insert into platan2 (knig, client, godina, mes, vrska, sifra, csifra, vrska2) values"
                         " (?,?,?,'03',?,?,?,?)",
                         {s.knig, s.client, s.godina, vrska, sifra, s.kn_cli() + QStringLiteral("#%1").arg(sifra),
                          vrska + QStringLiteral("#%1").arg(sifra)}));
    // Both ends of a period count, so 1 to 20 are 20 days. Hours are estimated as eight a day on
    // five days out of seven, cut to whole hours: 31 days give 1240 / 7 = 177, and 20 days give
    // 114.
    for (const Period& p : periods)
        c.exec(data::Sql("insert into platan3 (knig, client, godina, mes, vrska, vrska2, sifra, stip, tiprcas, sifdviz,"
                         " vidstaz, den1, den2, denovi, casovi, bruto, brutopres) values"
                         " (?,?,?,'03',?,?,?,?,?,?,'0050',?,?,?,?,?,?)",
                         {s.knig, s.client, s.godina, vrska, vrska + QStringLiteral("#%1").arg(p.sifra), p.sifra,
                          QLatin1String(p.stip), QLatin1String(p.tiprcas), QLatin1String(p.sifdviz), p.den1, p.den2,
                          p.den2 - p.den1 + 1, 8 * (p.den2 - p.den1 + 1) * 5 / 7, p.bruto, p.bruto}));
    // The template tenant's types the window brings the tenant in step with.
    c.exec(QStringLiteral("insert ignore into pln_tiprabcas (knig, stip, tiprcas, opis, vocas, procent, vostaz) values"
                          " (1001,'1','001','Редовна работа',1,100,1), (1001,'1','002','Ноќна работа',1,135,1),"
                          " (1001,'2','125','Боледување до 30 дена',1,70,1)"));
    // The client remembers its current payroll by this key. It is set, and the client read again,
    // before the window opens on it.
    c.exec(data::Sql("update clients set plata_vrska=? where knig=? and client=?", {vrska, s.knig, s.client}));
    app::DM1->clients.Qclients.refresh();
    payroll::f_platin2->open();
    payroll::Dm2LaterPayroll& later = app::DM2->later;
    // Calculates the month; the employee is located after that, because the calculation may move
    // the current row.
    later.NormalnaPlata2(0);
    later.Qplatan2.locate(QStringLiteral("sifra"), 3);
    // The chart's page is found by its title and not by its index. If no page has that title, the
    // window stays on the one it shows.
    for (int i = 0; i < payroll::f_platin2->PageControl2->count(); ++i)
        if (payroll::f_platin2->PageControl2->tabText(i) == QStringLiteral("Граф"))
            payroll::f_platin2->PageControl2->setCurrentIndex(i);
    // The chart is drawn for the current employee, so this comes after the employee and the page
    // have been chosen.
    payroll::f_platin2->gantogram();
    payroll::f_platin2->resize(1250, 820);
}

// The later payroll window on April, formed by the month command from the
// March of showLaterPayroll: the employees still employed carried, each
// with a fresh period, and the month calculated.
void showFormedLaterMonth()
{
    // March has to be complete, with its periods and its calculation, because the new month is
    // formed from it.
    showLaterPayroll();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    c.exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, zdrv, nevrb, zzdrv, pdan,"
                     " granica1, pdd1, dosl) values (?,'04',?,30,176,60000,18.8,7.5,1.2,0.5,10,100000,18,10000)",
                     {s.godina, QStringLiteral("%1-04").arg(s.godina)}));
    // Their pay as points at the point value 1: a month's gross.
    c.exec(data::Sql("update pl_rab set bod=elt(sifra, 52000, 41000, 39000, 38000, 31000, 45000) where kn_cli=? and sifra<=6",
                     {s.kn_cli()}));
    // Read again because the points were written by SQL. They match the gross of March: the third
    // employee's 39000 is 30000 + 9000 of two periods, and the fifth's 31000 is 27000 + 4000.
    app::DM2->payroll.Qpl_rab.refresh();
    // Describes the step from one month to the next: the source month, the new one, and the kind
    // of obligation. Months are text with two digits, as in the tables.
    payroll::Dm2LaterPayroll::NewMonth april;
    april.sourceYear = april.year = s.godina;
    april.sourceMes = QStringLiteral("03");
    april.mes = QStringLiteral("04");
    april.obvrska = QStringLiteral("101");
    // A refusal is reported but does not stop the tool; the picture then shows whatever the window
    // holds.
    if (app::DM2->later.formMonth(april) != payroll::Dm2Payroll::NewMonthResult::Created)
        err() << "kovra-shot: April was not formed\n";
    // showLaterPayroll left the window on the chart, so the first page is brought back.
    payroll::f_platin2->PageControl2->setCurrentIndex(0);
    app::DM2->later.Qplatan2.locate(QStringLiteral("sifra"), 3);
}

// The first-generation payroll of March for the dozen employees: the month's
// parameters, a row each (one part-time, one with a proposed net, one on
// sick leave), calculated; the calendar on the 10th.
void showPayroll()
{
    showEmployees();
    payroll::f_rab->hide();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const int year = s.godina;
    // The month has 176 working hours here; the row of the third employee below is made to fit
    // that number.
    c.exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv, nevrb,"
                     " o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values"
                     " (?,'03',?,31,176,60000,18.8,50,7.5,50,1.2,50,0.5,50,10,0,10,8788)",
                     {year, QStringLiteral("%1-03").arg(year)}));
    // The client's settings decide how the payroll is calculated, so they are in place and read
    // again before the month is made.
    c.exec(data::Sql("update clients set pl_dopkol=1, pl_prneto=1, vid='110' where knig=? and client=?",
                     {s.knig, s.client}));
    app::DM1->clients.Qclients.refresh();
    payroll::Dm2Payroll& dm = app::DM2->payroll;
    for (data::Query* q : {&dm.Qpl_rab, &dm.Qpl_edin, &dm.Qpl_god, &dm.Qplata1})
        if (!q->isActive())
            q->open();
    dm.Qpl_god.refresh();
    dm.Qpl_god.locate(QStringLiteral("godina"), year);
    // The month is appended through the dataset with just two fields. Its key vrska is not set
    // here; further down it is read back from the saved row.
    dm.Qplata1.append();
    dm.Qplata1.fieldByName(QStringLiteral("mes"))->setAsString(QStringLiteral("03"));
    dm.Qplata1.fieldByName(QStringLiteral("obvrska"))->setAsString(QStringLiteral("101"));
    dm.Qplata1.post();
    // The detail queries are opened after the month exists and is current, since they hang on it.
    for (data::Query* q : {&dm.Qpl_mpar, &dm.Qplata2, &dm.Qplata5, &dm.Qpl_odbitok1, &dm.Qpl_odbitok2})
        if (!q->isActive())
            q->open();
    // The place in the table is the employee's number less one. The zeros belong to employee 6,
    // who gets a proposed net below, and to employee 10, who is skipped; neither is entered as a
    // gross of 0.
    const int gross[] = {68000, 52000, 47000, 30000, 61000, 0, 45500, 36000, 74000, 0, 39000, 55000};
    for (int sifra = 1; sifra <= 12; ++sifra) {
        if (sifra == 10)
            continue;   // not active
        dm.Qplata2.append();
        dm.Qplata2.fieldByName(QStringLiteral("sifra"))->setAsInteger(sifra);
        if (sifra == 6)
            dm.Qplata2.fieldByName(QStringLiteral("predlog"))->setAsCurrency(core::Currency::fromUnits(33279));
        else
            dm.Qplata2.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(core::Currency::fromUnits(gross[sifra - 1]));
        // Employee 3 worked 136 hours and was on leave for 40, together the 176 hours of the
        // month; the leave is paid at 70 per cent.
        if (sifra == 3) {
            dm.Qplata2.fieldByName(QStringLiteral("cas_r"))->setAsCurrency(core::Currency::fromUnits(136));
            dm.Qplata2.fieldByName(QStringLiteral("nad_cas"))->setAsCurrency(core::Currency::fromUnits(40));
            dm.Qplata2.fieldByName(QStringLiteral("nad_proc"))->setAsCurrency(core::Currency::fromUnits(70));
        }
        dm.Qplata2.post();
    }
    // The month is calculated after all rows are in, as one step over the whole payroll.
    dm.applyMonthDetails();
    // A row already there for that day is kept. The day is a Friday in some years only; for the
    // calendar it is just a marked day.
    c.exec(data::Sql("insert ignore into praznici (data, opis) values (?, 'Велики Петок')", {QDate(year, 3, 20)}));
    // The key and the year are stored as the client's current payroll, from the dataset's own
    // value, so that the window opens on this month.
    c.exec(data::Sql("update clients set plata_vrska=?, plata_godina=? where knig=? and client=?",
                     {data::text(dm.Qplata1, "vrska"), year, s.knig, s.client}));
    app::DM1->clients.Qclients.refresh();
    payroll::f_plati->open();
    // The day and the employee are both chosen before the calendar's handler is called by hand,
    // because what it shows depends on the two together.
    payroll::f_plati->Calendar1->setSelectedDate(QDate(year, 3, 10));
    dm.Qplata2.locate(QStringLiteral("sifra"), 4);
    payroll::f_plati->Calendar1Change();
    payroll::f_plati->resize(1300, 820);
}

// The allowances of showPayroll's March: the regularity bonus of 3,000
// given to every full-timer who worked the month, the part-timer's share.
void showAllowances()
{
    showPayroll();
    payroll::f_plati->hide();
    payroll::f_pldodatoci->showOn(0, {});
    // The bonus is given through the window's own operations, on the March payroll that
    // showPayroll left current; who gets how much is decided there.
    payroll::f_pldodatoci->ops.regularity(core::Currency::fromUnits(3000));
    app::DM2->payroll.Qpl_dodatok2.first();
    payroll::f_pldodatoci->resize(1000, 640);
}

// The deductions of showPayroll's March: a bank's credit in instalments of
// five employees, paid since January, and a union fee; the credit current
// with the first employee's open loan below.
void showDeductions()
{
    showPayroll();
    payroll::f_plati->hide();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    payroll::Dm2Payroll& dm = app::DM2->payroll;
    // Read from the payroll row and not built here, so the deductions hang on exactly the key the
    // program gave the month.
    const QString vrska = data::text(dm.Qplata1, "vrska");
    // The key for the earlier instalments is built by hand, as there is no payroll for February to
    // read it from.
    const QString earlier = QStringLiteral("%1#%2#%3#02").arg(s.knig).arg(s.client).arg(s.godina);
    struct Kind {
        int broj, firma, narati, sind;
        const char* opis;
    };
    // Numbered from 1 in order, because the rows below look their kind up by broj - 1.
    const Kind kinds[] = {{1, 5, 1, 0, "Кредит Алфа банка"}, {2, 6, 0, 1, "Синдикална членарина"}};
    for (const Kind& k : kinds)
        c.exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, opis, firma, cfirma,"
                         " fir_ime, kcbf, narati, sind) values (?,?,?,'03',?,?,?,?,?,?,"
                         " (select fir_ime from firmi where cfirma=?),?,?,?)",
                         {s.knig, s.client, s.godina, vrska, k.broj, vrska + QStringLiteral("#%1").arg(k.broj),
                          QString::fromUtf8(k.opis), k.firma, s.cfirma(k.firma), s.cfirma(k.firma),
                          QStringLiteral("%1#%2#%3#%4").arg(s.knig).arg(s.client).arg(k.broj).arg(k.firma), k.narati,
                          k.sind}));
    struct Row {
        int broj, sifra;
        const char* partija;
        int obvrska, rata, iznos;
    };
    // Five loans and three union fees. The rows with obvrska 0 get no earlier instalments.
    const Row rows[] = {{1, 1, "KR-2023-0417", 180000, 6000, 6000}, {1, 2, "KR-2024-0112", 96000, 4000, 4000},
                        {1, 5, "KR-2024-0350", 240000, 8000, 8000}, {1, 7, "KR-2023-1204", 72000, 3000, 3000},
                        {1, 9, "KR-2024-0777", 120000, 5000, 5000}, {2, 1, "", 0, 0, 350},
                        {2, 4, "", 0, 0, 350},  {2, 11, "", 0, 0, 350}};
    for (const Row& r : rows) {
        // Without the month in it, this key is what joins the March instalment to the one row that
        // stands for January and February.
        const QString kcbf = QStringLiteral("%1#%2#%3#%4").arg(s.knig).arg(s.client).arg(r.broj).arg(kinds[r.broj - 1].firma);
        c.exec(data::Sql("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, kcbf,"
                         " partija, obvrska, rata, iznos) values (?,?,?,'03',?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, s.godina, vrska, vrska + QStringLiteral("#%1").arg(r.broj), r.sifra,
                          s.kn_cli() + QStringLiteral("#%1").arg(r.sifra), kcbf, QString::fromUtf8(r.partija), r.obvrska,
                          r.rata, r.iznos}));
        // The instalments of January and February.
        if (r.obvrska > 0)
            c.exec(data::Sql("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, kcbf,"
                             " partija, rata, iznos) values (?,?,?,'02',?,?,?,?,?,?,?,?)",
                             {s.knig, s.client, s.godina, earlier, earlier + QStringLiteral("#1"), r.sifra,
                              s.kn_cli() + QStringLiteral("#%1").arg(r.sifra), kcbf, QString::fromUtf8(r.partija),
                              r.rata, 2 * r.rata}));
    }
    // Sums the March rows of each deduction: 26000 for the credit and 1050 for the union fee. The
    // earlier row has another vrska2 and stays out.
    c.exec(QStringLiteral("update pl_odbitok1 k set vkiznos=(select sum(iznos) from pl_odbitok2 r where r.vrska2=k.vrska2)"));
    c.exec(QStringLiteral("update pl_odbitok2 b join pl_rab r on (r.csifra=b.csifra) set b.ime=r.ime, b.prezime=r.prezime"));
    // Both queries were opened by showPayroll before the rows existed, so they are refreshed
    // before the window shows them.
    for (data::Query* q : {&dm.Qpl_odbitok1, &dm.Qpl_odbitok2})
        q->refresh();
    // The window is opened on the first deduction and on the employee with the key ending in #1,
    // whose loan is the one shown below.
    payroll::f_plodbitoci->showOn(1, QVariant(), s.kn_cli() + QStringLiteral("#1"));
    payroll::f_plodbitoci->resize(1000, 680);
}

// "ПДД-ГИ" on the standard kinds, the regular pay gathered from the March
// payroll of showPayroll, paid alike every month from December of the year
// before to November; with KOVRA_SHOT_PDF set, the current row's person's
// certificate (frxRQpdd_gi2) is also written there as PDF.
void showAnnualReturn()
{
    showPayroll();
    payroll::f_plati->hide();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    // The reference stays on the March row; its key and the kroz part are copied into variables
    // before the table is changed.
    const data::Query& march = app::DM2->payroll.Qplata1;
    const QString vrska = data::text(march, "vrska");
    const QString kroz = data::text(march, "kroz");
    // March is copied into temporary tables that live on this connection alone. They are rewritten
    // and copied back once for each other month, so every column not named below is carried over
    // as it is.
    c.exec(data::Sql("create temporary table shot_plata1 select * from plata1 where vrska=?", {vrska}));
    c.exec(data::Sql("create temporary table shot_plata2 select * from plata2 where vrska=?", {vrska}));
    // Twelve months from December of the year before, i = 0, to November, i = 11. March, at i = 3,
    // is left out because its payroll exists already.
    for (int i = 0; i < 12; ++i) {
        const QDate month = QDate(s.godina - 1, 12, 1).addMonths(i);
        if (month.month() == 3)
            continue;
        // The month is padded to two digits, so April is 04, as the keys and the year-month text
        // need it.
        const QString mes = QStringLiteral("%1").arg(month.month(), 2, 10, QLatin1Char('0'));
        const QString kcg = QStringLiteral("%1#%2#%3").arg(s.knig).arg(s.client).arg(month.year());
        const QString key = kcg + u'#' + mes + kroz;
        const QString godmes = QStringLiteral("%1-").arg(month.year()) + mes;
        // The number is raised by 1000 on each pass, and the raises add up: the first copy has the
        // old number plus 1000, the second plus 2000. That keeps the copies from colliding with
        // each other and with the original.
        c.exec(data::Sql("update shot_plata1 set idplata1=idplata1+1000, godina=?, kcg=?, mes=?, godmes=?, vrska=?",
                         {month.year(), kcg, mes, godmes, key}));
        c.exec(QStringLiteral("insert into plata1 select * from shot_plata1"));
        // The new vrska2 keeps what followed the old vrska in it, the part of the employee, and
        // gets the new month's key in front. It is set before vrska in the statement because MySQL
        // assigns from left to right, and the length needed is that of the old key.
        c.exec(data::Sql("update shot_plata2 set idplata2=idplata2+1000, godina=?, godmes=?,"
                         " vrska2=concat(?, substring(vrska2, char_length(vrska)+1)), vrska=?",
                         {month.year(), godmes, key, key}));
        c.exec(QStringLiteral("insert into plata2 select * from shot_plata2"));
    }
    // Dropped when the last month is written, so the connection carries nothing on into the
    // program's own work.
    c.exec(QStringLiteral("drop temporary table shot_plata1, shot_plata2"));
    // The tax office's codes and the template tenant's kinds, as the install loads them.
    app::loadInstallData(c);
    c.exec(data::Sql("update clients set kontakt='Весна Ангеловска', embg1='0612983455080', upravitel='Марко Трајковски',"
                     " embg2='1503978450012' where knig=? and client=?",
                     {s.knig, s.client}));
    // The contact and the manager, written just above by SQL, reach the program through this
    // query.
    app::DM1->clients.Qclients.refresh();
    payrollreports::openAnnualReturn();
    payrollreports::Tf_pddgi& w = *payrollreports::f_pddgi;
    payrollreports::Dm2PayrollReports& dm = app::DM2->reports;
    // The window's own commands show their progress between events, and the
    // picture would be taken halfway: the same commands without it.
    payrollreports::AnnualReturn commands(dm);
    // The box is ticked while the commands change the rows and cleared again afterwards, so the
    // picture shows the window as it is when it is only looked at.
    w.CheckBox2->setChecked(true);
    // In this order: the kinds first, then the months, and the payroll last, since its amounts are
    // put under the kinds and months that exist.
    commands.initKinds();
    commands.refreshMonths();
    const int rows = commands.gatherFromPayroll();
    w.CheckBox2->setChecked(false);
    // The window's own command is bypassed, so the message it would leave is written here with the
    // number of rows taken over.
    w.StatusBar1->setText(QStringLiteral("Превземени редови: %1").arg(rows));
    w.resize(1250, 800);
    // The certificate is prepared for the person of the current row, by the personal number in
    // embg.
    const QString pdf = qEnvironmentVariable("KOVRA_SHOT_PDF");
    if (!pdf.isEmpty() && ledger::f_reps) {
        report::exportPdf(payrollreports::prepareAnnualPrint(payrollreports::AnnualPrint::Certificates, dm,
                                                             data::text(dm.Qpdd_gi1, "embg"), {}),
                          pdf);
    }
}

// "Договор за дело": the year's three kinds of contract payments, the
// service contracts of February current, paid to outside people, with
// contributions; the month box on February.
void showServiceContracts()
{
    const int year = app::DM1->shell.scope().godina;
    // The queries are opened before a kind can be added; rows go through the datasets here, so the
    // program's own defaults and calculations apply to them.
    payrollreports::Dm2Contracts& dm = app::DM2->reports.contracts;
    dm.reopenAll();
    struct Kind {
        const char* opis;
        const char* programa;
        const char* konto;
        int bezprid;
    };
    const Kind kinds[] = {{"Договори на дело - стручни услуги", "01", "4191", 1},
                          {"Авторски хонорари", "02", "4192", 0},
                          {"Надоместоци на членови на одбор", "01", "4193", 0}};
    // addKind makes the row and leaves it current, and the edit then fills it. The kinds get their
    // numbers in this order, and the payments below refer to them as 1, 2 and 3.
    for (const Kind& k : kinds) {
        dm.addKind();
        data::Query& q = dm.Qdog_delo1;
        q.edit();
        q.fieldByName(QStringLiteral("opis"))->setAsString(QString::fromUtf8(k.opis));
        q.fieldByName(QStringLiteral("programa"))->setAsString(QLatin1String(k.programa));
        q.fieldByName(QStringLiteral("konto"))->setAsString(QLatin1String(k.konto));
        q.fieldByName(QStringLiteral("bezprid"))->setAsInteger(k.bezprid);
        q.post();
    }
    struct Payment {
        int kind;
        const char* imeprez;
        const char* embg;
        const char* smetka;
        const char* opis;
        const char* viddog;
        int neto, ptrosok, day;
    };
    // Six payments belong to the first kind, 109500 net in all. ptrosok is a percentage that only
    // the two payments of the second kind have.
    const Payment payments[] = {
        {1, "Славица Трпеска", "1709984455021", "300000011223344", "Изработка на елаборат", "1", 18000, 0, 5},
        {1, "Бојан Ѓорѓиевски", "0203979450034", "210000022334455", "Преведување на договори", "1", 9000, 0, 9},
        {1, "Лидија Стефановска", "2511990455047", "250000033445566", "Ревизија на залихи", "1", 24500, 0, 12},
        {1, "Филип Наумовски", "1406987450058", "300000044556677", "Одржување на веб страна", "1", 12000, 0, 16},
        {1, "Катерина Божиновска", "0809992455062", "210000055667788", "Обука на вработени", "3", 15000, 0, 20},
        {1, "Ристо Дамевски", "3012975450075", "300000066778899", "Геодетско снимање", "1", 31000, 0, 26},
        {2, "Мартина Спасовска", "1103986455083", "250000077889900", "Фотографии за каталог", "2", 20000, 25, 14},
        {2, "Александар Костов", "2707981450096", "300000088990011", "Текстови за брошура", "2", 14000, 50, 22},
        {3, "Јован Христовски", "0505968450019", "210000099001122", "Седница на одбор", "1", 6000, 0, 28},
    };
    for (const Payment& p : payments) {
        // The kind is made current before the append, because a new payment is attached to the
        // kind that is current at that moment.
        dm.Qdog_delo1.locate(QStringLiteral("vid"), QString::number(p.kind));
        data::Query& q = dm.Qdog_delo2;
        q.append();
        q.fieldByName(QStringLiteral("imeprez"))->setAsString(QString::fromUtf8(p.imeprez));
        q.fieldByName(QStringLiteral("embg"))->setAsString(QLatin1String(p.embg));
        q.fieldByName(QStringLiteral("smetka"))->setAsString(QLatin1String(p.smetka));
        q.fieldByName(QStringLiteral("opis"))->setAsString(QString::fromUtf8(p.opis));
        q.fieldByName(QStringLiteral("viddog"))->setAsString(QLatin1String(p.viddog));
        q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(year, 2, p.day));
        // The percentage goes in before the amount paid, so that a calculation started by the
        // amount already has it.
        q.fieldByName(QStringLiteral("ptrosok"))->setAsCurrency(core::Currency::fromUnits(p.ptrosok));
        q.fieldByName(QStringLiteral("isplateno"))->setAsCurrency(core::Currency::fromUnits(p.neto));
        q.post();
    }
    payrollreports::openServiceContracts();
    payrollreports::Tf_dogdelo& w = *payrollreports::f_dogdelo;
    // The loop ended on the third kind, so the first one is made current again for the picture.
    // The box is then set to month 2, the month of the payments.
    dm.Qdog_delo1.locate(QStringLiteral("vid"), QStringLiteral("1"));
    w.Edit1->setText(QStringLiteral("2"));
    w.resize(1340, 470);
}

// "ПДД-ГИ/ОЗП": the produce bought in the year from eight farmers, taken
// over from the ledger's coded debits, and two rows entered by hand.
void showOtherIncome()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    // Codes already present are kept. The rows below use two of the three groups by number and a
    // third one, so all three must exist.
    c.exec(QStringLiteral("insert ignore into pddgikod (gioz, kod, opis, red) values"
                          " (2, '501', 'Откуп на земјоделски производи', 1),"
                          " (2, '502', 'Откуп на добиток', 2),"
                          " (2, '503', 'Откуп на шумски плодови и лековити билки', 3)"));
    // embg is stored as the partner's tax number. The same struct serves the rows entered by hand,
    // where firma is 0.
    struct Farmer {
        int firma;
        const char* ime;
        const char* embg;
        const char* adresa;
        const char* mesto;
        const char* kod;
        int bruto;
    };
    const Farmer farmers[] = {
        {101, "Трајче Велјановски", "1204961450013", "ул. Маршал Тито 14", "Струмица", "501", 186400},
        {102, "Стојанка Ѓорѓиева", "0811966455026", "с. Босилово бб", "Босилово", "501", 94250},
        {103, "Благоја Митев", "2302958450037", "с. Василево 112", "Василево", "501", 241800},
        {104, "Менде Николов", "1707970450041", "ул. Гоце Делчев 8", "Радовиш", "502", 318000},
        {105, "Верка Арсова", "0505975455054", "с. Дедино 45", "Конче", "503", 41600},
        {106, "Ордан Китанов", "2909963450068", "с. Муртино бб", "Струмица", "501", 127900},
        {107, "Живко Стојков", "1402955450072", "с. Моноспитово 31", "Босилово", "502", 205500},
        {108, "Цветанка Ристова", "3110968455085", "ул. Илинденска 27", "Валандово", "501", 73300},
    };
    // The farmers become partners first, with numbers from 101, well away from the partners 5 to 8
    // of the demo data.
    test::Scenario scene(c, s);
    for (const Farmer& f : farmers)
        scene.partner(f.firma, QString::fromUtf8(f.ime),
                      {{"fir_edb", QLatin1String(f.embg)}, {"fir_adresa", QString::fromUtf8(f.adresa)},
                       {"fir_mesto", QString::fromUtf8(f.mesto)}});
    payrollreports::Dm2OtherIncome& dm = app::DM2->reports.other;
    payrollreports::Tf_pddgiozp& w = *payrollreports::f_pddgiozp;
    // Ticked before rows are entered and cleared again after them, as with the annual return.
    w.CheckBox1->setChecked(true);
    dm.reopenAll();
    data::Query& q = dm.Qpdd_giozp;
    // Only the partner, the code and the amount are entered; the name, personal number and address
    // are in the partner's record created above.
    for (const Farmer& f : farmers) {
        q.append();
        q.fieldByName(QStringLiteral("sfirma"))->setAsInteger(f.firma);
        q.fieldByName(QStringLiteral("kod"))->setAsString(QLatin1String(f.kod));
        q.fieldByName(QStringLiteral("bruto"))->setAsCurrency(core::Currency::fromUnits(f.bruto));
        q.post();
    }
    // These two people are no partners, so their personal data are typed into the row itself, the
    // address and the town as one text.
    const Farmer byHand[] = {{0, "Лазар Таневски", "0612972450093", "с. Ново Село 5", "Ново Село", "501", 38700},
                             {0, "Снежана Петкова", "2004980455016", "ул. Пролет 3", "Гевгелија", "503", 22450}};
    for (const Farmer& f : byHand) {
        q.append();
        q.fieldByName(QStringLiteral("embg"))->setAsString(QLatin1String(f.embg));
        q.fieldByName(QStringLiteral("imeprez"))->setAsString(QString::fromUtf8(f.ime));
        q.fieldByName(QStringLiteral("adresa"))->setAsString(QString::fromUtf8(f.adresa) + u' ' + QString::fromUtf8(f.mesto));
        q.fieldByName(QStringLiteral("kod"))->setAsString(QLatin1String(f.kod));
        q.fieldByName(QStringLiteral("bruto"))->setAsCurrency(core::Currency::fromUnits(f.bruto));
        q.post();
    }
    // The box is cleared, and the window is then opened on the finished list: ten rows with
    // 1349900 gross in all.
    w.CheckBox1->setChecked(false);
    w.otvori();
    w.resize(930, 520);
}

// A group client paying three subsidiaries in March: two on payment 1
// (one ready), one without a number yet.
void showCollectivePayments()
{
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const int year = s.godina;
    // The client is marked as the head of a group. The module button at the end opens the payments
    // of the group for such a client, not its own payroll.
    c.exec(data::Sql("update clients set superclient=1, cl_edb='MK4030999100011', vid='110' where knig=? and client=?",
                     {s.knig, s.client}));
    c.exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, zdrv, nevrb, zzdrv, pdan,"
                     " granica1, pdd1, dosl) values (?,'03',?,31,168,60000,18.8,7.5,1.2,0.5,10,100000,18,10000)",
                     {year, QStringLiteral("%1-03").arg(year)}));
    // isplata is the number of the collective payment, with 0 for none yet. employees is how many
    // pay rows are made.
    struct Subsidiary {
        int client;
        const char* name;
        int isplata, spremna, employees;
    };
    // The client numbers from 901 on keep clear of the clients of the new installation. The third
    // is ready but has no payment number, the second the other way round.
    const Subsidiary subs[] = {{901, "Градежен погон Кисела Вода", 1, 1, 14},
                               {902, "Продавница Центар", 1, 0, 6},
                               {903, "Сервис и одржување", 0, 1, 9}};
    for (const Subsidiary& sub : subs) {
        const QString cli = QStringLiteral("%1#%2").arg(s.knig).arg(sub.client);
        const QString vrska = QStringLiteral("%1#%2#03").arg(cli).arg(year);
        c.exec(data::Sql("insert into clients (knig, client, cl_ime, superclient) values (?,?,?,0)",
                         {s.knig, sub.client, QString::fromUtf8(sub.name)}));
        // zakl is derived: 1 for a subsidiary that already has a payment number, 0 otherwise.
        c.exec(data::Sql("insert into plata1 (knig, client, godina, mes, godmes, kcg, vrska, aktiven, isplata, zakl,"
                         " spremna, cenabod, koeficient) values (?,?,?,'03',?,?,?,1,?,?,?,0,1)",
                         {s.knig, sub.client, year, QStringLiteral("%1-03").arg(year),
                          QStringLiteral("%1#%2").arg(cli).arg(year), vrska, sub.isplata, sub.isplata > 0 ? 1 : 0,
                          sub.spremna}));
        // The net is 70 per cent of the gross in every row: employee 1 has 38000 + 1250 = 39250
        // gross and 26600 + 875 = 27475 net. The amount to be paid out equals the net.
        for (int i = 1; i <= sub.employees; ++i)
            c.exec(data::Sql("insert into plata2 (knig, client, godina, godmes, vrska, sifra, csifra, brpri, vrska2,"
                             " st_den, cas_r, plata_vkup, plata_ef, zaisplata) values (?,?,?,?,?,?,?,'1',?,31,168,?,?,?)",
                             {s.knig, sub.client, year, QStringLiteral("%1-03").arg(year), vrska, i,
                              cli + u'#' + QString::number(i), vrska + QStringLiteral("#%1#1").arg(i),
                              38000 + 1250 * i, 26600 + 875 * i, 26600 + 875 * i}));
    }
    app::DM1->clients.Qclients.refresh();
    payroll::Dm2Payroll& dm = app::DM2->payroll;
    // The queries are opened if needed and the year is located, so the window finds March of this
    // year when the button is clicked.
    for (data::Query* q : {&dm.Qpl_god, &dm.Qplata1})
        if (!q->isActive())
            q->open();
    dm.Qpl_god.refresh();
    dm.Qpl_god.locate(QStringLiteral("godina"), year);
    shell::Glaven0->moduleButton(QStringLiteral("B_plati"))->click();
    payroll::f_pl_super->resize(980, 520);
}

// The dozen employees in a March payroll of 168 hours: each one's
// additional-calculation row with overtime, night and weekend hours and
// annual or sick leave, the pay row's net spread over the columns; two
// paid by output (their regular pay from three kinds of work), one below
// the minimum pay.
void seedAdditionalCalculation()
{
    showEmployees();
    payroll::f_rab->hide();
    data::Connection& c = test::db();
    const data::Session s = app::DM1->shell.scope();
    const int year = s.godina;
    const QString godmes = QStringLiteral("%1-03").arg(year);
    const QString vrska = QStringLiteral("%1#%2#03").arg(s.kn_cli()).arg(year);
    // A row of parameters for this month may exist already, and a second one would make the month
    // ambiguous, so it is removed before the new one is written.
    c.exec(data::Sql("delete from pl_mpar where godmes=?", {godmes}));
    c.exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, zdrv, nevrb, zzdrv, pdan,"
                     " granica1, pdd1, dosl, minplata) values (?,'03',?,31,168,60000,18.8,7.5,1.2,0.5,10,100000,18,"
                     "10000,22000)",
                     {year, godmes}));
    c.exec(data::Sql("insert into plata1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, obvrska, aktiven,"
                     " koeficient, datapresm) values (?,?,?,'03',?,?,?,?,'101',1,1,?)",
                     {s.knig, s.client, year, godmes, s.kcgOf(year), vrska, s.kn_cli(), QDate(year, 3, 31)}));
    // Employees 3 and 9 are paid by output; in the table below they have no other hours for that
    // reason. Only employee 9 gets output entries further down.
    c.exec(data::Sql("update pl_rab set ucinok=1 where kn_cli=? and sifra in (3, 9)", {s.kn_cli()}));
    struct Hours {
        int net, overtime, night, weekend, leave, sick;
    };
    // The place in the table is the employee's number less one. Employee 8 has a net of 18500,
    // below the minimum pay of 22000 set in the month's parameters.
    const Hours hours[] = {{38500, 8, 0, 8, 0, 0},  {29800, 0, 16, 0, 16, 0}, {31000, 0, 0, 0, 0, 0},
                           {24600, 4, 8, 0, 0, 24}, {35200, 12, 0, 16, 0, 0}, {27900, 0, 0, 0, 24, 0},
                           {33400, 6, 24, 8, 0, 0}, {18500, 0, 0, 0, 0, 0},  {29000, 0, 0, 0, 0, 0},
                           {26100, 0, 0, 0, 8, 16}, {30700, 10, 0, 0, 0, 0}, {28800, 0, 8, 8, 0, 0}};
    const payroll::ColumnDefs defs = payroll::ColumnDefs::defaults();
    int sifra = 0;
    for (const Hours& h : hours) {
        ++sifra;
        // Both arrays start at zero in all twelve places, so only the kinds of hours named here
        // are given; the amounts are left for spreadNet to work out.
        payroll::Hours12 cas{}, izn{};
        cas[4] = core::Currency::fromUnits(h.night);
        cas[5] = core::Currency::fromUnits(h.weekend);
        cas[7] = core::Currency::fromUnits(h.leave);
        payroll::PayRowHours row;
        row.plata_ef = core::Currency::fromUnits(h.net);
        // Sick hours are taken out of the month's 168 working hours and passed separately:
        // employee 4, with 24 of them, has 144 hours of work. Overtime does not reduce this
        // number.
        row.cas_r = core::Currency::fromUnits(168 - h.sick);
        row.cas_pr = core::Currency::fromUnits(h.overtime);
        row.nad_cas = core::Currency::fromUnits(h.sick);
        // The program's own rule divides the net over the columns, so the rows agree with what the
        // window would work out.
        const payroll::SpreadResult r = payroll::spreadNet(defs, QStringLiteral("0"), row, cas, izn);
        // Names and values are two parallel lists, so a column added to one needs its value at the
        // same place in the other.
        QStringList names{QStringLiteral("knig"), QStringLiteral("client"), QStringLiteral("godina"),
                          QStringLiteral("mes"), QStringLiteral("vrska"), QStringLiteral("sifra"),
                          QStringLiteral("csifra"), QStringLiteral("vrska2"), QStringLiteral("vkneto"),
                          QStringLiteral("vkc")};
        QVariantList values{s.knig, s.client, year, QStringLiteral("03"), vrska, sifra,
                            s.kn_cli() + u'#' + QString::number(sifra), vrska + QStringLiteral("#%1#1").arg(sifra),
                            QVariant::fromValue(r.vkneto), QVariant::fromValue(r.vkc)};
        // Adds 24 columns, cas0 and izn0 up to cas11 and izn11, to the ten fixed ones. The
        // question marks are then counted off the names, 34 in all.
        for (int i = 0; i < 12; ++i) {
            names << QStringLiteral("cas%1").arg(i) << QStringLiteral("izn%1").arg(i);
            values << QVariant::fromValue(r.cas[size_t(i)]) << QVariant::fromValue(r.izn[size_t(i)]);
        }
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        c.exec(data::Sql(QStringLiteral("insert into plata5 (%1) values (%2)").arg(names.join(u','), marks.join(u',')),
                         values));
    }
    // Employee 9's output: kinds of the payroll group, three entries.
    struct Kind {
        int vid;
        const char* name;
        const char* em;
        int norma, cena, pobod;
    };
    // The third kind is paid by points and not by the piece, so its norm and price are 0. The
    // entries below find the price as kinds[vid - 1].
    const Kind kinds[] = {{1, "Сечење трупци", "м3", 12, 180, 0}, {2, "Утовар", "t", 20, 45, 0},
                          {3, "Сортирање", "", 0, 0, 1}};
    for (const Kind& k : kinds)
        c.exec(data::Sql("insert into pl_mat3 (knig, client, kn_cli_pl, vid, kn_cli_vid, ime_vid, em, dnev_norma, cena,"
                         " pobod) values (?,?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, s.kn_cli_pl(), k.vid, s.kn_cli_pl() + u'#' + QString::number(k.vid),
                          QString::fromUtf8(k.name), QString::fromUtf8(k.em), k.norma, k.cena, k.pobod}));
    struct Entry {
        int vid, den, cas;
        const char* kol;
        int iznos;
        const char* ef;
        const char* em;
    };
    // The figures fit together: 158.5 at 180 is 28530, and against a norm of 12 * 12 = 144 it is
    // 110.07 per cent; 131 at 45 is 5895, and against 6 * 20 = 120 it is 109.17 per cent. The
    // hours 96 + 48 + 24 make up the month's 168.
    const Entry entries[] = {{1, 12, 96, "158.5", 28530, "110.07", "м3"}, {2, 6, 48, "131", 5895, "109.17", "t"},
                             {3, 3, 24, "0", 0, "0", ""}};
    for (const Entry& e : entries)
        c.exec(data::Sql("insert into pl_mat1 (knig, client, godina, mes, sifra, csifra, vrska, vrska2, vid, kn_cli_vid,"
                         " den, cas, kol, cena, iznos, efikasnost, em, pobod) values"
                         " (?,?,?,'03',9,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, year, s.kn_cli() + QStringLiteral("#9"), vrska, vrska + QStringLiteral("#9#1"),
                          e.vid, s.kn_cli_pl() + u'#' + QString::number(e.vid), e.den, e.cas, QLatin1String(e.kol),
                          kinds[e.vid - 1].cena, e.iznos, QLatin1String(e.ef), QString::fromUtf8(e.em),
                          e.vid == 3 ? 1 : 0}));
    // The totals of employee 9's output, 28530 + 5895 = 34425 for 168 hours, are carried into the
    // calculation row, where they replace the regular pay that spreadNet put there.
    c.exec(data::Sql("update plata5 set mcas=168, miznos=34425, mefikasnost=117.64, m3=158.5, cas0=168, izn0=34425"
                     " where vrska2=?",
                     {vrska + QStringLiteral("#9#1")}));
    // The regular pay of employee 8 is lowered by 6000, so that this row stands clearly below the
    // minimum pay.
    c.exec(data::Sql("update plata5 set izn0=izn0-6000 where vrska2=?", {vrska + QStringLiteral("#8#1")}));
    // The rows were written by SQL, so the month's payroll is read again and located before its
    // detail queries are opened on it.
    payroll::Dm2Payroll& dm = app::DM2->payroll;
    for (data::Query* q : {&dm.Qpl_god, &dm.Qplata1})
        if (!q->isActive())
            q->open();
    dm.Qpl_god.refresh();
    dm.Qpl_god.locate(QStringLiteral("godina"), year);
    dm.Qplata1.refresh();
    dm.Qplata1.locate(QStringLiteral("vrska"), vrska);
    for (data::Query* q : {&dm.Qpl_mpar, &dm.Qplata2, &dm.Qplata5})
        if (!q->isActive())
            q->open();
}

void showAdditionalCalculation()
{
    // The window is shown only after the month is current and its rows are open. It is sized
    // before the column percentages are added by the button.
    seedAdditionalCalculation();
    payroll::f_pldop->showNormal();
    payroll::f_pldop->resize(1340, 600);
    payroll::f_pldop->Button1->click();   // with the column percentages
}

void showPieceRateEntries()
{
    seedAdditionalCalculation();
    payroll::Dm2Payroll& dm = app::DM2->payroll;
    // Employee 9 is the one with output entries, so the row is made current before the window with
    // the entries is shown.
    dm.Qplata5.locate(QStringLiteral("sifra"), 9);
    payroll::f_plmat1->showNormal();
    payroll::f_plmat1->resize(980, 440);
}

// Maps a window's object name to the function that opens it with its data. The names are compared
// exactly, capitals included, as in F_users or f_Arhiva. shootProgram simply shows a window that
// is not listed here, so an entry is needed only for one that needs data or a menu command.
const std::map<QString, std::function<void()>>& openers()
{
    // Built on the first call and kept for the rest of the run, so the iterators shootProgram
    // takes from it stay valid.
    static const std::map<QString, std::function<void()>> all{
        {QStringLiteral("f_finansii"), [] {
             // The module button opens the ledger, the voucher creates the open invoices, and the
             // split payment closes them; none of the three steps can change places.
             shell::Glaven0->moduleButton(QStringLiteral("B_finansii"))->click();
             enterVoucher();
             enterSplitPayment();
             // KOVRA_SHOT_EXCHANGE: with the exchange-rate difference panel open.
             if (qEnvironmentVariableIsSet("KOVRA_SHOT_EXCHANGE"))
                 ledger::f_finansii->Label32Click();
         }},
        {QStringLiteral("f_notify"), [] {
             // The message is sent before the window opens, so it is in the list the window reads.
             shell::f_notify->prati_poraka(QStringLiteral("admin"), QStringLiteral("Добредојдовте"),
                                           QStringLiteral("Првата порака во програмата."));
             shell::f_notify->open();
         }},
        {QStringLiteral("f_pogresno_vreme"), [] { shell::f_pogresno_vreme->showWarning(3); }},
        {QStringLiteral("f_pwd"), [] { trigger("Lozinka1"); }},
        {QStringLiteral("F_users"), [] { trigger("Operatori1"); }},
        {QStringLiteral("f_admin"), [] { trigger("Administrativni1"); }},
        {QStringLiteral("f_log"), [] { trigger("Log1"); }},
        {QStringLiteral("f_clients"), [] { trigger("Klienti1"); }},
        {QStringLiteral("f_aktivni"), [] { trigger("AktivniKlienti1"); }},
        {QStringLiteral("f_konta"), [] { trigger("Konta1"); }},
        {QStringLiteral("f_firmi"), [] { trigger("Firmi1"); }},
        {QStringLiteral("f_konta120220"), [] { trigger("Konta1202201"); }},
        {QStringLiteral("f_auto2"), [] { trigger("Semi1"); }},
        {QStringLiteral("f_about"), [] { trigger("ZaProgramot1"); }},
        {QStringLiteral("f_verzija"), [] { showVersions(); }},
        {QStringLiteral("f_standardi"), [] { showStandards(); }},
        {QStringLiteral("f_devizi"), [] { trigger("N27"); }},
        {QStringLiteral("f_blagajna"), [] { enterCashEntries(); }},
        {QStringLiteral("f_esap"), [] { showIncomeBook(); }},
        {QStringLiteral("f_izvodi"), [] { postStatements(); }},
        {QStringLiteral("f_tris"), [] { showTreasury(); }},
        {QStringLiteral("f_plakjanje"), [] { showPaymentPlan(); }},
        {QStringLiteral("f_obvrski"), [] { showObligations(); }},
        {QStringLiteral("f_mag"), [] {
             // The menu command opens the window first; the two buttons then work on it, the
             // second on the warehouses the first has created.
             trigger("Magacini1");
             goods::f_mag->Button1->click();   // M1 and P1
             goods::f_mag->Button2->click();   // with their recommended kinds
         }},
        {QStringLiteral("f_parts"), [] { showItemForm(); }},
        {QStringLiteral("f_barcode"), [] { showScanner(); }},
        {QStringLiteral("f_loyalcart"), [] { showLoyaltyCards(); }},
        {QStringLiteral("f_arh"), [] { showDocumentStore(); }},
        {QStringLiteral("f_Arhiva"), [] { showArchiveRegister(); }},
        {QStringLiteral("f_kvif"), [] { showVatBook(); }},
        {QStringLiteral("f_rab"), [] { showEmployees(); }},
        {QStringLiteral("f_reminder"), [] { showReminders(); }},
        {QStringLiteral("f_plodbitocin"), [] { showLaterDeductions(); }},
        {QStringLiteral("f_platin2"), [] {
             // KOVRA_SHOT_NEXTMONTH: April formed from March by the month command.
             if (qEnvironmentVariableIsSet("KOVRA_SHOT_NEXTMONTH"))
                 showFormedLaterMonth();
             else
                 showLaterPayroll();
         }},
        {QStringLiteral("f_pddgi"), [] { showAnnualReturn(); }},
        {QStringLiteral("f_dogdelo"), [] { showServiceContracts(); }},
        {QStringLiteral("f_pddgiozp"), [] { showOtherIncome(); }},
        {QStringLiteral("f_plati"), [] { showPayroll(); }},
        {QStringLiteral("f_pldodatoci"), [] { showAllowances(); }},
        {QStringLiteral("f_plodbitoci"), [] { showDeductions(); }},
        {QStringLiteral("f_notes"), [] { showNotes(); }},
        {QStringLiteral("f_vi"), [] {
             // The goods window needs warehouses, and the new installation gets them from the
             // warehouse form's own buttons. That form is closed again before the goods window
             // opens.
             trigger("Magacini1");
             goods::f_mag->Button1->click();   // two warehouses, M1 and P1
             goods::f_mag->Button2->click();
             goods::f_mag->close();
             // The window opens without a document. Which picture is made depends on the first
             // variable of the chain below that is set; the order of the tests decides when
             // several are, and with none of them the plain receipt is shown.
             shell::Glaven0->moduleButton(QStringLiteral("B_materijalno"))->click();
             // KOVRA_SHOT_PANELS: with the item's panels open.
             // KOVRA_SHOT_POSTING: the posting page with a built preview.
             if (qEnvironmentVariableIsSet("KOVRA_SHOT_PANELS"))
                 showItemPanels();
             // KOVRA_SHOT_POSTING: page "Контирање" with voucher 10-0005's preview built.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_POSTING"))
                 showPostingPreview();
             // KOVRA_SHOT_OUTGOING: page "Излез" on an invoice of a dozen lines.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_OUTGOING"))
                 showIssue();
             // KOVRA_SHOT_CREDIT: page "Излез" warning of a buyer over its credit limit.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_CREDIT"))
                 showCreditWarning();
             // KOVRA_SHOT_TAKEOVER: page "Излез", sub-tab "Превземи" with the invoice marked.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_TAKEOVER"))
                 showTakeOver();
             // KOVRA_SHOT_SUMMARY: page "Излез", sub-tab "Збирни вред." with the buyer's sales.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_SUMMARY"))
                 showSummary();
             // KOVRA_SHOT_EXPORT: page "Излез", sub-tab "Извоз" of the invoice billed in euro.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_EXPORT"))
                 showExport();
             // KOVRA_SHOT_POSITIONS: page "Излез", sub-tab "Позиција" of an item on three positions.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_POSITIONS"))
                 showPositions();
             // KOVRA_SHOT_RETAIL: page "Малопродажба" on today's sales day with two bills.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_RETAIL"))
                 showRetail();
             // KOVRA_SHOT_POS: the point of sale with bills on hold and a loyalty card.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_POS"))
                 showPointOfSale();
             // KOVRA_SHOT_OFFERS: page "Порачки-понуди " on a supplier's order with its delivery plan.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_OFFERS"))
                 showOffers();
             // KOVRA_SHOT_FORMED: a pro-forma invoice formed into an invoice, page "Излез".
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_FORMED"))
                 showFormedInvoice();
             // KOVRA_SHOT_PARTNER: the point of sale with the partner panel open.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_PARTNER"))
                 showPartnerPanel();
             // KOVRA_SHOT_CARD: page "Прегледи" with the stock card of an item carried to M2.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_CARD"))
                 showStockCard();
             // KOVRA_SHOT_REVIEWS: page "Прегледи" on M1's stock list and its groups.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_REVIEWS"))
                 showStockReviews();
             // KOVRA_SHOT_TOPLIST: page "Анализа", "Топ 100" by groups.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_TOPLIST"))
                 showTopList();
             // KOVRA_SHOT_SALES: page "Анализа", "Продажба" of March.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_SALES"))
                 showSalesAnalysis();
             // KOVRA_SHOT_VALUE: page "Анализа", "Топ 40", M1's value through March.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_VALUE"))
                 showWarehouseValue();
             // KOVRA_SHOT_MONTHLY: March's sales workbook of "Месечно" instead of the window.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_MONTHLY"))
                 showMonthlyWorkbook();
             // KOVRA_SHOT_INCOMING: the workbook "Vlezni.xlsx" of March instead of the window.
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_INCOMING"))
                 showIncomingWorkbook();
             // KOVRA_SHOT_COLOURS: page "Прегледи" after "Бои и Величини", "Влез - Излез"
             // (KOVRA_SHOT_PDF: its print).
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_COLOURS"))
                 showFineList("400", &stockreports::FineListsPage::Button179Click);
             // KOVRA_SHOT_LOTS: page "Прегледи" after "Залиха по лотови" (KOVRA_SHOT_PDF: its print).
             else if (qEnvironmentVariableIsSet("KOVRA_SHOT_LOTS"))
                 showFineList("500", &stockreports::FineListsPage::Button120Click);
             else
                 showReceipt();
         }},
        {QStringLiteral("f_pl_super"), [] { showCollectivePayments(); }},
        {QStringLiteral("f_pldop"), [] { showAdditionalCalculation(); }},
        {QStringLiteral("f_plmat1"), [] { showPieceRateEntries(); }},
    };
    return all;
}

// The kit's sample window needs neither an installation nor a login, so it goes around
// shootProgram. Its table must exist before the window is constructed.
int shootKitSample(const QString& page, const QString& file)
{
    test::Tf_proba::createTable();
    // The window lives on the stack; that is enough because exec() does not return until the
    // picture is saved.
    test::Tf_proba window;
    window.show();
    grabLater(&window, page, file);
    return QApplication::exec();
}

int shootProgram(const QString& form, const QString& page, const QString& file)
{
    // Sets up the run, with its working directory, before anything touches the database, and lives
    // until exec() has returned.
    test::ProgramRun run;
    data::Connection& conn = test::db();
    // The result carries the administrator's name and password, which are later typed into the
    // login.
    const app::BootstrapResult boot = app::bootstrapInstallation(conn, run.workDir(), QDate::currentDate().year());
    // The demo data follow the installation, whose client they extend, and come before the forms,
    // so forms that read data when they are created find them.
    seedDemoData(conn);
    run.createForms();

    // The form is looked up by its object name among the widgets the run has created. All names
    // are collected on the way, for the message when none fits; Tf_proba is added by hand because
    // it is not among them.
    QWidget* window = nullptr;
    QStringList names{QStringLiteral("Tf_proba")};
    for (QObject* o : run.owner().objects())
        if (auto* w = qobject_cast<QWidget*>(o)) {
            names << w->objectName();
            if (w->objectName() == form)
                window = w;
        }
    // Checked before the event loop starts, so a mistyped name ends at once with code 2 and the
    // list of names instead of running into the time limit.
    if (!window) {
        err() << "usage: kovra-shot FORM FILE.png [PAGE]\nforms: " << names.join(u' ') << '\n';
        return 2;
    }
    shell::Glaven0->resize(1024, 700);

    // The operator answers what comes before the window asked for; the
    // window opens (perhaps modally) once the session is open.
    const bool beforeLogin = form == QLatin1String("F_conn2") || form == QLatin1String("f_login");
    // The two dialogs before the login are ready as soon as they are visible. For any other window
    // the session has to be open, as the openers use its scope. Capturing by reference is fine,
    // since the variables live until exec() returns.
    const auto ready = [&] { return beforeLogin ? window->isVisible() : test::ProgramRun::sessionOpen(); };
    // For the connection dialog nobody answers anything, so it stays on the screen. For the login
    // the last argument is false, so the login itself is left open for the picture.
    if (form != QLatin1String("F_conn2"))
        run.operatorHands(boot.adminName, boot.adminPassword, !beforeLogin);

    // The state is polled and not signalled, because the dialogs before the session may run in
    // event loops of their own; a timer fires in those as well.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!ready())
            return;
        // Stopped before anything else is done: an opener may show a modal window, whose event
        // loop would fire this timer again and run the opener a second time.
        watch.stop();
        // The hands have done their part; left running they could answer a dialog that belongs to
        // the picture.
        run.stopHands();
        // Armed before the opener is called, because a modal opener does not return, and the code
        // after it would come too late to take the picture.
        grabLater(window, page, file);
        if (beforeLogin)
            return;
        // From here the opener has the data and the opened window in its hands. A window without
        // an entry is shown as it is.
        const auto open = openers().find(form);
        if (open == openers().end())
            window->show();
        else
            open->second();
    });
    // Started before the program, since run.start() may show the connection and login dialogs and
    // not return until they are answered.
    watch.start();
    run.start();
    // A window that never comes fails the picture instead of hanging.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
    // The value is the one given to exit(): 0 for a saved picture, 1 for one that could not be
    // written or when the time limit was reached.
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name is the first argument, so three are needed for a form and a file.
    // QApplication has already taken out the options it knows itself.
    if (args.size() < 3) {
        err() << "usage: kovra-shot FORM FILE.png [PAGE]\n";
        return 2;
    }
    // value() gives an empty string when no page was named, and grabLater then leaves the window
    // on its page.
    const QString page = args.value(3);
    try {
        // The sample window is told apart here, before a program run is set up, because its name
        // is not found among the program's forms.
        if (args[1] == QLatin1String("Tf_proba"))
            return shootKitSample(page, args[2]);
        return shootProgram(args[1], page, args[2]);
    } catch (const std::exception& e) {
        err() << "kovra-shot: " << e.what() << '\n';
        return 1;
    }
}
